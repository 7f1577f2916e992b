#include "local/FlsCreation.h"

#include <exception>
#include <functional>

#include "base/AtomicFile.h"
#include "base/FileAttributes.h"
#include "base/FlsLock.h"
#include "base/LinkParts.h"
#include "base/PercentEncoding.h"
#include "base/PlainText.h"
#include "fls/FlsFile.h"
#include "fls/ListJournal.h"
#include "fls/ListSettingsRows.h"
#include "fls/PickFile.h"
#include "local/CreatedRowItem.h"
#include "local/Digest.h"
#include "local/EngineSupport.h"
#include "local/ExcludeRules.h"
#include "local/LocalReading.h"
#include "local/OrderedDigests.h"
#include "local/ProgressText.h"
#include "local/RecordedEntry.h"
#include "local/WalkFolder.h"

namespace {
constexpr const char* kCrLf = "\r\n";
constexpr const char* kWalkingStatus = "Creating the file list for FLS file...";
constexpr const char* kWritingStatus = "Creating the FLS file...";

// The final status says what was left out, so that no file goes unwatched without a word.
std::string SizeStatus(std::int64_t size, const std::vector<LeftOutEntry>& leftOut) {
    std::string status = "FLS filesize " + std::to_string(size) + " bytes.";
    if (!leftOut.empty())
        status += " Left out: " + LeftOutSummary(leftOut) + ".";
    return status;
}

// Copies the writer's cause of failure into the result when the writing ends, on every path.
class ProblemKeeper {
public:
    ProblemKeeper(const AtomicFileWriter& writer, std::string& problem)
        : m_writer(writer), m_problem(problem) {}
    ~ProblemKeeper() {
        if (!m_writer.Problem().empty())
            m_problem = m_writer.Problem();
    }
    ProblemKeeper(const ProblemKeeper&) = delete;
    ProblemKeeper& operator=(const ProblemKeeper&) = delete;

private:
    const AtomicFileWriter& m_writer;
    std::string& m_problem;
};

// The prefix text as the panel's box holds it: fixed by the option, or edited by the user.
std::string PrefixFor(const CreationSettings& settings, const std::string& folder) {
    if (settings.prefixOption == PrefixOption::EditablePrefix)
        return settings.prefixText;
    return settings.prefixOption == PrefixOption::Absolute ? folder : std::string();
}

// What a local list keeps of its creation. The root (the text before each path below the
// folder, empty for a relative list) matches the rules against the rows, and tells a check
// which folder to look for new files in.
ListSettings ListSettingsFor(const CreationSettings& settings, const std::string& prefix) {
    ListSettings kept;
    const bool choices = settings.includeHidden || !settings.excludeRules.empty();
    if (settings.mode == CreationMode::Web)
        return kept;
    kept.SetRecordsLinks(settings.recordLinks);
    kept.SetAttributes(settings.attributes);
    if (!choices && !settings.keepRoot)
        return kept;
    if (choices)
        kept.SetIncludesHidden(settings.includeHidden);
    const bool relative = settings.prefixOption == PrefixOption::Relative;
    // Rules need a root to match against unless the rows are the paths below the folder already.
    const bool rootKept = settings.keepRoot || (!settings.excludeRules.empty() && !relative);
    const std::string root = relative ? std::string() : prefix;
    // A folder named with a line break or a double quote cannot be kept: that list names no root.
    if (rootKept && ListSettings::Problem(ListSettings::kRootKey, root).empty())
        kept.SetRoot(root);
    kept.SetExcludeRules(settings.excludeRules);
    return kept;
}

// The list keeps every rule in a row of its own: one it could not keep as given is refused
// before anything is asked or walked.
std::string RulesProblem(const CreationSettings& settings) {
    if (settings.mode == CreationMode::Web)
        return {};
    for (const std::string& rule : settings.excludeRules) {
        const std::string problem = ListSettings::Problem(ListSettings::kExcludeKey, rule);
        if (!problem.empty())
            return "The exclusion rule '" + rule + "' cannot be kept: " + problem + ".";
    }
    return {};
}

// The new list's journal, made once its rows are written: every row's attributes in one
// transaction, committed before the list is renamed into place. A journal left by an earlier list
// of that name is emptied.
bool MakeCreationJournal(const std::string& flsPath, const std::vector<std::string>& paths,
                         const std::function<std::string(const std::string& path)>& itemOf, bool follow,
                         std::string& problem) {
    const std::string path = ListJournal::PathFor(flsPath);
    const auto filled =
        ListJournal::Fill(path, [&](ListJournal& journal, std::optional<JournalError>& failure) {
            for (std::size_t i = 0; i < paths.size() && !failure; ++i) {
                if (const auto attributes = ReadFileAttributes(paths[i], follow)) {
                    if (const auto put = journal.PutAttributes(itemOf(paths[i]), *attributes); !put)
                        failure = put.Error();
                }
            }
        });
    if (!filled)
        problem = JournalErrorText(path, filled.Error());
    return static_cast<bool>(filled);
}
}  // namespace

