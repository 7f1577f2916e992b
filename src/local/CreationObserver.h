#pragma once

#include <string>

#include "local/Digest.h"
#include "local/FileFault.h"
#include "local/WalkFolder.h"

// What a creation reports while it runs. Every call has an empty default, so a front end
// overrides only what it shows. After Stop no row labels are reported.
class CreationObserver : public DigestObserver, public WalkObserver {
public:
    // The status line: "Canceled.", "Error!", "Stopped.", the phase texts, the final size text.
    virtual void OnStatus(const std::string& /*status*/) {}
    // Labels back to their start texts, before the walk begins.
    virtual void OnResetLabels() {}
    // Row row (1-based) of rows begins: the file's subfolder below the chosen folder
    // (ending in "/", or empty) and its name.
    virtual void OnRow(int /*row*/, int /*rows*/, const std::string& /*subfolder*/,
                       const std::string& /*name*/) {}
    virtual void OnFileSize(const std::string& /*size*/) {}
    // Overall percent, rounded down (web mode before the row is measured, local mode after).
    virtual void OnPercent(int /*percent*/) {}
    // The row's file got "ERROR" as its DVXN, for this cause.
    virtual void OnFileError(const std::string& /*path*/, const FileFault& /*fault*/) {}

    void OnDigestProgress(int /*percent*/) override {}
    void OnFileFound(const std::string& /*path*/, int /*count*/) override {}
};
