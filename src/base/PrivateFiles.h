#pragma once

#include <sys/types.h>
#include <optional>

// Run as root, Dovrex watches a system's files and its lists and logs are that system's
// baseline: the files it creates are mode 0600 and the folders it creates 0700, whatever the
// umask, so no other user reads them or learns what is watched. Run as a user, the umask decides
// as for any file of theirs.
bool KeepsFilesPrivate();

// The mode a new file gets: 0600, or 0666 less the umask.
mode_t NewFileMode();
// The mode a new folder gets: 0700, or 0777 less the umask.
mode_t NewFolderMode();

// Tests decide in place of the process's user (nullopt: the user decides again); no test runs
// as root to see what root gets.
void KeepFilesPrivateForTesting(std::optional<bool> keep);
