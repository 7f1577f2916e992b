/*
 * Keeps bytes in one string and marks the consumed front with an offset. Appending or reserving
 * first compacts the string, and consuming up to the end clears everything.
 */
#include "socket/ByteQueue.h"

#include <utility>

void ByteQueue::Append(const char* data, std::size_t size) {
    Compact();
    m_bytes.append(data, size);
}

char* ByteQueue::Reserve(std::size_t size) {
    Compact();
    const std::size_t old = m_bytes.size();
    m_bytes.resize(old + size);
    m_reserved = size;
    return m_bytes.data() + old;
}

// Cuts the unused part of the reservation off the end; for example, Reserve(100) then Commit(30)
// shrinks the string by 70. A larger count is clamped to the reservation.
void ByteQueue::Commit(std::size_t used) {
    if (used > m_reserved)
        used = m_reserved;
    m_bytes.resize(m_bytes.size() - (m_reserved - used));
    m_reserved = 0;
}

std::string ByteQueue::Take(std::size_t size) {
    if (size >= Size()) {
        std::string all = m_offset == 0 ? std::move(m_bytes) : m_bytes.substr(m_offset);
        Clear();
        return all;
    }
    std::string head(Data(), size);
    Consume(size);
    return head;
}

void ByteQueue::Consume(std::size_t size) {
    // Clamped, so consuming more than is held empties the queue.
    m_offset += size < Size() ? size : Size();
    if (m_offset == m_bytes.size())
        Clear();
}

void ByteQueue::Clear() {
    m_bytes.clear();
    m_offset = 0;
    m_reserved = 0;
}

void ByteQueue::Compact() {
    // Drop the consumed head once it outweighs what is left, so memory stays bounded.
    if (m_offset > 0 && m_offset >= Size()) {
        m_bytes.erase(0, m_offset);
        m_offset = 0;
    }
}
