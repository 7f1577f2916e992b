#pragma once

#include <vector>

#include "local/Md5Path.h"

// The MD5 paths this processor runs, OpenSSL first.
inline std::vector<Md5Path> SupportedMd5Paths() {
    std::vector<Md5Path> paths;
    for (const Md5Path path : {Md5Path::OpenSsl, Md5Path::Avx2, Md5Path::Avx512})
        if (Md5PathSupported(path))
            paths.push_back(path);
    return paths;
}

// The digests hash on this path for its life, then on the one before.
class UsingMd5Path {
public:
    explicit UsingMd5Path(Md5Path path) : m_before(ActiveMd5Path()) { SetActiveMd5Path(path); }
    ~UsingMd5Path() { SetActiveMd5Path(m_before); }
    UsingMd5Path(const UsingMd5Path&) = delete;
    UsingMd5Path& operator=(const UsingMd5Path&) = delete;

private:
    Md5Path m_before;
};
