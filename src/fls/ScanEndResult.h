#pragma once

#include <string>

#include "fls/FlsError.h"

// How a scan (local or web) ended.
enum class ScanOutcome { Done, Stopped, Canceled, Error, Busy };

// Why a scan ended in an error. The display texts are made from it (ScanErrorText); callers tell
// failures apart by this code, never by a text.
enum class ScanError {
    None,
    NoFile,           // no FLS path was given
    Unreadable,       // the FLS could not be opened or read, or is no FLS (which line: the cause)
    WrongType,        // an FLS of a type this scan does not measure
    NoData,           // an FLS without rows
    NoBaseFolder,     // a type 3 scan without the folder its rows are below
    ListInUse,        // another process writes the FLS (ScanEndResult::listHolder names it)
    LockFailed,       // the FLS's lock file could not be made or locked (the cause: why)
    LogNotWritten,    // the last-scan log could not be written
    FlsNotRewritten,  // the FLS could not be rewritten (nor was the log written)
    JournalUnusable,  // the list's journal could not be read or written; the FLS is left as it was
    Unexpected,       // anything else went wrong
};

// What both scans report of their end. Each engine's result adds its own counts.
struct ScanEndResult {
    ScanOutcome outcome = ScanOutcome::Error;
    ScanError error = ScanError::None;
    std::string errorMessage;  // the display message of an error end, made from error
    std::string problem;       // its cause, when a file could not be read or written ("the disk is full")
    int listHolder = 0;        // ListInUse: the process that holds the FLS, 0 when unknown
    bool logWritten = false;
    bool flsRewritten = false;

    // The scan went past its question into saving (whether or not the save then succeeded).
    bool SaveBegan() const {
        return outcome == ScanOutcome::Done || error == ScanError::LogNotWritten ||
               error == ScanError::FlsNotRewritten;
    }
};

// "Error!", "Wrong type!" or "No data in file!": the window's message for an error end.
std::string ScanErrorText(ScanError error);

// The scan's error for an FLS it could not load.
inline ScanError LoadError(const FlsError& error) {
    return error.code == FlsErrorCode::WrongType ? ScanError::WrongType : ScanError::Unreadable;
}
