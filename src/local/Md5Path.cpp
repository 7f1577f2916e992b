/*
 * Names the three MD5 paths, gives their lane counts, checks whether the processor runs them and
 * picks one. ChooseMd5Path turns an environment value into a path or a fault; Active caches the
 * first choice in a static atomic set once on first use, and SetActiveMd5Path replaces it only
 * with a path the processor runs.
 */
#include "local/Md5Path.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// Any value the switch does not return for falls through to "openssl", the same as OpenSsl itself.
const char* Md5PathName(Md5Path path) {
    switch (path) {
        case Md5Path::Avx2:
            return "avx2";
        case Md5Path::Avx512:
            return "avx512";
        case Md5Path::OpenSsl:
            break;
    }
    return "openssl";
}

int Md5PathLanes(Md5Path path) {
    switch (path) {
        case Md5Path::Avx2:
            return 8;
        case Md5Path::Avx512:
            return 16;
        case Md5Path::OpenSsl:
            break;
    }
    return 1;
}

bool Md5PathSupported(Md5Path path) {
#if defined(__x86_64__)
    // The compiler's probe also asks the operating system whether it saves the wide registers.
    switch (path) {
        case Md5Path::Avx2:
            return __builtin_cpu_supports("avx2");
        case Md5Path::Avx512:
            // All three features are required, the same set the AVX-512 kernels are built for.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl");
        case Md5Path::OpenSsl:
            break;
    }
#endif
    // On builds for other processors this is the only check, so only OpenSsl passes.
    return path == Md5Path::OpenSsl;
}

Md5Path BestMd5Path() {
    for (const Md5Path path : {Md5Path::Avx512, Md5Path::Avx2})
        if (Md5PathSupported(path))
            return path;
    return Md5Path::OpenSsl;
}

// The name must match exactly: "AVX2" is UnknownName, while "avx2" on a processor without it is
// NotSupported.
Result<Md5Path, Md5PathFault> ChooseMd5Path(const char* forced) {
    if (forced == nullptr || *forced == '\0')
        return BestMd5Path();
    for (const Md5Path path : {Md5Path::OpenSsl, Md5Path::Avx2, Md5Path::Avx512}) {
        if (std::strcmp(forced, Md5PathName(path)) != 0)
            continue;
        if (!Md5PathSupported(path))
            return MakeUnexpected(Md5PathFault{Md5PathRefusal::NotSupported, forced});
        return path;
    }
    return MakeUnexpected(Md5PathFault{Md5PathRefusal::UnknownName, forced});
}

namespace {
std::atomic<Md5Path>& Active() {
    static std::atomic<Md5Path> active = [] {
        // The environment is read only once, so later changes to DOVREX_MD5 have no effect; a
        // refused value falls back to OpenSsl.
        const Result<Md5Path, Md5PathFault> chosen = ChooseMd5Path(std::getenv("DOVREX_MD5"));
        return chosen ? *chosen : Md5Path::OpenSsl;
    }();
    return active;
}
}  // namespace

Md5Path ActiveMd5Path() {
    return Active().load(std::memory_order_relaxed);
}

void SetActiveMd5Path(Md5Path path) {
    if (Md5PathSupported(path))
        Active().store(path);
}
