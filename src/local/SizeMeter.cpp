/*
 * Sizes a file by fstatat on a descriptor of its folder, reopened only when the folder text
 * changes; a path with no folder or no name, or any failed open or look-up, goes to
 * MeasureFileSize.
 */
#include "local/SizeMeter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "local/DigestIo.h"

SizeMeter::~SizeMeter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::int64_t, FileFault> SizeMeter::Measure(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path such as "a" or "d/" has no name to look up from a folder.
    if (slash == std::string::npos || slash + 1 == path.size())
        return MeasureFileSize(path);
    const std::string_view folder(path.data(), slash + 1);
    if (folder != m_folder) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_folder.assign(folder);
        // O_PATH needs no right to read the folder, only to reach it, as the path's own look-up.
        m_fd = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    struct stat st {};
    if (m_fd < 0 || ::fstatat(m_fd, path.c_str() + slash + 1, &st, 0) != 0)
        return MeasureFileSize(path);
    if (!S_ISREG(st.st_mode))
        return MakeUnexpected(FileFault{FileFaultCode::NotRegular, 0});
    return static_cast<std::int64_t>(st.st_size);
}
