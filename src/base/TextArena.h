#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Holds the cell texts of a table: each text is copied once into large blocks and never moved or
// freed before the arena, so a view of it stays valid as long as the arena lives. A cell is then
// eight bytes instead of a string object and a heap block of its own, which is most of the memory
// of a large table.
//
// Blocks are only ever added: a thread may read texts added before it was handed the table while
// the owning thread adds more.
class TextArena {
public:
    // Where a text is: its block, its offset in the block and its length, packed; 0 is the empty
    // text.
    using Ref = std::uint64_t;

    TextArena();
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    Ref Add(std::string_view text);
    std::string_view View(Ref ref) const {
        const std::size_t length = ref & kLengthMask;
        const char* block = m_blocks[ref >> kBlockShift];
        if (length != kLongText)
            return {block + ((ref >> kLengthBits) & kOffsetMask), length};
        return LongView(block);
    }

private:
    static constexpr unsigned kLengthBits = 24;
    static constexpr unsigned kOffsetBits = 24;
    static constexpr unsigned kBlockShift = kLengthBits + kOffsetBits;
    static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
    // A text this long or longer gets a block of its own that starts with its length.
    static constexpr std::size_t kLongText = kLengthMask;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kOffsetBits;
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (64 - kBlockShift);

    static std::string_view LongView(const char* block);
    char* NewBlock(std::size_t size);

    // A fixed directory, so that adding a block never moves the pointers other threads read.
    // Block 0 is a placeholder for the empty text.
    std::unique_ptr<char*[]> m_blocks;
    std::size_t m_blockCount = 0;
    std::size_t m_current = 0;  // the block new texts go to (0: none yet)
    std::size_t m_used = kBlockSize;
};
