/*
 * Maps an errno value to the lower-case phrase the program shows: its own wording for the common
 * file errors, strerror's text for the rest.
 */
#include "base/SystemErrorText.h"

#include <cerrno>
#include <cstring>

std::string SystemErrorText(int error) {
    switch (error) {
        case ENOENT:
            return "no such file or folder";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "it is a folder";
        case ENOTDIR:
            return "a part of the path is not a folder";
        case ENAMETOOLONG:
            return "the path is too long";
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "the disk quota is exceeded";
        case EFBIG:
            return "the file-size limit is reached";
        case EROFS:
            return "the file system is read-only";
        case EIO:
            return "input/output error (a failing disk?)";
        default:
            break;
    }
    // Only the first letter is lowered, so "Bad file descriptor" becomes "bad file descriptor"; an
    // empty text is returned unchanged.
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}
