#include "local/RecordedEntry.h"

#include <sys/stat.h>

#include "local/Digest.h"

bool IsRecordedEntryAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ||
           S_ISBLK(st.st_mode);
}

EntryValues RecordedEntryValues(const FileAttributes& attributes) {
    const std::string& text = attributes.kind == FileKind::Link ? attributes.target : std::string();
    return {std::to_string(text.size()), Md5Hex(text.data(), text.size())};
}
