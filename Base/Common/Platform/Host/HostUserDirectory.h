#pragma once

#include "Base/Common/Platform/IUserDirectory.h"

namespace Korvel::Common::Platform::Host {

/// The user database through getpwnam_r and getpwuid_r; the enumerations rewind, walk and close
/// the databases' process-wide cursors under one lock, so two never shorten each other's lists.
class HostUserDirectory : public IUserDirectory {
public:
    std::optional<UserEntry> ByName(const std::string& name) const override;
    std::optional<UserEntry> ById(std::uint32_t uid) const override;
    std::uint32_t EffectiveUserId() const override;
    std::uint32_t RealUserId() const override;
    std::vector<AccountEntry> Accounts() const override;
    std::vector<GroupEntry> Groups() const override;
};

}  // namespace Korvel::Common::Platform::Host
