#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "local/Md5Method.h"
#include "local/Md5Path.h"

// Hashes many messages at once: each of up to 16 lanes (8 with AVX2) holds one message, and one
// pass hashes the next 64-byte block of every lane. A lane whose message ends pads it in place,
// hands back its digest and takes the next queued message while the others go on, so messages
// of unequal lengths are the normal case. On the OpenSSL path the messages are hashed one after
// another with the same results.
class Md5Lanes {
public:
    // A finished message: its tag and its 16-byte MD5, or nullptr when the hash could not be made
    // (the OpenSSL path without its method).
    using Done = std::function<void(std::size_t tag, const unsigned char* digest)>;

    // md5 is used on the OpenSSL path only, and must outlive the lanes (no reference is taken:
    // the workers never fetch or free the method).
    explicit Md5Lanes(const Md5Method& md5, Md5Path path = ActiveMd5Path());
    Md5Lanes(const Md5Lanes&) = delete;
    Md5Lanes& operator=(const Md5Lanes&) = delete;

    Md5Path Path() const { return m_path; }
    // Messages hashed in one pass.
    int Width() const { return m_width; }

    // Queues a message made of the parts in order (the list is copied, the bytes are not: they
    // stay valid and unchanged until Run returns).
    void Add(std::size_t tag, const Md5Part* parts, std::size_t count);
    void Add(std::size_t tag, const void* data, std::size_t size);
    // Hashes every queued message, calling done as each finishes (in the order they finish,
    // which is not the order they were added), and empties the queue.
    void Run(const Done& done);

    static constexpr int kMaxWidth = 16;

private:
    struct Job {
        std::size_t tag;
        std::size_t firstPart;
        std::size_t partCount;
        std::uint64_t length;
    };
    struct Lane {
        bool busy = false;
        std::size_t job = 0;
        std::size_t part = 0;    // index into m_parts
        std::size_t offset = 0;  // into that part
        int staged = 0;          // blocks in staging, hashed or not
        int stagedDone = 0;
        bool last = false;  // the staged blocks are the message's padded end
        alignas(64) unsigned char staging[128];
    };
    struct Blocks {
        const unsigned char* first;
        std::size_t count;
    };

    void RunLanes(const Done& done);
    void Start(int lane);
    Blocks Prepare(Lane& lane);
    void Advance(int lane, std::size_t count, const Done& done);

    const Md5Method& m_md5;
    Md5Path m_path;
    int m_width;
    std::vector<Job> m_jobs;
    std::vector<Md5Part> m_parts;
    std::size_t m_nextJob = 0;
    Lane m_lanes[kMaxWidth];
    // Word by word: a of every lane, then b, c, d; as the kernels take it.
    alignas(64) std::uint32_t m_state[4 * kMaxWidth] = {};
};
