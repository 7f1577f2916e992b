/*
 * Gives a recorded entry's size and MD5 from a link's target text, or from empty text for any
 * other kind.
 */
#include "local/RecordedEntry.h"

#include "local/Digest.h"

EntryValues RecordedEntryValues(const FileAttributes& attributes) {
    const std::string& text = attributes.kind == FileKind::Link ? attributes.target : std::string();
    return {std::to_string(text.size()), Md5Hex(text.data(), text.size())};
}
