/*
 * Wraps the host's file dialog. It cuts the returned path at the first NUL and trims blanks. When
 * the FLS filter was picked, it makes the path end in ".fls".
 */
#include "fls/PickFile.h"

#include <algorithm>
#include <cctype>

#include "base/PlainText.h"

namespace {
constexpr int kFlsFilterIndex = 1;
constexpr std::string_view kFlsExtension = ".fls";

bool EndsWithFlsExtension(const std::string& path) {
    // A path shorter than ".fls" cannot end in it.
    if (path.size() < kFlsExtension.size())
        return false;
    // Only the path's characters are lowered, so "LIST.FLS" and "list.Fls" both match.
    return std::equal(kFlsExtension.begin(), kFlsExtension.end(), path.end() - kFlsExtension.size(),
                      [](char want, char c) { return std::tolower(static_cast<unsigned char>(c)) == want; });
}
}  // namespace

std::string PickFile(Host& host, FileDialogMode mode, const std::string& title) {
    const FileDialogResult result = host.PickFileDialog(mode, title);
    // A path never carries NUL bytes: keep what comes before the first one, drop any others.
    std::string path = result.path.substr(0, result.path.find('\0'));
    path = TrimBlanks(path);
    if (path.empty())
        return {};
    // With the FLS filter, "list" becomes "list.fls" and "a.FLS" stays as it is.
    if (result.filterIndex == kFlsFilterIndex && !EndsWithFlsExtension(path))
        path += kFlsExtension;
    return path;
}
