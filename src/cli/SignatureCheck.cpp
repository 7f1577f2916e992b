#include "cli/SignatureCheck.h"

#include <cstdlib>

#include "cli/EscapedPath.h"

std::string VerifyKeyOf(const CommandArgs& args) {
    if (args.Has("--verify-key"))
        return AbsolutePath(args.Value("--verify-key"));
    const char* key = std::getenv("DOVREX_VERIFY_KEY");
    return key != nullptr && *key != '\0' ? AbsolutePath(key) : std::string();
}

std::string SignatureFaultText(const SignatureFault& fault, const std::string& fls) {
    switch (fault.code) {
        case SignatureCode::Mismatch:
            return fls + ": the list does not match its signature" +
                   (fault.cause.empty() ? std::string() : " (" + PrintablePath(fault.cause) + ")");
        case SignatureCode::NoSignature:
            return fls + ": the list has no signature to check: " + PrintablePath(fault.cause);
        case SignatureCode::BadKey:
        case SignatureCode::Unreadable:
        case SignatureCode::NotWritten:
        case SignatureCode::Failed:
            break;
    }
    return PrintablePath(fault.cause);
}

std::optional<int> RefuseUnverifiedList(const std::string& name, const std::string& publicKey,
                                        const std::string& fls) {
    if (publicKey.empty())
        return std::nullopt;
    const SignatureResult verified = VerifyList(publicKey, fls);
    if (verified)
        return std::nullopt;
    return CommandFailure(name, SignatureFaultText(verified.Error(), PrintablePath(fls)));
}

int SignListFor(const std::string& name, const std::string& privateKey, const std::string& fls) {
    const SignatureResult signedList = SignList(privateKey, fls);
    if (!signedList)
        return CommandFailure(name, SignatureFaultText(signedList.Error(), PrintablePath(fls)));
    return 0;
}
