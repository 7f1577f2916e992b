/*
 * Reports a regular file's size through stat, which follows links, else 0.
 */
#include "base/FileSize.h"

#include <sys/stat.h>

std::int64_t FileSize64(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}
