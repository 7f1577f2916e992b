#pragma once

#include <array>
#include <string>

#include "base/ListSettings.h"

// The facts the Main panel shows, each mirrored by one value label.
enum class MainFact {
    Folder,        // lblFolderSMS
    FileName,      // lblFnameSMS
    Size,          // lblFsizeSMS
    LastModified,  // lblLmSMS
    Type,          // lblFtypeSMS
    Rows,          // lblFrowsSMS
    Errors,        // lblFerrorRowsSMS
    Differences,   // lblDiffsSMS
    Duplicates,    // lblFduplicateRowsSMS
    Comments,      // lblFcommentedRowsSMS
    Rules,         // lblRulesSMS: the list's exclusion rules and hidden choice; empty (and hidden) without
};
inline constexpr int kMainFactCount = 11;

// The analysis state behind lblFintegritySMS; the commands' gate tests this, never a text.
enum class Integrity { NotApplicable, Processing, SeemsOk, Error };

inline constexpr const char* kNotApplicable = "n/a";
inline constexpr const char* kNotApplicableCount = " n/a";
inline constexpr const char* kUseCommandToRemove = "use command to remove";
// The description line, and Run's word, before any list has been loaded.
inline constexpr const char* kNoListLoaded =
    "No FLS file is loaded: create one with Action, Create\u2026, or open one with Browse.";

const char* IntegrityText(Integrity state);
// "old type 1, web mode, URLs" and so on; empty for anything but 1..4.
std::string FlsTypeLabel(int flsType);
// The Rules fact: "*.log  cache/", with "(hidden files included)" when the list walks them;
// empty when the list keeps neither.
std::string WalkChoicesText(const ListSettings& settings);

// Receives every change so that a panel (or a recorder) can mirror the model.
class MainPanelObserver {
public:
    virtual ~MainPanelObserver() = default;
    virtual void OnFactChanged(MainFact /*fact*/, const std::string& /*text*/) {}
    virtual void OnIntegrityChanged(Integrity /*state*/) {}
    virtual void OnStatusChanged(const std::string& /*text*/) {}
    // The panel's description line; empty: the panel's introduction.
    virtual void OnDescriptionChanged(const std::string& /*text*/) {}
    // The five Main controls: Run, the command list, Browse, Refresh and Edit.
    virtual void OnMainControlsEnabled(bool /*enabled*/) {}
};

// Everything the Main panel shows, as program state. The counts that the commands read back are
// kept as numbers beside their texts, so a note such as " (3 removed)" never changes a count.
class MainPanelModel {
public:
    MainPanelModel();

    void SetObserver(MainPanelObserver* observer) { m_observer = observer; }

    const std::string& Fact(MainFact fact) const { return m_facts[Index(fact)]; }
    void SetFact(MainFact fact, std::string text);
    void AppendToFact(MainFact fact, const std::string& note);

    Integrity IntegrityState() const { return m_integrity; }
    void SetIntegrity(Integrity state);

    const std::string& Status() const { return m_status; }
    void SetStatus(std::string text);

    // What the description line says of the list: what to do first, its journal's last scans, or
    // nothing (the introduction).
    const std::string& Description() const { return m_description; }
    void SetDescription(std::string text);

    bool ControlsEnabled() const { return m_controlsEnabled; }
    void SetControlsEnabled(bool enabled);

    // Counts of the last analysis; 0 where the panel shows " n/a".
    int RowCount = 0;
    int ErrorCount = 0;
    int DifferenceCount = 0;
    int CommentCount = 0;
    int ZeroSizeCount = 0;
    int ForcedErrorCount = 0;

private:
    static std::size_t Index(MainFact fact) { return static_cast<std::size_t>(fact); }

    std::array<std::string, kMainFactCount> m_facts;
    Integrity m_integrity = Integrity::NotApplicable;
    std::string m_status;
    std::string m_description = kNoListLoaded;
    bool m_controlsEnabled = true;
    MainPanelObserver* m_observer = nullptr;
};
