#pragma once

#include "base/AtomicFile.h"

// Whether the atomic writer may use unnamed temporary files, for the life of a test; the default
// (allowed) again afterwards.
class ScopedUnnamedFiles {
public:
    explicit ScopedUnnamedFiles(bool allowed) { AtomicFileWriter::AllowUnnamedFiles(allowed); }
    ~ScopedUnnamedFiles() { AtomicFileWriter::AllowUnnamedFiles(true); }
    ScopedUnnamedFiles(const ScopedUnnamedFiles&) = delete;
    ScopedUnnamedFiles& operator=(const ScopedUnnamedFiles&) = delete;
};
