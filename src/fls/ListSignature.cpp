/*
 * Signs a list and checks its signature with Ed25519 keys held in PEM files. The content covered
 * is the list's bytes, followed by the SHA-256 of its journal's attributes baseline when a journal
 * exists. SignList signs that content and writes the signature as one base64 line to NAME.fls.sig
 * through an atomic writer. VerifyList reads that line back, decodes it to 64 bytes and checks it
 * over content rebuilt the same way. MakeSigningKeys makes a key pair and writes each half to a
 * new file that must not already exist, and every failure comes back as a SignatureFault with a
 * code and a cause.
 */
#include "fls/ListSignature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "base/AtomicFile.h"
#include "base/SystemErrorText.h"
#include "fls/ListJournal.h"

namespace {
// These deleters let unique_ptr free each OpenSSL object on every return path.
struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;

SignatureResult Fault(SignatureCode code, std::string cause) {
    return MakeUnexpected(SignatureFault{code, std::move(cause)});
}

bool ReadWhole(const std::string& path, std::string& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = SystemErrorText(errno);
        return false;
    }
    std::ostringstream all;
    // Streaming rdbuf copies the whole file; bad() catches an input error part way through, while
    // an empty file gives empty bytes and success.
    all << in.rdbuf();
    if (in.bad()) {
        why = "read error";
        return false;
    }
    bytes = std::move(all).str();
    return true;
}

// What a signature covers: the list's bytes, then the SHA-256 of its journal's stored attributes
// (ListJournal::AttributesBaseline), so that neither can be rewritten alone. A list without a
// journal adds nothing: one signed before it had one still verifies.
bool SignedContent(const std::string& flsPath, std::string& content, std::string& why) {
    if (!ReadWhole(flsPath, content, why))
        return false;
    const std::string journalPath = ListJournal::PathFor(flsPath);
    auto journal = ListJournal::Open(journalPath, JournalAccess::Read);
    // Without a journal the content is the list's bytes alone, so nothing is appended.
    if (!journal && journal.Error().code == JournalErrorCode::Missing)
        return true;
    if (!journal) {
        why = JournalErrorText(journalPath, journal.Error());
        return false;
    }
    const auto baseline = (*journal)->AttributesBaseline();
    if (!baseline) {
        why = JournalErrorText(journalPath, baseline.Error());
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The digest of the baseline, 32 bytes for SHA-256, is appended after the list's bytes; the
    // baseline is the same for the same journal, so signing and verifying build the same content.
    if (EVP_Digest(baseline->data(), baseline->size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        why = "the journal's baseline cannot be digested";
        return false;
    }
    content.append(reinterpret_cast<const char*>(digest), size);
    return true;
}

// An Ed25519 key from a PEM file: the private one or the public one.
Key ReadKey(const std::string& path, bool privateKey, std::string& why) {
    std::string pem;
    if (!ReadWhole(path, pem, why)) {
        why = path + ": " + why;
        return nullptr;
    }
    // The BIO reads the PEM straight from pem's memory, and pem is declared first, so it outlives
    // the BIO.
    const std::unique_ptr<BIO, FreeBio> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Key key(privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                       : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A readable key of another type is refused the same way as no key at all.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        why = path + ": no Ed25519 " + (privateKey ? "private" : "public") + " key in PEM form";
        return nullptr;
    }
    return key;
}

std::string Base64(const unsigned char* bytes, std::size_t size) {
    // Each 3 bytes become 4 characters, rounded up: a 64-byte signature gives 4 * 22 = 88
    // characters, the last two of them "=" padding.
    std::string text(4 * ((size + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
    return text;
}

// Empty when text is no base64 of a 64-byte signature.
std::string SignatureBytes(std::string text) {
    // The newline SignList writes, and any CR, is stripped before the length is checked.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // 88 characters ending in "==" is exactly what base64 of 64 bytes looks like, so anything else
    // is refused at once.
    if (text.size() != 88 || !text.ends_with("=="))
        return {};
    // EVP_DecodeBlock counts the padding as data: 88 characters decode to 66 bytes, and the 2 from
    // the padding are cut off below.
    std::string bytes(66, '\0');
    if (EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size())) != 66)
        return {};
    bytes.resize(64);
    return bytes;
}

// Writes a PEM made by write into path, created new with mode; false with why when it cannot.
template <typename Write>
bool WriteNewPem(const std::string& path, mode_t mode, Write write, std::string& why) {
    // O_EXCL makes the open fail when the file exists, so no key is ever overwritten, and the mode
    // is applied as the file is created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        why = path + ": " +
              (errno == EEXIST ? std::string("exists; a key is never overwritten") : SystemErrorText(errno));
        return false;
    }
    const std::unique_ptr<BIO, FreeBio> bio(BIO_new(BIO_s_mem()));
    // The PEM writer returns 1 on success; the text is built in a memory BIO and then written with
    // one write call, so a short write counts as a failure.
    bool written = bio && write(bio.get()) == 1;
    char* data = nullptr;
    const long size = written ? BIO_get_mem_data(bio.get(), &data) : 0;
    written = written && size > 0 && ::write(fd, data, static_cast<std::size_t>(size)) == size;
    if (!written)
        why = path + ": " + SystemErrorText(errno);
    // A close error is reported only when nothing failed before it, so the first cause is kept.
    if (::close(fd) != 0 && written) {
        why = path + ": " + SystemErrorText(errno);
        written = false;
    }
    if (!written)
        ::unlink(path.c_str());
    return written;
}
}  // namespace

std::string SignaturePath(const std::string& flsPath) {
    return flsPath + ".sig";
}

SigningKeyFiles SigningKeysIn(const std::string& folder) {
    // A trailing slash is added unless one is there: "/keys" gives "/keys/dovrex-sign.key" and
    // "/keys/dovrex-sign.pub".
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    return {base + "dovrex-sign.key", base + "dovrex-sign.pub"};
}

SignatureResult MakeSigningKeys(const std::string& folder) {
    EVP_PKEY* made = nullptr;
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return Fault(SignatureCode::Failed, "Ed25519 keys cannot be made");
    // From here the key is owned and freed on every return.
    const Key key(made);
    const SigningKeyFiles files = SigningKeysIn(folder);
    std::string why;
    if (!WriteNewPem(
            files.privateKey, 0600,
            [&](BIO* bio) {
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            },
            why))
        return Fault(SignatureCode::NotWritten, why);
    if (!WriteNewPem(
            files.publicKey, 0644, [&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key.get()); }, why)) {
        ::unlink(files.privateKey.c_str());
        return Fault(SignatureCode::NotWritten, why);
    }
    return {};
}

