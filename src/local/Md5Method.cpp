#include "local/Md5Method.h"

#include <openssl/evp.h>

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

Md5Method& Md5Method::operator=(const Md5Method& other) {
    if (this != &other) {
        if (other.m_method != nullptr)
            EVP_MD_up_ref(other.m_method);
        EVP_MD_free(m_method);
        m_method = other.m_method;
    }
    return *this;
}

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
    g_md5 = nullptr;
}

std::string Md5Method::LowerHex(const void* data, std::size_t length) const {
    if (m_method == nullptr)
        return {};
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int valueLength = 0;
    if (EVP_Digest(data, length, value, &valueLength, m_method, nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * valueLength);
    for (unsigned int i = 0; i < valueLength; ++i) {
        text.push_back(kHex[value[i] >> 4]);
        text.push_back(kHex[value[i] & 0x0F]);
    }
    return text;
}
