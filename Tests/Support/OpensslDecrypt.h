#pragma once

#include <filesystem>
#include <string>

namespace Korvel::Testing {

/// Decrypts a file written with the agent cipher using the openssl command line (AES-256-CBC, the
/// key and IV of the installed cipher material): the outside check of what the agent encrypts.
/// Answers openssl's exit status; its messages go to `output` when given.
int DecryptWithOpenssl(const std::filesystem::path& encrypted, const std::filesystem::path& plain,
                       std::string* output = nullptr);

/// The same the other way: encrypts `plain` into `encrypted` as the agent cipher would, with the
/// openssl command line (what the server does to a credential's password).
int EncryptWithOpenssl(const std::filesystem::path& plain, const std::filesystem::path& encrypted,
                       std::string* output = nullptr);

}  // namespace Korvel::Testing
