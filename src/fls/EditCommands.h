#pragma once

#include <optional>

class MainPanelCore;

inline constexpr const char* kAskRemoveDuplicates =
    "Removing the duplicate rows could be a long lasting operation. Are you sure?";
inline constexpr const char* kAskRemoveErrorRows = "Removing the rows with errors. Are you sure?";

// The four commands that rewrite the checked FLS in place and analyse it again.
class EditCommands {
public:
    explicit EditCommands(MainPanelCore& core) : m_core(core) {}

    void Swap();
    void RemoveDuplicates();
    void AddFls();
    void RemoveErrorRows();

private:
    // Busy guard, readiness, the question (when given), controls off and the reload.
    // The row count, or nothing when the command stops there (its status already shown).
    std::optional<int> Begin(const char* question);

    MainPanelCore& m_core;
};
