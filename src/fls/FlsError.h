#pragma once

#include <string>

// Why an FLS could not be read or written. Callers decide by the code; the cause is for the user.
enum class FlsErrorCode {
    CannotRead,         // the file cannot be opened or read
    NotAnFls,           // empty, or a line breaks the syntax
    WrongType,          // an FLS of another type than expected
    InvalidTable,       // the table to write holds no valid FLS type
    CannotWrite,        // the file cannot be written
    NotChosen,          // no file was chosen, or the checked file may not be read again
    JournalNotWritten,  // the list's journal cannot be kept in step: the list is left as it was
};

struct FlsError {
    FlsErrorCode code = FlsErrorCode::CannotRead;
    // In the user's words: "permission denied", "not an FLS file: line 3 has 4 fields, type 2
    // rows have 5", "the disk is full". Empty for NotChosen.
    std::string cause;
};
