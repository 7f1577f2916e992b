#pragma once

#include <string>

// Why a file has no size or no DVXN. The FLS and the log keep the one marker "ERROR" for every
// cause; the command line names the cause, made into words by FileFaultText.
enum class FileFaultCode {
    None,
    Missing,           // no such file (or a link whose target is gone)
    UnreadableFolder,  // a folder on the path cannot be searched
    PermissionDenied,  // the file itself cannot be opened for reading
    NotRegular,        // a folder, a device, a FIFO or a socket
    ReadFailed,        // a read failed part way
    SizeNotANumber,    // the size to read by is no decimal number
    NoProvider,        // the MD5 method cannot be had
    Stopped,           // the digest was stopped before its end
    SystemError,       // any other refusal of the system
    NulInName,         // the row's name holds a NUL byte, which no file name can: never measured
};

struct FileFault {
    FileFaultCode code = FileFaultCode::None;
    int systemError = 0;  // errno of the call that failed, where there is one

    bool operator==(const FileFault&) const = default;
};

// The fault of a failed stat or open of the file (the errno it left).
FileFault StatFault(int error);
FileFault OpenFault(int error);

// "no such file", "permission denied", "read error (input/output error)" and the like.
std::string FileFaultText(const FileFault& fault);
