/*
 * Turns the errno a failed stat or open left into a FileFaultCode, keeping the errno beside it,
 * and makes a fault into the words the command line shows. A stat and an open read the same errno
 * differently, because they need different rights.
 */
#include "local/FileFault.h"

#include <cerrno>

#include "base/SystemErrorText.h"

FileFault StatFault(int error) {
    switch (error) {
        // ENOTDIR arises when a name along the path is not a folder, so the file cannot be there
        // either.
        case ENOENT:
        case ENOTDIR:
            return {FileFaultCode::Missing, error};
        case EACCES:
            // stat needs no right on the file itself, only the search right on its folders.
            return {FileFaultCode::UnreadableFolder, error};
        // The errno is kept so that FileFaultText can name the system's own cause.
        default:
            return {FileFaultCode::SystemError, error};
    }
}

FileFault OpenFault(int error) {
    switch (error) {
        case EACCES:
        // EPERM and EACCES both mean the file itself was refused for reading.
        case EPERM:
            return {FileFaultCode::PermissionDenied, error};
        case ENOENT:
        case ENOTDIR:
            return {FileFaultCode::Missing, error};
        default:
            return {FileFaultCode::SystemError, error};
    }
}

std::string FileFaultText(const FileFault& fault) {
    switch (fault.code) {
        case FileFaultCode::None:
            return {};
        case FileFaultCode::Missing:
            return "no such file";
        case FileFaultCode::UnreadableFolder:
            return "a folder on its path cannot be read (permission denied)";
        case FileFaultCode::PermissionDenied:
            return "permission denied";
        case FileFaultCode::NotRegular:
            return "not a regular file";
        case FileFaultCode::ReadFailed:
            // A systemError of 0 means no errno was recorded, and the text then goes without
            // parentheses.
            return fault.systemError != 0 ? "read error (" + SystemErrorText(fault.systemError) + ")"
                                          : std::string("read error");
        case FileFaultCode::SizeNotANumber:
            return "no size to read by";
        case FileFaultCode::NoProvider:
            return "no MD5 method";
        case FileFaultCode::Stopped:
            return "stopped";
        case FileFaultCode::SystemError:
            return SystemErrorText(fault.systemError);
        case FileFaultCode::NulInName:
            return "name holds a NUL byte";
    }
    // Reached only for a code value outside the enumerators listed.
    return {};
}
