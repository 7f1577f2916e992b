// Prints the DVXN of one file, measured the way a scan measures it: FileSize64 first, then
// ComputeDvxn with the event pump live, as in the window.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "local/Digest.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvxn_file FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string dvxn = ComputeDvxn(path, std::to_string(FileSize64(path)));
    ReleaseDigestProvider();
    if (dvxn.empty()) {
        std::fprintf(stderr, "dvxn_file: no DVXN for %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", dvxn.c_str());
    return 0;
}
