#pragma once

#include <string>

#include "base/FileAttributes.h"

// A list that records links measures a link by its target text and a FIFO, socket or device by
// nothing at all: none of them is ever opened or followed.
inline bool IsRecordedEntry(FileKind kind) {
    return kind == FileKind::Link || kind == FileKind::Fifo || kind == FileKind::Socket ||
           kind == FileKind::Device;
}

// Whether the entry at path (itself, not what a link leads to) is one of those: one lstat, for
// choosing the rows the digest workers may open.
bool IsRecordedEntryAt(const std::string& path);

struct EntryValues {
    std::string size;    // a link's target length in bytes; "0" for the others
    std::string digest;  // the MD5 of the target text (32 uppercase hex); of no bytes for the others
};

EntryValues RecordedEntryValues(const FileAttributes& attributes);
