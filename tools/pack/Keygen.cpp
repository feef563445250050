// loader-pack keygen KEYFILE: a new ECDSA P-256 key pair. The private key
// goes to KEYFILE, for the publisher alone; the public key is printed as one
// base64 line, for the "publickey" key of the installed settings.
#include "tools/pack/Commands.h"

#include "tools/pack/Output.h"
#include "tools/pack/Signing.h"

#include <cstdio>

namespace {

struct Generated {
    Failure failure;
    CString keyFile;
    CString publicKey;
};

Generated Keygen(const KeygenArguments& arguments) {
    Generated generated;
    generated.keyFile = arguments.keyFile.c_str();
    CString error;
    if (!WriteNewKeyFile(generated.keyFile, generated.publicKey, error))
        generated.failure = {1, generated.keyFile + ": " + error};
    return generated;
}

} // namespace

int RunKeygen(const KeygenArguments& arguments) {
    const Generated generated = Keygen(arguments);
    if (generated.failure.code != 0)
        return PrintFailure("keygen", generated.failure);
    if (arguments.json) {
        Json json;
        json["keyFile"] = Utf8(generated.keyFile);
        json["publicKey"] = Utf8(generated.publicKey);
        PrintJson(json);
    } else {
        std::printf("%s\n", generated.publicKey.GetString());
    }
    return 0;
}
