#pragma once

#include <string>

// Where a file is for the *at() system calls: a folder descriptor and the name in it, or the
// whole path against the current folder.
struct FolderAndName {
    int folder;
    const char* name;
};

// Keeps, for the calling thread, a descriptor of the folder of the last file it looked at, so
// that the next files of that folder are looked up by name alone instead of walking the whole
// path again for each look (the rows of a list come a folder at a time). A thread uses it only
// while a Scope lives on it: the digest pool's workers for each job, and a thread that measures
// rows itself for the measuring. No folder stays held open (and its file system busy) after it.
class FolderHandleCache {
public:
    // Switches the cache on for the thread that makes it until it goes, and then lets the folder
    // go; scopes may nest.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // path relative to the held folder when the cache is on and can hold it; path itself otherwise.
    // The result refers to path: it is valid while path is.
    static FolderAndName Resolve(const std::string& path);
};
