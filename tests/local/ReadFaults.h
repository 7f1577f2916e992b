#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "local/Digest.h"

// A read seam for the digest that fails, delays or changes chosen files on demand, from any
// worker thread. One instance at a time; it restores plain reads.
class ReadFaults {
public:
    ReadFaults() {
        s_active = this;
        SetDigestRead(&Read);
    }
    ~ReadFaults() {
        SetDigestRead(nullptr);
        s_active = nullptr;
    }
    ReadFaults(const ReadFaults&) = delete;
    ReadFaults& operator=(const ReadFaults&) = delete;

    // Reads of this file at this offset fail with EIO.
    void FailAt(const std::string& path, off_t offset) {
        std::lock_guard lock(m_mutex);
        m_failPath = path;
        m_failOffset = offset;
    }
    // The first read of this file cuts it to size bytes before it reads; until then every other
    // read of the file waits, so the cut lands before any of its blocks is read.
    void ShrinkOnFirstRead(const std::string& path, off_t size) {
        std::lock_guard lock(m_mutex);
        m_shrinkPath = path;
        m_shrinkSize = size;
        m_shrunk = false;
    }
    // Reads of the held file wait until a read of the other one has ended (two seconds at most),
    // so the held file's digest finishes after the other's.
    void HoldUntilRead(const std::string& held, const std::string& other) {
        std::lock_guard lock(m_mutex);
        m_heldPath = held;
        m_releasePath = other;
        m_released = false;
    }
    // Every read of this file takes this long first.
    void DelayReads(const std::string& path, std::chrono::milliseconds delay) {
        std::lock_guard lock(m_mutex);
        m_slowPath = path;
        m_delay = delay;
    }
    int Reads() const { return m_reads.load(); }
    // The files whose reads have ended, in the order they ended (one entry per read).
    std::vector<std::string> Finished() {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    void ClearFinished() {
        std::lock_guard lock(m_mutex);
        m_finished.clear();
    }

private:
    static std::string PathOf(int fd) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(link.c_str(), target, sizeof(target));
        return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    }

    static void WaitFor(const std::atomic<bool>& flag) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!flag.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    static ssize_t Read(int fd, void* buffer, std::size_t length, off_t offset) {
        ReadFaults& self = *s_active;
        ++self.m_reads;
        const std::string path = PathOf(fd);
        std::unique_lock lock(self.m_mutex);
        if (path == self.m_failPath && offset == self.m_failOffset) {
            errno = EIO;
            return -1;
        }
        if (path == self.m_shrinkPath) {
            if (offset == 0 && !self.m_shrunk.load()) {
                [[maybe_unused]] const int cut = truncate(path.c_str(), self.m_shrinkSize);
                self.m_shrunk = true;
            } else {
                lock.unlock();
                WaitFor(self.m_shrunk);
                lock.lock();
            }
        }
        if (path == self.m_slowPath) {
            const auto delay = self.m_delay;
            lock.unlock();
            std::this_thread::sleep_for(delay);
            lock.lock();
        }
        if (path == self.m_heldPath) {
            lock.unlock();
            WaitFor(self.m_released);
            lock.lock();
        }
        const bool releases = path == self.m_releasePath;
        lock.unlock();
        const ssize_t got = pread(fd, buffer, length, offset);
        lock.lock();
        self.m_finished.push_back(path);
        // Released only once recorded, so the held read always lands after it in Finished().
        if (releases)
            self.m_released = true;
        return got;
    }

    static inline ReadFaults* s_active = nullptr;
    std::mutex m_mutex;
    std::string m_failPath;
    off_t m_failOffset = -1;
    std::string m_shrinkPath;
    off_t m_shrinkSize = 0;
    std::atomic<bool> m_shrunk{false};
    std::string m_slowPath;
    std::chrono::milliseconds m_delay{0};
    std::string m_heldPath;
    std::string m_releasePath;
    std::atomic<bool> m_released{false};
    std::atomic<int> m_reads{0};
    std::vector<std::string> m_finished;
};
