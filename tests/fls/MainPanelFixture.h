/*
 * Tests of the Main panel logic without widgets share this scaffolding. The recording observer,
 * window link and scan launcher capture each call in order, so a test can check it afterwards.
 * FlsText builds list files in the FLS text layout. MainPanelFixture wires one AppState,
 * ScriptedHost and MainPanelModel into a MainPanelCore and MainCommands. Load queues the
 * file-dialog answer on the host, calls Browse and reads the integrity state right after Browse
 * returns. TearDown then requires that every queued host answer was used and that the Main
 * controls ended enabled.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/AppState.h"
#include "fls/MainCommands.h"
#include "fls/MainPanelCore.h"
#include "fls/MainPanelModel.h"
#include "fls/MainWindowLink.h"
#include "fls/ScanLauncher.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

// Records what a Main panel would mirror.
class RecordingObserver : public MainPanelObserver {
public:
    // Every status text is appended in order, so a test can look at an earlier value, such as the
    // one before the last.
    void OnStatusChanged(const std::string& text) override { statuses.push_back(text); }
    // Each enable or disable call is kept, including repeats, in the order it arrived.
    void OnMainControlsEnabled(bool enabled) override { controls.push_back(enabled); }
    std::vector<std::string> statuses;
    std::vector<bool> controls;
};

// MainPanelVisible answers from visible, which starts true. Each ShowActionPanel index is kept in
// order, and DisableScanViewButtons calls are only counted.
class RecordingWindow : public MainWindowLink {
public:
    bool MainPanelVisible() const override { return visible; }
    void ShowActionPanel(int index) override { shownPanels.push_back(index); }
    void DisableScanViewButtons() override { ++viewButtonsDisabled; }
    bool visible = true;
    std::vector<int> shownPanels;
    int viewButtonsDisabled = 0;
};

// Records which scan was started and what the state said at that moment.
class RecordingScans : public ScanLauncher {
public:
    // Only references are kept, so state, model and core must outlive this object; the fixture
    // declares them before it.
    RecordingScans(AppState& state, MainPanelModel& model, const MainPanelCore& core)
        : m_state(state), m_model(model), m_core(core) {}
    void StartWebScan(MainScanEnded then) override { Record("web", std::move(then)); }
    void StartLocalScan(MainScanEnded then, LocalScanMode mode) override {
        // Scan maps to "local" and Check to "check"; any other mode is recorded as "accept".
        Record(mode == LocalScanMode::Scan    ? "local"
               : mode == LocalScanMode::Check ? "check"
                                              : "accept",
               std::move(then));
    }
    std::vector<std::string> started;
    MainScanEnded ended;  // the last scan's: the test ends it
    bool scanFromMainAtStart = false;
    bool controlsEnabledAtStart = true;
    std::string flsPathAtStart;

private:
    // Each start overwrites ended, so only the latest scan's end callback can be called. The three
    // snapshots are taken at start time because the core restores them once the scan ends.
    void Record(const std::string& which, MainScanEnded then) {
        started.push_back(which);
        ended = std::move(then);
        scanFromMainAtStart = m_core.ScanFromMain();
        controlsEnabledAtStart = m_model.ControlsEnabled();
        flsPathAtStart = m_state.FlsPath;
    }
    AppState& m_state;
    MainPanelModel& m_model;
    const MainPanelCore& m_core;
};

using FlsRow = std::vector<std::string>;

// FLS text with CR LF line ends; the header only for types 2 to 4.
inline std::string FlsText(int type, const std::vector<FlsRow>& rows) {
    // Type 1 gets no header line. For type 2 the text begins with "Type",2 and CR LF. Every field
    // is quoted and comma-separated, so the row {"h/a","1","1"} becomes "h/a","1","1" (each field
    // in quotes) followed by CR LF.
    std::string text = type > 1 ? "\"Type\"," + std::to_string(type) + "\r\n" : "";
    for (const FlsRow& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? ",\"" : "\"") + row[i] + "\"";
        text += "\r\n";
    }
    return text;
}

// Gives "host/f0" up to "host/f<count-1>", each with both sizes "1". The names are distinct, so
// there are no duplicate rows, and the three fields fit the type 1 layout.
inline std::vector<FlsRow> NumberedWebRows(int count) {
    std::vector<FlsRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({"host/f" + std::to_string(i), "1", "1"});
    return rows;
}

class MainPanelFixture : public ::testing::Test {
protected:
    MainPanelFixture() {
        // The trailing separator lets report paths be built by appending a file name. The folder
        // itself is not created here.
        state.WorkFolder = dir.File("work/");
        model.SetObserver(&observer);
    }

    void TearDown() override {
        // An answer that is queued but never asked for means the code took a different path than
        // the test expected.
        EXPECT_TRUE(host.Drained()) << "a queued answer was not used";
        // Every path that disables the Main controls enables them again.
        EXPECT_TRUE(model.ControlsEnabled());
    }

    std::string Write(const std::string& name, int type, const std::vector<FlsRow>& rows) {
        // Returns the path of the written file, ready for Load.
        return dir.Write(name, FlsText(type, rows));
    }

    // Browse to the file; true when it passed the analysis.
    bool Load(const std::string& path) {
        // Browse takes its path from this queued file-dialog answer.
        host.QueueFile(path);
        core.Browse();
        // The result is read at once, so this relies on Browse finishing its analysis before it
        // returns in this setup.
        return model.IntegrityState() == Integrity::SeemsOk;
    }

    const std::string& Fact(MainFact fact) const { return model.Fact(fact); }
    // Counts the host calls recorded under "beep".
    int Beeps() const { return host.Count("beep"); }

    TempDir dir;
    AppState state;
    ScriptedHost host;
    MainPanelModel model;
    RecordingObserver observer;
    RecordingWindow window;
    // Members are constructed in declaration order. Core, scans and commands take references to
    // the members above them, so moving them earlier would hand over members not yet built.
    MainPanelCore core{state, host, model, window};
    RecordingScans scans{state, model, core};
    // Commands holds a pointer to scans; SetScanLauncher(nullptr) can remove it later.
    MainCommands commands{core, &scans};
};
