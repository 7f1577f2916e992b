#include "fls/PickFile.h"

#include <algorithm>
#include <cctype>

#include "shell/TextHelpers.h"

namespace {
constexpr int kFlsFilterIndex = 1;

bool EndsInFlsExtension(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".fls";
}
}  // namespace

std::string PickFile(Host& host, FileDialogMode mode, const std::string& title) {
    const FileDialogResult result = host.PickFileDialog(mode, title);
    std::string path = result.path.substr(0, result.path.find('\0'));
    path = TrimBlanks(path);
    // A name of blanks only is no choice; do not turn it into ".fls".
    if (path.empty())
        return {};
    if (result.filterIndex == kFlsFilterIndex && !EndsInFlsExtension(path))
        path += ".fls";
    return path;
}
