#pragma once

#include <cstddef>
#include <string>

// Bytes waiting to be sent or taken, consumed from the front. Consuming moves an offset instead of
// the bytes, so a large send handed out in chunks or a buffer read a few bytes at a time stays linear.
class ByteQueue {
public:
    std::size_t Size() const { return m_bytes.size() - m_offset; }
    bool Empty() const { return Size() == 0; }
    const char* Data() const { return m_bytes.data() + m_offset; }

    void Append(const char* data, std::size_t size);
    void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
    // Room for `size` more bytes at the end, to be filled and then confirmed by Commit.
    char* Reserve(std::size_t size);
    void Commit(std::size_t used);

    std::string Peek(std::size_t size) const { return std::string(Data(), size < Size() ? size : Size()); }
    // Removes and returns the first `size` bytes (all of them without copying when size covers all).
    std::string Take(std::size_t size);
    void Consume(std::size_t size);
    void Clear();

private:
    void Compact();

    std::string m_bytes;
    std::size_t m_offset = 0;
    std::size_t m_reserved = 0;
};
