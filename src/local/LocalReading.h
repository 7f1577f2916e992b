#pragma once

#include <string>
#include <utility>

#include "fls/FlsRowRules.h"
#include "local/FileFault.h"

// A local row's fresh outcome: its size and DVXN; its size alone (a quick check does not read
// the content); or a fault that kept the file from being measured. The FLS's marker texts are
// made from it only where a cell is written.
struct LocalReading {
    enum class Kind { Measured, Unchecked, Failed };

    Kind kind = Kind::Failed;
    std::string size;
    std::string dvxn;
    FileFault fault;

    static LocalReading Measured(std::string size, std::string dvxn) {
        return {Kind::Measured, std::move(size), std::move(dvxn), {}};
    }
    static LocalReading Unchecked(std::string size) { return {Kind::Unchecked, std::move(size), {}, {}}; }
    static LocalReading Failed(FileFault fault) { return {Kind::Failed, {}, {}, fault}; }

    bool IsFailed() const { return kind == Kind::Failed; }
    // The size and DVXN cells: "ERROR" in both for a fault, "UNCHECKED" for a digest not read.
    std::string SizeCell() const { return IsFailed() ? kErrorMarker : size; }
    std::string DvxnCell() const {
        switch (kind) {
            case Kind::Measured:
                return dvxn;
            case Kind::Unchecked:
                return kUncheckedMarker;
            case Kind::Failed:
                break;
        }
        return kErrorMarker;
    }
};
