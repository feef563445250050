// loader-pack keygen KEYFILE: a new ECDSA P-256 key pair. The private key
// goes to KEYFILE, for the publisher alone; the public key is printed as one
// base64 line, for the "publickey" key of the installed settings.
#include "tools/pack/Commands.h"

#include "tools/pack/Signing.h"

#include <cstdio>

const char kKeygenUsage[] =
    "usage: loader-pack keygen KEYFILE\n"
    "Makes an ECDSA P-256 key pair: the private key goes to KEYFILE (which must not\n"
    "exist; keep it to yourself), the public key is printed as one base64 line. Put\n"
    "it as publickey= in the [update] section of the installed options.ini, and\n"
    "publish with --key KEYFILE.\n";

int RunKeygen(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, "");
    int code = 0;
    if (ShowUsage(arguments, 1, kKeygenUsage, code))
        return code;
    CString publicKey;
    CString error;
    if (!WriteNewKeyFile(arguments.positional[0], publicKey, error)) {
        std::fprintf(stderr, "loader-pack keygen: %s: %s\n", arguments.positional[0],
                     error.GetString());
        return 1;
    }
    std::printf("%s\n", publicKey.GetString());
    return 0;
}
