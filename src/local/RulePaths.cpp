/*
 * Cuts the list's root, or for a type 2 list without one the folder its rows share, from the front
 * of a row's item.
 */
#include "local/RulePaths.h"

#include "local/FindNewFiles.h"

RulePaths::RulePaths(const FlsTable& table, int rows) : m_root(table.Settings.Root()) {
    if (m_root.empty() && table.FlsType == 2)
        m_root = RowsCommonFolder(table, rows, {});
}

std::optional<std::string> RulePaths::Below(const std::string& item) const {
    if (!item.starts_with(m_root) || item.size() == m_root.size())
        return std::nullopt;
    std::string rel = item.substr(m_root.size());
    // The slashes after the root are dropped, so root "/data" and item "/data/a/b" give "a/b".
    while (rel.starts_with('/'))
        rel.erase(0, 1);
    return rel;
}
