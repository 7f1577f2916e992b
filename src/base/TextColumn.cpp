/*
 * Each cell is an arena reference. Cells of columns that share an arena are copied and swapped by
 * reference; across arenas, the text is added to the target column's arena.
 */
#include "base/TextColumn.h"

#include <algorithm>

void TextColumn::Set(std::size_t i, std::string_view text) {
    TextArena::Ref& cell = m_cells[i];
    // Comparing first means that setting an unchanged text adds nothing to the arena, which only
    // ever grows.
    if (m_arena->View(cell) != text)
        cell = m_arena->Add(text);
}

void TextColumn::SetFrom(std::size_t i, const TextColumn& other, std::size_t j) {
    if (m_arena == other.m_arena)
        m_cells[i] = other.m_cells[j];
    else
        Set(i, other[j]);
}

void TextColumn::PushBack(std::string_view text) {
    m_cells.push_back(m_arena->Add(text));
}

std::vector<std::string> TextColumn::Strings(std::size_t n) const {
    std::vector<std::string> texts;
    n = std::min(n, m_cells.size());
    texts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        texts.emplace_back((*this)[i]);
    return texts;
}

void SwapCells(TextColumn& a, TextColumn& b, std::size_t i) {
    if (a.m_arena == b.m_arena) {
        std::swap(a.m_cells[i], b.m_cells[i]);
        return;
    }
    const std::string kept(a[i]);
    a.Set(i, b[i]);
    b.Set(i, kept);
}
