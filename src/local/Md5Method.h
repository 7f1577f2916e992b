#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <string>

// One piece of a message made of several.
struct Md5Part {
    const void* data;
    std::size_t size;
};

// The 16 bytes of an MD5 value as 32 lowercase hex characters into out.
void Md5LowerHex(const unsigned char* value, char* out);

// The MD5 method the digests hash with. The process keeps one, fetched on first need and
// released when the window closes; a digest running on the worker threads holds its own
// counted reference, so a release in the middle of it never pulls the method from under it.
class Md5Method {
public:
    Md5Method() = default;
    ~Md5Method();
    Md5Method(const Md5Method& other);
    Md5Method& operator=(const Md5Method& other);

    // A reference to the process's method, fetched now when it is not yet; empty when it cannot be.
    static Md5Method Shared();
    static bool Acquired();
    static void ReleaseShared();

    explicit operator bool() const { return m_method != nullptr; }
    // The MD5 of the bytes as 32 lowercase hex characters, empty when the hash cannot be made.
    // Safe on any thread; lets no events run.
    std::string LowerHex(const void* data, std::size_t length) const;
    // The same into out, which takes kHexLength characters; false when the hash cannot be made.
    bool LowerHexInto(const void* data, std::size_t length, char* out) const;
    // The MD5 of the parts one after the other, as one message, into out (16 bytes); false when
    // the hash cannot be made.
    bool DigestParts(const Md5Part* parts, std::size_t count, unsigned char* out) const;

    static constexpr std::size_t kHexLength = 32;

private:
    EVP_MD* m_method = nullptr;
};
