/*
 * Shows the host's folder dialog and returns the chosen folder with a trailing slash, or the
 * current one when nothing was chosen.
 */
#include "local/PickFolder.h"

#include "base/PlainText.h"

std::string PickFolder(Host& host, const std::string& title, const std::string& current) {
    std::string folder = host.PickFolderDialog(title);
    // Keeps only the text before the first NUL, so "/a\0rest" becomes "/a".
    folder = folder.substr(0, folder.find('\0'));
    if (folder.empty())
        return current;
    return WithTrailingSlash(folder);
}
