#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextArena.h"

// One column of a table: a text per row, kept in an arena that the columns of one table share.
// Reading a cell gives a view that stays valid while the arena lives, also after the cell is set
// again; setting a cell to the text it holds adds nothing, and a cell can share another cell's
// text, so a table whose old and new values agree holds each text once.
class TextColumn {
public:
    TextColumn() : m_arena(std::make_shared<TextArena>()) {}
    explicit TextColumn(std::shared_ptr<TextArena> arena) : m_arena(std::move(arena)) {}

    std::size_t size() const { return m_cells.size(); }
    bool empty() const { return m_cells.empty(); }
    // New cells are empty; the column never loses texts it had before growing.
    void resize(std::size_t n) { m_cells.resize(n, 0); }
    void reserve(std::size_t n) { m_cells.reserve(n); }
    void clear() { m_cells.clear(); }

    // const: a cell is changed with Set, never through the view.
    const std::string_view operator[](std::size_t i) const { return m_arena->View(m_cells[i]); }
    void Set(std::size_t i, std::string_view text);
    // Gives cell i the text of other's cell j, without a copy when both columns share an arena.
    void SetFrom(std::size_t i, const TextColumn& other, std::size_t j);
    void PushBack(std::string_view text);
    // The first n texts, as strings.
    std::vector<std::string> Strings(std::size_t n) const;

    // Swaps cell i of a with cell i of b.
    friend void SwapCells(TextColumn& a, TextColumn& b, std::size_t i);

private:
    std::shared_ptr<TextArena> m_arena;
    std::vector<TextArena::Ref> m_cells;
};
