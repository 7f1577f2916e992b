#pragma once

#include <QHostInfo>
#include <QObject>
#include <QString>

// Starts the asynchronous host look-ups and receives their answers. The look-up is handed this
// object and the name of its slot, never a function object: Qt does not free a function object
// whose look-up was aborted or whose context object went first, so each abandoned look-up (a
// CloseSocket during ResolvingHost) would leak one.
class LookupReceiver : public QObject {
    Q_OBJECT

public:
    using Handler = void (*)(const QHostInfo& info);

    explicit LookupReceiver(Handler handler) : m_handler(handler) {}

    // The look-up's id, which is also its handle.
    int Start(const QString& name);

public slots:
    void Done(const QHostInfo& info);

private:
    Handler m_handler;
};
