/*
 * Copies texts into blocks and returns a 64-bit reference packing block, offset and length. A
 * short text goes into the current 16 MiB block, and a new block is opened when the rest of the
 * current one is too small. A text of kLongText bytes or more gets a block of its own, with its
 * length in front. Blocks are freed only by the destructor.
 */
#include "base/TextArena.h"

#include <cstring>
#include <new>

namespace {
// Stands in for block 0, the empty text's block.
const char kNoText[1] = {};
}  // namespace

TextArena::TextArena() : m_blocks(new char*[kMaxBlocks]) {
    // Only the entries up to m_blockCount are ever read; the rest of the directory stays untouched.
    m_blocks[0] = const_cast<char*>(kNoText);
    m_blockCount = 1;
}

// Starts at 1 because block 0 is the static kNoText, which was never allocated.
TextArena::~TextArena() {
    for (std::size_t i = 1; i < m_blockCount; ++i)
        delete[] m_blocks[i];
}

char* TextArena::NewBlock(std::size_t size) {
    if (m_blockCount == kMaxBlocks)
        throw std::bad_alloc();
    char* block = new char[size];
    m_blocks[m_blockCount++] = block;
    return block;
}

TextArena::Ref TextArena::Add(std::string_view text) {
    if (text.empty())
        return 0;
    if (text.size() >= kLongText) {
        char* block = NewBlock(sizeof(std::size_t) + text.size());
        const std::size_t length = text.size();
        std::memcpy(block, &length, sizeof length);
        std::memcpy(block + sizeof length, text.data(), text.size());
        // The length field holds kLongText itself, which View takes as the sign to read the real
        // length from the block's head.
        return (static_cast<Ref>(m_blockCount - 1) << kBlockShift) | kLongText;
    }
    // With 16777200 of 16777216 bytes used, a 20-byte text opens a new block, and the old block's
    // last 16 bytes stay unused.
    if (kBlockSize - m_used < text.size()) {
        NewBlock(kBlockSize);
        m_current = m_blockCount - 1;
        m_used = 0;
    }
    std::memcpy(m_blocks[m_current] + m_used, text.data(), text.size());
    const Ref ref = (static_cast<Ref>(m_current) << kBlockShift) | (static_cast<Ref>(m_used) << kLengthBits) |
                    static_cast<Ref>(text.size());
    m_used += text.size();
    return ref;
}

std::string_view TextArena::LongView(const char* block) {
    std::size_t length = 0;
    std::memcpy(&length, block, sizeof length);
    return {block + sizeof length, length};
}
