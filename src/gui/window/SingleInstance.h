#pragma once

#include <QLockFile>
#include <memory>

// One instance per user: a lock file in the user's runtime folder. A lock left by a crashed
// instance is taken over, since QLockFile checks whether its owner still lives.
class SingleInstance {
public:
    // The lock lives in the user's runtime folder; tests name their own.
    explicit SingleInstance(const QString& lockPath = DefaultLockPath());
    static QString DefaultLockPath();
    // True when this process now holds the lock; false when another instance holds it.
    bool Acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};

inline constexpr const char* kAlreadyRunningText = "Previous instance of Dovrex is already running!";
