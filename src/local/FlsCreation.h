#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "base/Host.h"
#include "base/RunContext.h"
#include "local/CreationObserver.h"

enum class CreationMode { Local, Web };

// How the local rows name their files.
enum class PrefixOption { Absolute = 0, Relative = 1, EditablePrefix = 2 };

struct CreationSettings {
    CreationMode mode = CreationMode::Local;
    std::string folder;  // the chosen folder; a missing trailing "/" is added
    PrefixOption prefixOption = PrefixOption::Absolute;
    std::string prefixText;  // local mode with EditablePrefix: the text written before each path
    std::string baseUrl;     // web mode: the URL the folder's copy of the site lives under
    // Local mode: walk hidden entries too, and leave out what the rules exclude. The list keeps
    // both, so that later walks for new files make the same choices.
    bool includeHidden = false;
    std::vector<std::string> excludeRules;
    // Local mode: the list keeps its root (the text before each path below the folder), so that a
    // check knows which folder to look for new files in. The window's panel writes the list the
    // description fixes (header and rows alone unless there are rules); the command line keeps it.
    bool keepRoot = false;
    // Local mode: links are rows of their own (their target text measured, never followed), and
    // so are FIFOs, sockets and devices; the list keeps the choice. Off, links to files are
    // followed and the rest left out, as in lists made before.
    bool recordLinks = false;
    // Local mode: make the list's journal beside it with every row's attributes, and keep the
    // watched set (empty: the default) with the list.
    bool journal = false;
    std::string attributes;
};

enum class CreationOutcome { Done, Canceled, Exists, Stopped, Error, Busy };

struct CreationResult {
    CreationOutcome outcome = CreationOutcome::Error;
    std::string status;                 // the last status text reported
    std::string flsPath;                // the chosen path, empty after a cancelled dialog
    int flsType = 0;                    // the type of the written file
    int rows = 0;                       // rows written
    std::vector<LeftOutEntry> leftOut;  // entries found but given no row, with the reason
    std::string problem;                // the cause of an Error outcome in words ("the disk is full")
    std::int64_t fileSize = 0;
};

inline constexpr const char* kSaveLocalFlsTitle = "Save the FLS file that will contain files to scan";
inline constexpr const char* kSaveWebFlsTitle = "Save the FLS file that will contain URLs to scan";
inline constexpr const char* kPickTrackedFolderTitle = "Select folder to track";
inline constexpr const char* kNoFolderMessage = "First define a folder on local drive!";
inline constexpr const char* kOverwriteRefusedMessage =
    "Overwriting the existing file is not allowed! If you want the same file name, first manually delete old "
    "one.";

// The text the prefix box takes when an option is chosen for a folder: the folder itself,
// nothing, or the folder without its leading "/" (an editable start).
std::string DefaultPrefixText(PrefixOption option, const std::string& folder);
// 2 when the rows hold absolute paths (the prefix begins with "/"), else 3.
int LocalCreationType(PrefixOption option, const std::string& prefixText);
// The first field of a local row for the file rel below the chosen folder: rel alone for
// relative rows, else the prefix text directly followed by rel.
std::string LocalRowItem(PrefixOption option, const std::string& prefix, const std::string& rel);
// 4 when the trimmed base URL begins with "http://" or "https://" in any letter case (a scheme's
// letter case does not change it: "HTTPS://" is https), else 1.
int WebCreationType(const std::string& baseUrl);
// The first field of a web row: the base URL and the path below the folder joined by exactly one
// "/", whether or not the base ends in one ("http://host/" gives no "//" in the rows). Each name
// of the path is percent-encoded where a URL needs it ("what?.txt" gives "what%3F.txt"), so that
// the link names that file and no other; the base stays as the user typed it.
std::string WebRowItem(const std::string& baseUrl, const std::string& rel);

// Creates an FLS for a folder: asks for the file in the save dialog, refuses an existing
// file, walks the folder and writes one row per file with equal new and old values. The file
// appears only when complete: a stopped or failed creation leaves nothing behind.
// Keeps state.FlsPath as the window's other parts expect it, and state.running while it runs
// (None again at its end); refuses to start (Busy) while another operation runs. The context's
// pool digests the files ahead, and its stop
// token (the creation's own when it brings none) ends the walk or the write.
class FlsCreation {
public:
    FlsCreation(AppState& state, Host& host, CreationObserver& observer, const RunContext& context = {});

    // The whole Create action from the save dialog on.
    CreationResult Run(const CreationSettings& settings);
    // The same with the target chosen already (the command line); an empty path means cancelled.
    CreationResult RunTo(const CreationSettings& settings, const std::string& flsPath);

    // The Stop button, from any thread: the running walk or write ends at its next test.
    void Stop();

    // The same in two steps, for a front end that runs the second on a worker: Prepare asks
    // for the file (chosenPath, when given, is the choice) and refuses what cannot be created;
    // false when the creation ended there. Build walks the folder and writes the file chosen
    // (result.flsPath) and reads nothing of the state. The caller marks the operation as
    // running and clears the stop token between them.
    bool Prepare(const CreationSettings& settings, const std::string* chosenPath, CreationResult& result);
    void Build(const CreationSettings& settings, CreationResult& result);

private:
    CreationResult Create(const CreationSettings& settings, const std::string* chosenPath);
    void Failed(CreationResult& result, const std::exception& e);
    bool WriteCreatedFls(const CreationSettings& settings, const std::string& folder, int flsType,
                         const WalkResult& walk, CreationResult& result);
    void SetStatus(CreationResult& result, const std::string& status);

    AppState& m_state;
    Host& m_host;
    CreationObserver& m_observer;
    StopToken m_ownStop;
    RunContext m_context;
};
