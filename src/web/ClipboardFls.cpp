/*
 * Builds the clipboard FLS text from pasted links and writes it into the working folder for a web
 * scan. ClipboardFlsText splits on LF, trims each line and formats every line left non-empty as a
 * row. PrepareClipboardScan sets FlsType and FlsPath in the state and writes the text atomically.
 */
#include "web/ClipboardFls.h"

#include "base/AtomicFile.h"
#include "base/LinkParts.h"
#include "base/PlainText.h"
#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "local/EngineSupport.h"

namespace {
std::string WithoutType1Prefix(std::string line) {
    if (SchemeOf(line) == LinkScheme::Http)
        line.erase(0, 7);
    if (SchemeOf(line) == LinkScheme::Https)
        line.erase(0, 8);
    return line;
}
}  // namespace

std::string ClipboardFlsText(const std::string& links, bool type1) {
    std::string fls = type1 ? std::string() : std::string("\"Type\",4\r\n");
    std::size_t start = 0;
    // A trailing LF adds no empty row, since start moves past the end and the loop stops.
    while (start < links.size()) {
        auto end = links.find('\n', start);
        if (end == std::string::npos)
            end = links.size();
        std::string_view raw(links.data() + start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        std::string line = TrimBlanks(raw);
        if (type1)
            line = WithoutType1Prefix(std::move(line));
        if (!line.empty())
            fls += FormatFields({line, "0", "0"}) + "\r\n";
    }
    return fls;
}

bool PrepareClipboardScan(AppState& state, const std::string& links, bool type1) {
    // FlsType is set even when the call then returns false.
    state.table.FlsType = type1 ? 1 : 4;
    if (state.WorkFolder.empty())
        return false;
    EnsureWorkFolder(state.WorkFolder);
    state.FlsPath = state.WorkFolder + kClipboardFileName;
    return WriteFileAtomically(state.FlsPath, ClipboardFlsText(links, type1));
}
