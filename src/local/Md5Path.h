#pragma once

#include <string>

#include "base/Result.h"

// How the digests hash many messages at once: 16 lanes of AVX-512, 8 of AVX2, or OpenSSL's MD5
// one message after another. The processor tells which it can run; DOVREX_MD5 forces one.
enum class Md5Path { OpenSsl, Avx2, Avx512 };

// "openssl", "avx2", "avx512": the names DOVREX_MD5 takes.
const char* Md5PathName(Md5Path path);
// Messages hashed in one pass: 1, 8 or 16.
int Md5PathLanes(Md5Path path);
// Whether this processor (and its operating system) runs the path; OpenSSL always.
bool Md5PathSupported(Md5Path path);
// The widest path this processor runs.
Md5Path BestMd5Path();

enum class Md5PathRefusal { UnknownName, NotSupported };
struct Md5PathFault {
    Md5PathRefusal code;
    std::string asked;  // the value that was given
};

// The path for DOVREX_MD5's value: the best one when unset or empty; the named one when the
// processor runs it.
Result<Md5Path, Md5PathFault> ChooseMd5Path(const char* forced);

// The path this process hashes with, chosen once from DOVREX_MD5. A refused value (the command
// line refuses it before any work) leaves OpenSSL, which runs everywhere.
Md5Path ActiveMd5Path();
// Tests run every path in one process: set it while no digest runs (a path the processor lacks
// is not set).
void SetActiveMd5Path(Md5Path path);
