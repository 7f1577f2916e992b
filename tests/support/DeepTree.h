#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

// Folders nested below a folder until their path passes PATH_MAX, with a file at the bottom.
// Made and removed level by level through folder handles: the system refuses the whole path.
class DeepTree {
public:
    explicit DeepTree(const std::string& folder) : m_folder(folder) {
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < kLevels && fd >= 0; ++level) {
            mkdirat(fd, kName.c_str(), 0755);
            m_fds.push_back(fd);
            fd = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
        }
        m_fds.push_back(fd);
        close(openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644));
    }
    ~DeepTree() {
        unlinkat(m_fds.back(), "bottom.txt", 0);
        for (std::size_t i = m_fds.size() - 1; i > 0; --i) {
            close(m_fds[i]);
            unlinkat(m_fds[i - 1], kName.c_str(), AT_REMOVEDIR);
        }
        close(m_fds.front());
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // The first folder whose path, with its "/", is PATH_MAX long or more.
    std::string TooLongFolder() const {
        std::string path = m_folder;
        while (path.size() < PATH_MAX)
            path += kName + "/";
        return path;
    }

private:
    static constexpr int kLevels = 22;
    inline static const std::string kName = std::string(200, 'd');
    std::string m_folder;
    std::vector<int> m_fds;
};
