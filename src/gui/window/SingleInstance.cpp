#include "gui/window/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

QString SingleInstance::DefaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder + "/dovrex.lock";
}

SingleInstance::SingleInstance(const QString& lockPath) : m_lock(std::make_unique<QLockFile>(lockPath)) {
    // Only a dead owner makes a lock stale, never its age: the first instance may run for weeks.
    m_lock->setStaleLockTime(0);
}

bool SingleInstance::Acquire() {
    return m_lock->tryLock(0);
}
