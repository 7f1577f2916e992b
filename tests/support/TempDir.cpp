/*
 * Gives each test a scratch folder backed by QTemporaryDir. Path adds a trailing slash so File can
 * join relative names by plain concatenation. Write creates any missing parent folders and
 * truncates the file before writing the raw bytes. Read returns a whole file as bytes.
 */
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() = default;

std::string TempDir::Path() const {
    return m_dir.path().toLocal8Bit().toStdString() + "/";
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const std::string path = File(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

std::string TempDir::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
