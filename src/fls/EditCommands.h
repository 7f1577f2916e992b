#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FlsLock.h"
#include "fls/FlsError.h"
#include "fls/MainPanelModel.h"

class MainPanelCore;
struct FlsTable;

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
    // Busy guard, readiness, the question (when given), controls off and the checked FLS's lock
    // (into lock, held by the command until it has written); false when the command stops there
    // (its status already shown).
    bool BeginLocked(const char* question, FlsLock& lock);
    // Add FLS after the reload of its rows: the second file picked, then read, joined and
    // written on the job runner.
    void AddPicked(const std::shared_ptr<FlsLock>& lock, int rows);

    struct RemovalTexts {
        const char* done;     // status when rows were removed
        const char* nothing;  // status (with a beep) when there was nothing to remove
        MainFact noted;       // the fact that gets " (n removed)" after the new analysis
    };
    // Reloads the list and empties rows with mark (which gives how many) on the job runner, writes
    // the table when rows were emptied, analyses the file again and notes the count.
    // mark gives the items whose rows it emptied in dropped when they leave the journal too (not
    // the duplicates, whose item stays in the list).
    using MarkRows = std::function<int(FlsTable&, int rows, std::vector<std::string>& dropped)>;
    void StartRemoval(const char* question, MarkRows mark, const RemovalTexts& texts);
    // The file could not be read or written: the cause in a message, then the common failure.
    void FailWithCause(const std::string& what, const std::string& path, const std::string& why);
    // The list (or its journal) could not be written: as FailWithCause, in the words that fit.
    void FailWrite(const std::string& path, const FlsError& error);

    MainPanelCore& m_core;
};