SignatureResult SignList(const std::string& privateKeyPath, const std::string& flsPath) {
    std::string why;
    const Key key = ReadKey(privateKeyPath, true, why);
    if (!key)
        return Fault(SignatureCode::BadKey, why);
    std::string content;
    if (!SignedContent(flsPath, content, why))
        return Fault(SignatureCode::Unreadable, why);
    const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // Ed25519 signs the whole message in one pass, so no digest is named; its signatures are 64
    // bytes, and any other size is treated as a failure.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(content.data()), content.size()) != 1 ||
        size != sizeof signature)
        return Fault(SignatureCode::Failed, "the list cannot be signed");
    AtomicFileWriter writer(SignaturePath(flsPath));
    // The signature is written as one base64 line ending in "\n", which SignatureBytes strips
    // again.
    if (!writer.Open() || !writer.Write(Base64(signature, size) + "\n") || !writer.Commit())
        return Fault(SignatureCode::NotWritten, SignaturePath(flsPath) + ": " + writer.Problem());
    return {};
}

SignatureResult VerifyList(const std::string& publicKeyPath, const std::string& flsPath) {
    std::string why;
    const Key key = ReadKey(publicKeyPath, false, why);
    if (!key)
        return Fault(SignatureCode::BadKey, why);
    std::string text;
    if (!ReadWhole(SignaturePath(flsPath), text, why))
        return Fault(SignatureCode::NoSignature, SignaturePath(flsPath) + ": " + why);
    const std::string signature = SignatureBytes(text);
    // A signature file that can be read but holds no well-formed signature counts as a mismatch;
    // NoSignature is kept for a file that cannot be read.
    if (signature.empty())
        return Fault(SignatureCode::Mismatch, SignaturePath(flsPath) + " holds no signature");
    std::string content;
    // The content is rebuilt from the list and journal as they are now, so a change to either
    // since signing makes verification fail.
    if (!SignedContent(flsPath, content, why))
        return Fault(SignatureCode::Unreadable, why);
    const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Fault(SignatureCode::Failed, "the signature cannot be checked");
    if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(content.data()),
                         content.size()) != 1)
        return Fault(SignatureCode::Mismatch, {});
    return {};
}
