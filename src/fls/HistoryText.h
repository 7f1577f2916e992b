#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fls/ListJournal.h"

// A time of the journal as the history prints it: 2026-12-14T01:48:11Z (UTC).
std::string HistoryTime(std::int64_t seconds);

// What changed, in the words a scan used for it: "size 12 -> 14", "link target a -> b", a cause.
std::string HistoryChange(const HistoryEntry& entry);

// One entry as `dovrex-cli history` prints it, without its line end:
//   2026-12-14T01:48:11Z changed: /data/a.txt (size 12 -> 14)
std::string HistoryLine(const HistoryEntry& entry);

// The Main panel's line for a list with a journal: its last scans that kept findings, newest
// first; empty when the journal holds none.
std::string LastScansText(const std::vector<KeptScan>& scans);

// Whether the entry is of the file at path: its item names it, absolutely or (a type 3 row)
// relative to a folder above it.
bool HistoryOfFile(const HistoryEntry& entry, const std::string& path);

// The report Show the history writes: a title naming the list (and the file), the entries as
// HistoryLine prints them, oldest first, and their count. Lines end in CR LF.
std::string HistoryReportText(const std::string& flsPath, const std::string& file,
                              const std::vector<HistoryEntry>& entries);
