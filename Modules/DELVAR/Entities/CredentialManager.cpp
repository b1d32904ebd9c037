#include "Modules/DELVAR/Entities/CredentialManager.h"

#include "Base/Common/Security/Encryption.h"
#include "Base/Common/Util/Logger.h"

#include <openssl/crypto.h>

namespace Korvel::Delvar {

CredentialManager::CredentialManager(std::vector<CredentialInfo> credentials) : _credentials(std::move(credentials)) {}

CredentialManager::~CredentialManager() {
    // The clear passwords do not outlive their holder in freed memory.
    if (!_cleaned) return;
    for (auto& credential : _credentials)
        if (!credential.password.empty()) OPENSSL_cleanse(credential.password.data(), credential.password.size());
}

std::vector<CredentialInfo> CredentialManager::GetCleanExecutionCredentials() {
    KLOG_DBG(">>");
    if (!_cleaned) {
        for (auto& credential : _credentials) {
            credential.password = GetCleanPassword(credential.password);
            GetDomainInfo(credential);
        }
        _cleaned = true;
    }
    KLOG_DBG("<<");
    return _credentials;
}

std::string CredentialManager::GetCleanPassword(const std::string& text) {
    return Korvel::Common::DecipherPassword(text);
}

void CredentialManager::GetDomainInfo(CredentialInfo& credential) {
    credential.domain.clear();
    KLOG_DET("This OS is Unix like, credentials aren't expected with domain info");
}

}  // namespace Korvel::Delvar
