/*
 * Brings an FLS table's rows in line with files found moved: ItemFor names a new path as the
 * table's type needs it, Assign writes one cell and reports a difference, and ApplyMoves follows
 * each move into the item, size and dvxn columns or, for a scanned table, updates only the new
 * columns, its changed flag telling whether to write.
 */
#include "local/FollowMoves.h"

#include <optional>

#include "base/PlainText.h"

namespace {
// The item that names path in a row of the table's type; none when a type 3 row cannot.
std::optional<std::string> ItemFor(const std::string& path, int flsType, const std::string& baseFolder) {
    if (flsType != 3)
        return path;
    const std::string base = WithTrailingSlash(baseFolder);
    // A path outside the base, or the base itself, yields no item: with base "/data/",
    // "/data/a/b.txt" gives "a/b.txt".
    if (!StartsWith(path, base) || path.size() == base.size())
        return std::nullopt;
    return path.substr(base.size());
}

bool Assign(TextColumn& column, std::size_t r, const std::string& value) {
    // An equal cell is left alone, so changed stays false when nothing really differs and no write
    // follows.
    if (column[r] == value)
        return false;
    column.Set(r, value);
    return true;
}
}  // namespace

AppliedMoves ApplyMoves(FlsTable& table, const std::vector<MovedFile>& moves, const std::string& baseFolder,
                        bool follow, bool scanned) {
    AppliedMoves applied;
    for (const MovedFile& move : moves) {
        const auto r = static_cast<std::size_t>(move.row);
        if (follow) {
            if (const std::optional<std::string> item = ItemFor(move.newPath, table.FlsType, baseFolder)) {
                bool changed = Assign(table.Item, r, *item);
                for (TextColumn* size : {&table.NewSize, &table.OldSize})
                    changed = Assign(*size, r, move.size) || changed;
                for (TextColumn* dvxn : {&table.NewDvxn, &table.OldDvxn})
                    changed = Assign(*dvxn, r, move.dvxn) || changed;
                applied.changed = applied.changed || changed;
                continue;
            }
            // Then falls through to the handling of an unfollowed move below.
            applied.unfollowed.push_back(move.row);
        }
        // Written swapped, the previous values become the old columns.
        if (scanned) {
            const bool size = Assign(table.NewSize, r, move.size);
            const bool dvxn = Assign(table.NewDvxn, r, move.dvxn);
            applied.changed = applied.changed || size || dvxn;
        }
    }
    return applied;
}
