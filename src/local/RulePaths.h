#pragma once

#include <optional>
#include <string>

#include "base/FlsTable.h"

// The path of a row's file below the folder its list was made from, which is what exclusion
// rules are matched against. The list's root, when it keeps one, is cut from the row; without
// one a type 3 row is taken as it stands and a type 2 row below the folder all rows share.
class RulePaths {
public:
    RulePaths(const FlsTable& table, int rows);

    // Nothing for a row that is not below the root.
    std::optional<std::string> Below(const std::string& item) const;

private:
    std::string m_root;
};