std::string DefaultPrefixText(PrefixOption option, const std::string& folder) {
    switch (option) {
        case PrefixOption::Absolute:
            return folder;
        case PrefixOption::Relative:
            return {};
        case PrefixOption::EditablePrefix:
            return StartsWith(folder, "/") ? folder.substr(1) : folder;
    }
    return {};
}

int LocalCreationType(PrefixOption option, const std::string& prefixText) {
    if (option == PrefixOption::Relative)
        return 3;
    return StartsWith(TrimBlanks(prefixText), "/") ? 2 : 3;
}

std::string LocalRowItem(PrefixOption option, const std::string& prefix, const std::string& rel) {
    return LocalRowItem(option == PrefixOption::Relative ? std::string() : prefix, rel);
}

int WebCreationType(const std::string& baseUrl) {
    const std::string url = TrimBlanks(baseUrl);
    return HasWebScheme(url) ? 4 : 1;
}

std::string WebRowItem(const std::string& baseUrl, const std::string& rel) {
    std::string base = baseUrl;
    // The slashes of "scheme://" belong to the scheme, never to the join.
    const auto scheme = base.find("://");
    const std::size_t keep = scheme == std::string::npos ? 0 : scheme + 3;
    while (base.size() > keep && base.back() == '/')
        base.pop_back();
    return base + "/" + EncodeRelativePath(rel);
}

FlsCreation::FlsCreation(AppState& state, Host& host, CreationObserver& observer, const RunContext& context)
    : m_state(state), m_host(host), m_observer(observer), m_context(context) {
    if (m_context.stop == nullptr)
        m_context.stop = &m_ownStop;
}

void FlsCreation::Stop() {
    m_context.RequestStop();
}

CreationResult FlsCreation::Run(const CreationSettings& settings) {
    return Create(settings, nullptr);
}

CreationResult FlsCreation::RunTo(const CreationSettings& settings, const std::string& flsPath) {
    return Create(settings, &flsPath);
}

void FlsCreation::SetStatus(CreationResult& result, const std::string& status) {
    result.status = status;
    m_observer.OnStatus(status);
}

CreationResult FlsCreation::Create(const CreationSettings& settings, const std::string* chosenPath) {
    CreationResult result;
    const bool web = settings.mode == CreationMode::Web;
    const RunningOperation own = web ? RunningOperation::WebCreation : RunningOperation::LocalCreation;
    if (OtherOperationRuns(m_state, own)) {
        result.outcome = CreationOutcome::Busy;
        return result;
    }
    RunningMark mark(m_state, own);
    if (!Prepare(settings, chosenPath, result))
        return result;
    // The save dialog let events run: the window may be closing by now.
    m_context.ResetStop();
    Build(settings, result);
    return result;
}

