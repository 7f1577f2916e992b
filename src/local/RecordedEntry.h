#pragma once

#include <string>

#include "base/FileAttributes.h"

// A list that records links measures a link by its target text and a FIFO, socket or device by
// nothing at all: none of them is ever opened or followed.
inline bool IsRecordedEntry(FileKind kind) {
    return kind == FileKind::Link || kind == FileKind::Fifo || kind == FileKind::Socket ||
           kind == FileKind::Device;
}

struct EntryValues {
    std::string size;    // a link's target length in bytes; "0" for the others
    std::string digest;  // the MD5 of the target text (32 uppercase hex); of no bytes for the others
};

EntryValues RecordedEntryValues(const FileAttributes& attributes);
