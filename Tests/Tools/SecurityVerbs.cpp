// Probe verbs of the agent cipher, Base64 and MD5.
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Security/FileHash.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>
#include <iterator>

namespace Korvel::Probe {

namespace {

using Korvel::Common::Encryption;

std::string ReadStandardInput() {
    std::cin >> std::noskipws;
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// encrypt [--agent] SOURCE TARGET: EncryptFile, or AgentEncryptFile with --agent.
int Encrypt(const Arguments& arguments) {
    const bool agent = !arguments.empty() && arguments[0] == "--agent";
    if (arguments.size() != (agent ? 3u : 2u)) return UsageError("encrypt [--agent] SOURCE TARGET");
    const auto& source = arguments[agent ? 1 : 0];
    const auto& target = arguments[agent ? 2 : 1];
    const bool ok = agent ? AgentEncryptFile(source, target)
                          : Encryption::EncryptFile(wxString::FromUTF8(source), wxString::FromUTF8(target));
    return ok ? 0 : 1;
}

// decrypt SOURCE TARGET
int Decrypt(const Arguments& arguments) {
    if (arguments.size() != 2) return UsageError("decrypt SOURCE TARGET");
    return Encryption::DecryptFile(wxString::FromUTF8(arguments[0]), wxString::FromUTF8(arguments[1])) ? 0 : 1;
}

// b64 encode|decode: standard input to standard output.
int Base64(const Arguments& arguments) {
    if (arguments.size() != 1 || (arguments[0] != "encode" && arguments[0] != "decode"))
        return UsageError("b64 encode|decode < INPUT");
    const std::string input = ReadStandardInput();
    std::cout << (arguments[0] == "encode" ? Base64Encode(input) : Base64Decode(input));
    return 0;
}

// md5 FILE: the digest, or exit status 1.
int Md5(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("md5 FILE");
    const auto digest = Korvel::Common::FileHash(arguments[0], Korvel::Common::FileHash::MD5).Get();
    if (!digest) return 1;
    std::cout << *digest << '\n';
    return 0;
}

}  // namespace

void RegisterSecurityVerbs(VerbTable& verbs) {
    verbs["encrypt"] = Encrypt;
    verbs["decrypt"] = Decrypt;
    verbs["b64"] = Base64;
    verbs["md5"] = Md5;
}

}  // namespace Korvel::Probe
