// dovrex-cli-options: what the build makes of the option table.
//   dovrex-cli-options completion TEMPLATE OUTPUT   writes the bash completion
//   dovrex-cli-options check-manual PAGE            names each drift of the manual page; status 1
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/CompletionScript.h"
#include "cli/ManualOptions.h"

namespace {
bool ReadText(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    std::string text;
    if (mode == "completion" && argc == 4) {
        if (!ReadText(argv[2], text)) {
            std::fprintf(stderr, "dovrex-cli-options: cannot read %s\n", argv[2]);
            return 2;
        }
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << CompletionScript(text);
        out.close();
        if (!out) {
            std::fprintf(stderr, "dovrex-cli-options: cannot write %s\n", argv[3]);
            return 2;
        }
        return 0;
    }
    if (mode == "check-manual" && argc == 3) {
        if (!ReadText(argv[2], text)) {
            std::fprintf(stderr, "dovrex-cli-options: cannot read %s\n", argv[2]);
            return 2;
        }
        const std::vector<std::string> drift = ManualOptionDrift(text);
        for (const std::string& line : drift)
            std::fprintf(stderr, "%s: %s\n", argv[2], line.c_str());
        return drift.empty() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: dovrex-cli-options completion TEMPLATE OUTPUT | check-manual PAGE\n");
    return 2;
}
