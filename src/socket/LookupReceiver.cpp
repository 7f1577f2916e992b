/*
 * Passes each finished host look-up to the handler given at construction.
 */
#include "socket/LookupReceiver.h"

int LookupReceiver::Start(const QString& name) {
    return QHostInfo::lookupHost(name, this, SLOT(Done(QHostInfo)));
}

void LookupReceiver::Done(const QHostInfo& info) {
    m_handler(info);
}
