/*
 * Owns ten CEventSocket objects, made together in the constructor and destroyed with this object.
 * Each socket's signals are raised again with its index put first, so one set of handlers can
 * serve all ten. At gives checked access by index, and the call operator goes through it.
 */
#include "socket/WinsockWMS.h"

#include <stdexcept>

WinsockWMS::WinsockWMS(QObject* parent) : QObject(parent) {
    for (int i = 0; i < kCount; ++i) {
        auto& socket = m_sockets[static_cast<std::size_t>(i)];
        socket = std::make_unique<CEventSocket>();
        CEventSocket* s = socket.get();
        // Each lambda captures i by value, so its index is fixed per socket. This object is the
        // context, so the connections end when it is destroyed.
        connect(s, &CEventSocket::CloseSocketEvent, this, [this, i] { emit CloseSocketEvent(i); });
        connect(s, &CEventSocket::ConnectEvent, this, [this, i] { emit ConnectEvent(i); });
        connect(s, &CEventSocket::ConnectionRequest, this,
                [this, i](int id) { emit ConnectionRequest(i, id); });
        connect(s, &CEventSocket::DataArrival, this, [this, i](int total) { emit DataArrival(i, total); });
        connect(s, &CEventSocket::Error, this,
                [this, i](int number, std::string* description, int sCode, const std::string& source,
                          const std::string& helpFile, int helpContext, bool* cancelDisplay) {
                    // The description and cancelDisplay pointers pass on unchanged, so a handler
                    // of the re-raised signal writes into what the socket supplied.
                    emit Error(i, number, description, sCode, source, helpFile, helpContext, cancelDisplay);
                });
        connect(s, &CEventSocket::SendComplete, this, [this, i] { emit SendComplete(i); });
        connect(s, &CEventSocket::SendProgress, this,
                [this, i](int sent, int remaining) { emit SendProgress(i, sent, remaining); });
    }
}

WinsockWMS::~WinsockWMS() = default;

CEventSocket& WinsockWMS::At(int index) {
    // Indexes outside 0 to kCount - 1 throw std::out_of_range rather than reaching the array.
    if (index < 0 || index >= kCount)
        throw std::out_of_range("WinsockWMS index");
    return *m_sockets[static_cast<std::size_t>(index)];
}
