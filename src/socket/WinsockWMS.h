#pragma once

#include <QObject>

#include <array>
#include <memory>
#include <string>

#include "socket/CEventSocket.h"

// The main window's ten probe sockets, indexes 0 to 9. Every event of a socket is raised again here
// with the socket's index first, as a control array hands it to its handlers.
class WinsockWMS : public QObject {
    Q_OBJECT

public:
    static constexpr int kCount = 10;

    explicit WinsockWMS(QObject* parent = nullptr);
    ~WinsockWMS() override;

    CEventSocket& operator()(int index) { return At(index); }
    CEventSocket& At(int index);
    int Count() const { return kCount; }

signals:
    void CloseSocketEvent(int index);
    void ConnectEvent(int index);
    void ConnectionRequest(int index, int requestID);
    void DataArrival(int index, int bytesTotal);
    void Error(int index, int Number, std::string* Description, int sCode, const std::string& Source,
               const std::string& HelpFile, int HelpContext, bool* CancelDisplay);
    void SendComplete(int index);
    void SendProgress(int index, int bytesSent, int bytesRemaining);

private:
    std::array<std::unique_ptr<CEventSocket>, kCount> m_sockets;
};
