#pragma once

#include <string>

#include "base/Result.h"

// Signatures that keep a list from being rewritten quietly: an Ed25519 signature (OpenSSL EVP)
// over the list's bytes and its journal's stored attributes, in NAME.fls.sig beside it, made with
// a private key that may live off the host and checked with its public key before a check
// trusts the list.

enum class SignatureCode {
    Mismatch,     // the signature is not the list's: the list (or the signature) was changed
    NoSignature,  // NAME.fls.sig cannot be read (cause)
    BadKey,       // the key file cannot be read or holds no Ed25519 key of the kind needed (cause)
    Unreadable,   // the list cannot be read (cause)
    NotWritten,   // a file could not be written (cause)
    Failed,       // the signature could not be made (cause)
};

struct SignatureFault {
    SignatureCode code = SignatureCode::Failed;
    std::string cause;
};

using SignatureResult = Result<void, SignatureFault>;

// NAME.fls.sig for NAME.fls.
std::string SignaturePath(const std::string& flsPath);

// The key pair's files in folder: "dovrex-sign.key" (private, mode 0600) and "dovrex-sign.pub".
struct SigningKeyFiles {
    std::string privateKey;
    std::string publicKey;
};
SigningKeyFiles SigningKeysIn(const std::string& folder);

// Makes a new Ed25519 pair into folder's two files; an existing file is never overwritten.
SignatureResult MakeSigningKeys(const std::string& folder);

// Signs the list with the private key (PEM) and writes the signature beside it, replacing the
// last one whole.
SignatureResult SignList(const std::string& privateKeyPath, const std::string& flsPath);

// Whether the list's signature was made by the public key's pair over the list as it is now.
SignatureResult VerifyList(const std::string& publicKeyPath, const std::string& flsPath);