void FlsCreation::Failed(CreationResult& result, const std::exception& e) {
    result.outcome = CreationOutcome::Error;
    m_host.ShowMessage(std::string("The creation failed: ") + e.what());
    SetStatus(result, "Error!");
}

bool FlsCreation::Prepare(const CreationSettings& settings, const std::string* chosenPath,
                          CreationResult& result) {
    const bool web = settings.mode == CreationMode::Web;
    if (const std::string refused = RulesProblem(settings); !refused.empty()) {
        m_host.ShowMessage(refused);
        result.outcome = CreationOutcome::Error;
        result.problem = refused;
        SetStatus(result, "Error!");
        return false;
    }
    try {
        const std::string title = web ? kSaveWebFlsTitle : kSaveLocalFlsTitle;
        const std::string path =
            chosenPath != nullptr ? *chosenPath : PickFile(m_host, FileDialogMode::Save, title);
        m_state.FlsPath = path;
        result.flsPath = path;
        if (path.empty()) {
            result.outcome = CreationOutcome::Canceled;
            SetStatus(result, "Canceled.");
            return false;
        }
        if (EntryExists(path)) {
            m_host.ShowMessage(kOverwriteRefusedMessage);
            result.outcome = CreationOutcome::Exists;
            SetStatus(result, "Error!");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        Failed(result, e);
        return false;
    }
}

void FlsCreation::Build(const CreationSettings& settings, CreationResult& result) {
    const bool web = settings.mode == CreationMode::Web;
    const std::string& path = result.flsPath;
    try {
        m_observer.OnResetLabels();
        SetStatus(result, kWalkingStatus);
        const std::string folder = WithTrailingSlash(settings.folder);
        WalkResult walk;
        const ExcludeRules rules(web ? std::vector<std::string>{} : settings.excludeRules);
        WalkChoices choices{!web && settings.includeHidden, rules.Empty() ? nullptr : &rules};
        choices.recordLinks = !web && settings.recordLinks;
        WalkFolder(folder, path, walk, &m_observer, m_context, choices);
        result.leftOut = walk.leftOut;
        SetStatus(result, kWritingStatus);

        const int type = web ? WebCreationType(settings.baseUrl)
                             : LocalCreationType(settings.prefixOption, PrefixFor(settings, folder));
        if (!m_context.StopRequested()) {
            if (WriteCreatedFls(settings, folder, type, walk, result)) {
                result.outcome = CreationOutcome::Done;
                result.flsType = type;
                result.fileSize = FileSize64(path);
                SetStatus(result, SizeStatus(result.fileSize, walk.leftOut));
            } else if (!m_context.StopRequested()) {
                result.outcome = CreationOutcome::Error;
                m_host.ShowMessage("Cannot write " + path + ": " + result.problem);
                SetStatus(result, "Error!");
            }
        }
        if (m_context.StopRequested()) {
            result.outcome = CreationOutcome::Stopped;
            SetStatus(result, "Stopped.");
        }
    } catch (const std::exception& e) {
        Failed(result, e);
    }
}

bool FlsCreation::WriteCreatedFls(const CreationSettings& settings, const std::string& folder, int flsType,
                                  const WalkResult& walk, CreationResult& result) {
    const bool web = settings.mode == CreationMode::Web;
    const std::string& target = result.flsPath;
    // A list another process is writing (a scan of the file being replaced) is not written over.
    Result<FlsLock, FlsLockError> lock = FlsLock::Take(target);
    if (!lock) {
        result.problem = LockRefusalCause(lock.Error());
        return false;
    }
    AtomicFileWriter writer(target);
    // However the writing ends, the cause of a failure goes into the result.
    const ProblemKeeper keeper(writer, result.problem);
    if (!writer.Open())
        return false;
    if (flsType != 1 && !writer.Write("\"Type\"," + std::to_string(flsType) + kCrLf))
        return false;

    const std::string prefix = TrimBlanks(PrefixFor(settings, folder));
    if (!writer.Write(FormatSettingRows(ListSettingsFor(settings, prefix), flsType)))
        return false;
    const std::string baseUrl = TrimBlanks(settings.baseUrl);
    const auto count = static_cast<int>(walk.files.size());
    // Local files are digested ahead on the digest pool and written here in row order; web rows
    // need their sizes alone.
    RunContext measuring = m_context;
    if (web)
        measuring.pool = nullptr;
    const bool record = !web && settings.recordLinks;
    // Links and special files are measured by their attributes, never opened; the workers take
    // them in the look that gives the size.
    OrderedDigests measured(
        measuring, count,
        [&walk](int row) -> std::optional<std::string> { return walk.files[static_cast<std::size_t>(row)]; },
        false, record ? OrderedDigests::Attributes::OfEntry : OrderedDigests::Attributes::None);
    std::string line;
    for (int i = 1; i <= count; ++i) {
        // Leaving here drops the temporary file: a stopped creation leaves no file at all.
        if (m_context.StopRequested())
            return false;
        const std::string& path = walk.files[static_cast<std::size_t>(i - 1)];
        const std::string rel = path.substr(folder.size());
        const int percent = FloorPercent(i, count);
        const auto [sub, name] = SplitAtLastSlash(rel);
        m_observer.OnRow(i, count, sub, name);
        if (web)
            m_observer.OnPercent(percent);

        line.clear();
        if (web) {
            const std::string size = measured.Size(i - 1);
            m_observer.OnFileSize(size);
            // The path below the folder already uses "/"; a backslash here is part of a name and
            // is encoded with it.
            AppendFlsField(line, WebRowItem(baseUrl, rel));
            AppendFlsField(line, size);
            AppendFlsField(line, size);
        } else {
            const std::string item = LocalRowItem(settings.prefixOption, prefix, rel);
            std::string size = measured.Size(i - 1);
            std::string digest;
            // The entry itself when links are recorded, else what a link leads to.
            const std::optional<FileAttributes>& entry = measured.RowAttributes();
            if (entry && IsRecordedEntry(entry->kind)) {
                EntryValues values = RecordedEntryValues(*entry);
                size = std::move(values.size);
                digest = std::move(values.digest);
                m_observer.OnFileSize(size);
            } else {
                m_observer.OnFileSize(size);
                LocalReading reading = LocalReading::Measured(size, measured.Dvxn(&m_observer));
                if (reading.dvxn.empty()) {
                    reading = LocalReading::Failed(measured.Fault());
                    if (reading.fault.code != FileFaultCode::Stopped)
                        m_observer.OnFileError(path, reading.fault);
                }
                // A file that cannot be read keeps its size: only the digest says ERROR.
                digest = reading.DvxnCell();
            }
            if (!m_context.StopRequested())
                m_observer.OnPercent(percent);
            // Appended field by field: no copy of the cells for each row.
            AppendFlsField(line, item);
            AppendFlsField(line, size);
            AppendFlsField(line, size);
            AppendFlsField(line, digest);
            AppendFlsField(line, digest);
        }
        line += kCrLf;
        if (!writer.Write(line))
            return false;
        ++result.rows;
    }
    // Stop during the last row cut its digest short: that file is dropped like any stopped one.
    if (m_context.StopRequested())
        return false;
    // Someone may have put a file there while the rows were measured; it is left alone.
    if (EntryExists(target)) {
        result.problem = "a file appeared at that path meanwhile";
        return false;
    }
    // The list first as far as room and rights go, then the journal: one that cannot be written
    // leaves no list behind.
    if (!writer.Prepare())
        return false;
    const auto itemOf = [&](const std::string& path) {
        return LocalRowItem(settings.prefixOption, prefix, path.substr(folder.size()));
    };
    if (!web && settings.journal && !MakeCreationJournal(target, walk.files, itemOf, !record, result.problem))
        return false;
    return writer.Commit();
}
