#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Delvar {

/// One user an execution's packages run as. The password is a secret: it arrives enciphered
/// (Base64 of the agent cipher text), is stored and copied in that form, and only
/// CredentialManager turns it into clear text; no log line or text form shows it.
class CredentialInfo {
public:
    /// The store's row id; -1 until the store gives one.
    std::int64_t id = -1;
    std::string userName;
    /// Always empty on this platform.
    std::string domain;
    std::string password;

    CredentialInfo() = default;
    /// Reads "userName" and "password" (both empty when absent).
    explicit CredentialInfo(const boost::property_tree::ptree& tree);

    /// Same user name and password.
    bool operator==(const CredentialInfo& other) const {
        return userName == other.userName && password == other.password;
    }
};

}  // namespace Korvel::Delvar
