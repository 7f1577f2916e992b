// Prints the DVXN of one file, measured the way a scan measures it: FileSize64 first, then
// ComputeDvxn offering the program's events their turns, as the window does.
//   dvxn_file [--threads N] FILE        (default: one digest thread per processor)
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "local/Digest.h"
#include "local/DigestPool.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int threads = CoreCount();
    if (argc == 4 && std::string(argv[1]) == "--threads") {
        threads = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvxn_file [--threads N] FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::unique_ptr<DigestPool> pool = MakeDigestPool(threads);
    const std::string dvxn =
        ComputeDvxn(path, std::to_string(FileSize64(path)), nullptr, RunContext{nullptr, pool.get()});
    ReleaseDigestProvider();
    if (dvxn.empty()) {
        std::fprintf(stderr, "dvxn_file: no DVXN for %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", dvxn.c_str());
    return 0;
}
