#pragma once

#include <cstddef>
#include <cstdint>

#include "local/Md5Path.h"

// As many messages of one length as the lanes hold, hashed slice by slice as they are read: no
// message needs to be in memory whole, so the slices of all lanes stay in the processor's cache.
// Vector paths only, for lengths that are whole 64-byte blocks (a DVXN block of 1,000,000 bytes
// is 15,625 of them); Md5Lanes takes everything else.
class Md5LaneStream {
public:
    explicit Md5LaneStream(Md5Path path);
    int Width() const { return m_width; }
    // The next bytes of every lane's message (a multiple of 64), slices[lane] for each lane.
    void Feed(const unsigned char* const* slices, std::size_t bytes);
    // Pads the messages, all of length bytes, and writes each lane's 16-byte MD5 to
    // digests + 16 * lane.
    void Finish(std::uint64_t length, unsigned char* digests);

    static bool Runs(Md5Path path) { return path != Md5Path::OpenSsl && Md5PathSupported(path); }

private:
    Md5Path m_path;
    int m_width;
    alignas(64) std::uint32_t m_state[4 * 16];
};
