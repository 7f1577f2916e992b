#pragma once

#include <optional>
#include <string>

#include "cli/CommandArgs.h"
#include "fls/ListSignature.h"

// The public key a list's signature is checked with: --verify-key PUBLIC.pem, else the
// environment's DOVREX_VERIFY_KEY (how a timer's unit names it); empty when neither.
std::string VerifyKeyOf(const CommandArgs& args);

// Checks the list's signature with the key before anything reads the list: nothing when it
// matches or no key is given; otherwise the cause on standard error after name, and status 2.
std::optional<int> RefuseUnverifiedList(const std::string& name, const std::string& publicKey,
                                        const std::string& fls);

// Signs the list with the private key: 0, or the cause on standard error after name and 2.
int SignListFor(const std::string& name, const std::string& privateKey, const std::string& fls);

// The words for a failed signature step about the list fls (as printed).
std::string SignatureFaultText(const SignatureFault& fault, const std::string& fls);
