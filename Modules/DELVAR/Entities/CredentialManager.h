#pragma once

#include "Modules/DELVAR/Entities/CredentialInfo.h"

#include <string>
#include <vector>

namespace Korvel::Delvar {

/// Turns an execution's credentials into usable ones: the passwords deciphered once, the domains
/// emptied. The clear passwords live only in this object and the copies it hands out.
class CredentialManager {
public:
    explicit CredentialManager(std::vector<CredentialInfo> credentials);
    ~CredentialManager();
    CredentialManager(const CredentialManager&) = default;
    CredentialManager& operator=(const CredentialManager&) = default;

    /// The credentials with clear passwords; the first call deciphers them (an undecipherable one
    /// becomes empty, after an ERR line without the value), later calls return the same.
    std::vector<CredentialInfo> GetCleanExecutionCredentials();
    /// The clear text of an enciphered password; empty when it does not decipher.
    static std::string GetCleanPassword(const std::string& text);
    /// Empties the domain: this platform has no domain accounts.
    static void GetDomainInfo(CredentialInfo& credential);

private:
    std::vector<CredentialInfo> _credentials;
    bool _cleaned = false;
};

}  // namespace Korvel::Delvar
