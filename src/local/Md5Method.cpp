/*
 * Wraps OpenSSL's MD5 method in a counted reference: each non-empty Md5Method holds one reference,
 * copies take another and the destructor drops its own. One process-wide pointer is fetched on
 * first call to Shared, and each method handed out gets its own reference, so ReleaseShared leaves
 * them working. Hashing reuses one context per thread, and the hex helpers are built on
 * DigestParts.
 */
#include "local/Md5Method.h"

#include <openssl/evp.h>

#include <algorithm>

namespace {
// The process's own reference, touched only on the window's thread.
EVP_MD* g_md5 = nullptr;
}  // namespace

Md5Method::~Md5Method() {
    EVP_MD_free(m_method);
}

Md5Method::Md5Method(const Md5Method& other) : m_method(other.m_method) {
    if (m_method != nullptr)
        EVP_MD_up_ref(m_method);
}

// The new reference is taken before the old one is dropped, so assigning a method that shares the
// same pointer never frees its last reference in between.
Md5Method& Md5Method::operator=(const Md5Method& other) {
    if (this != &other) {
        if (other.m_method != nullptr)
            EVP_MD_up_ref(other.m_method);
        EVP_MD_free(m_method);
        m_method = other.m_method;
    }
    return *this;
}

// The global keeps its own reference and the returned method takes one more; if that up_ref fails,
// the method comes back empty and its destructor frees nothing.
Md5Method Md5Method::Shared() {
    if (g_md5 == nullptr)
        g_md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    Md5Method method;
    if (g_md5 != nullptr && EVP_MD_up_ref(g_md5) == 1)
        method.m_method = g_md5;
    return method;
}

bool Md5Method::Acquired() {
    return g_md5 != nullptr;
}

void Md5Method::ReleaseShared() {
    EVP_MD_free(g_md5);
    // Cleared so that the next Shared fetches the method again.
    g_md5 = nullptr;
}

namespace {
// One hashing context per thread, kept for its next hash: a fresh context for every small file
// cost more than the hash of its bytes.
class ThreadContext {
public:
    ~ThreadContext() { EVP_MD_CTX_free(m_context); }
    EVP_MD_CTX* Get() {
        if (m_context == nullptr)
            m_context = EVP_MD_CTX_new();
        return m_context;
    }

private:
    EVP_MD_CTX* m_context = nullptr;
};
}  // namespace

// High nibble first, so a byte 0xA5 becomes 'a' then '5'; writes exactly 32 characters and no
// terminator.
void Md5LowerHex(const unsigned char* value, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < Md5Method::kHexLength / 2; ++i) {
        out[2 * i] = kHex[value[i] >> 4];
        out[2 * i + 1] = kHex[value[i] & 0x0F];
    }
}

bool Md5Method::DigestParts(const Md5Part* parts, std::size_t count, unsigned char* out) const {
    if (m_method == nullptr)
        return false;
    thread_local ThreadContext context;
    EVP_MD_CTX* ctx = context.Get();
    // Init_ex2 resets the reused context each time, so a hash that failed halfway leaves no state
    // for the next one.
    if (ctx == nullptr || EVP_DigestInit_ex2(ctx, m_method, nullptr) != 1)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (EVP_DigestUpdate(ctx, parts[i].data, parts[i].size) != 1)
            return false;
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int valueLength = 0;
    // Anything but a 16-byte digest is refused, so out never gets a partial value.
    if (EVP_DigestFinal_ex(ctx, value, &valueLength) != 1 || valueLength != kHexLength / 2)
        return false;
    std::copy(value, value + valueLength, out);
    return true;
}

bool Md5Method::LowerHexInto(const void* data, std::size_t length, char* out) const {
    const Md5Part part{data, length};
    unsigned char value[kHexLength / 2];
    if (!DigestParts(&part, 1, value))
        return false;
    Md5LowerHex(value, out);
    return true;
}

std::string Md5Method::LowerHex(const void* data, std::size_t length) const {
    char text[kHexLength];
    // A made hash always has 32 characters, so an empty string tells the caller the hash failed.
    if (!LowerHexInto(data, length, text))
        return {};
    return std::string(text, kHexLength);
}
