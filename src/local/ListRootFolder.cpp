/*
 * Derives the folder a local list was made from out of the root its settings keep, then checks it
 * on disk: ListRootFolder decides from the settings, type and base folder alone, and
 * LookUpListRootFolder reads the list's settings and asks the file system.
 */
#include "local/ListRootFolder.h"

#include <filesystem>
#include <system_error>

#include "fls/ListSettingsRows.h"

std::optional<std::string> ListRootFolder(const ListSettings& settings, int flsType,
                                          const std::string& baseFolder) {
    if (!settings.HasRoot() || (flsType != 2 && flsType != 3))
        return std::nullopt;
    const std::string root = settings.Root();
    if (flsType == 2 && !root.starts_with('/'))
        return std::nullopt;
    if (flsType == 3 && baseFolder.empty())
        return std::nullopt;
    // Rows are the root followed directly by the path below the folder: a root that ends
    // inside a name is no folder.
    if (!root.empty() && !root.ends_with('/'))
        return std::nullopt;
    if (flsType == 2)
        return root;
    std::string folder = baseFolder;
    if (!folder.ends_with('/'))
        folder += '/';
    // A slash is added only when missing: base "/home/u" with root "pics/" gives "/home/u/pics/",
    // and an empty root gives the base folder itself.
    return folder + root;
}

RootFolderLookup LookUpListRootFolder(const std::string& flsPath, int flsType,
                                      const std::string& baseFolder) {
    const std::optional<std::string> root = ListRootFolder(ReadListSettings(flsPath), flsType, baseFolder);
    if (!root)
        return {};
    std::error_code ec;
    // With an error code, a path that cannot be checked counts as no folder instead of throwing.
    const bool folder = std::filesystem::is_directory(std::filesystem::path(*root), ec);
    return {folder ? RootFolderState::Found : RootFolderState::NotAFolder, *root};
}
