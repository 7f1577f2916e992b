/*
 * Keeps the program to one running instance through a lock file named dovrex.lock. The file goes
 * in the runtime folder, or failing that the app data folder, or failing that the temp folder.
 * Acquire tries the lock once and does not wait.
 */
#include "shell/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(folder + "/dovrex.lock");
    // With a stale time of 0, the lock is never aged out, however long its owner holds it.
    m_lock->setStaleLockTime(0);
}

bool SingleInstance::Acquire() { return m_lock->tryLock(0); }
