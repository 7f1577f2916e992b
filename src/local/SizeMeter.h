#pragma once

#include <cstdint>
#include <string>

#include "base/Result.h"
#include "local/FileFault.h"

// Measures file sizes as MeasureFileSize does, looking each name up from a descriptor of its
// folder, kept while the next files are in the same folder: rows come folder by folder, and the
// system then walks a folder's path once, not once per file. Whatever fails that way is measured
// again by its whole path, so every fault is the one MeasureFileSize gives. One thread's meter.
class SizeMeter {
public:
    SizeMeter() = default;
    ~SizeMeter();
    SizeMeter(const SizeMeter&) = delete;
    SizeMeter& operator=(const SizeMeter&) = delete;

    Result<std::int64_t, FileFault> Measure(const std::string& path);

private:
    std::string m_folder;  // the folder m_fd was opened for, ending in "/"
    int m_fd = -1;         // -1: no descriptor (none yet, or the folder could not be opened)
};
