#include "CORE/IdentificationSystem/Token.h"

#include "CORE/IdentificationSystem/Private/IdentityFile.h"

namespace Korvel::CORE {

namespace {

constexpr IdentityFile TOKEN_FILE{Token::FILE_NAME, "Token file not found",
                                  "unable to write token file ex = ", "Error Saving token file",
                                  "Error Reading Token file"};

}  // namespace

bool Token::Set(const std::string& token) { return TOKEN_FILE.Write(token); }

std::optional<std::string> Token::Get() const { return TOKEN_FILE.Read(); }

}  // namespace Korvel::CORE
