#pragma once

#include <QTemporaryDir>
#include <string>

// A fresh folder removed at the end of the test, with helpers to make fixture files in it.
class TempDir {
public:
    TempDir();
    // Absolute path of the folder, with a trailing "/".
    std::string Path() const;
    std::string File(const std::string& relative) const { return Path() + relative; }
    // Writes bytes to a file below the folder, creating parent folders; returns its path.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    static std::string Read(const std::string& path);

private:
    QTemporaryDir m_dir;
};
