// libFuzzer target: exclusion rules from a list someone else wrote. Input: the patterns, one a
// line, up to the first NUL, then the paths to ask about, one a line. Every rule is compiled and
// every path asked about, so a pattern that makes a match slow shows up as a timeout. Beside the
// sanitizers' checks, each short ASCII pattern must match each short path as fnmatch(3) does
// (both ways: with "/" special and without); any breach aborts.
#include <fnmatch.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/Glob.h"
#include "local/ExcludeRules.h"

namespace {
void Check(bool condition) {
    if (!condition)
        std::abort();
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// fnmatch backtracks, so it only judges short text; beyond ASCII it reads by the locale, and
// a class or a collating symbol as the end of a range ("[a-[:x:]", "[a-[=x=]", "[a-[.x.]") it
// reads two ways (see Glob.cpp).
bool Comparable(const std::string& text) {
    if (text.size() > 12 || text.find("-[:") != std::string::npos || text.find("-[=") != std::string::npos ||
        text.find("-[.") != std::string::npos)
        return false;
    // A class, equivalence class or collating symbol left open ("[[:alpha[") is read by glibc in
    // ways that depend on what follows it; the matcher refuses such rules when a list is read.
    for (const char* open : {"[:", "[=", "[."}) {
        const char close[3] = {open[1], ']', '\0'};
        const std::size_t at = text.find(open);
        if (at != std::string::npos && text.find(close, at + 2) == std::string::npos)
            return false;
    }
    // A class of a name glibc does not know ("[[:ala:]") makes fnmatch fail the whole pattern at
    // once; the matcher reads it as characters, and a list refuses such a rule when it is read.
    static constexpr std::string_view kClasses[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                                    "lower", "print", "punct", "space", "upper", "xdigit"};
    for (std::size_t at = text.find("[:"); at != std::string::npos; at = text.find("[:", at + 1)) {
        const std::size_t close = text.find(":]", at + 2);
        const std::string_view name = std::string_view(text).substr(at + 2, close - at - 2);
        if (std::find(std::begin(kClasses), std::end(kClasses), name) == std::end(kClasses))
            return false;
    }
    for (const char c : text) {
        if (c == '\0' || static_cast<unsigned char>(c) >= 128)
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::vector<std::string> patterns = Lines(input.substr(0, nul));
    const std::vector<std::string> paths =
        nul == std::string_view::npos ? std::vector<std::string>{} : Lines(input.substr(nul + 1));
    const ExcludeRules rules(patterns);
    // Each short pattern compiled once, both ways, beside the text fnmatch gets.
    struct Compiled {
        const std::string& pattern;
        Glob plain;
        Glob pathName;
    };
    std::vector<Compiled> compiled;
    for (const std::string& pattern : patterns) {
        if (Comparable(pattern))
            compiled.push_back({pattern, Glob(pattern, false), Glob(pattern, true)});
    }
    for (const std::string& path : paths) {
        if (path.find('\0') != std::string::npos)
            continue;
        rules.ExcludesFile(path);
        rules.Excludes(path, true);
        if (!Comparable(path))
            continue;
        for (const Compiled& c : compiled) {
            Check(c.plain.Matches(path) == (fnmatch(c.pattern.c_str(), path.c_str(), 0) == 0));
            Check(c.pathName.Matches(path) == (fnmatch(c.pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0));
        }
    }
    return 0;
}
