#pragma once

#include "Base/Common/Platform/IUserDirectory.h"

namespace Korvel::Common::Platform::Host {

/// The user database through getpwnam_r and getpwuid_r.
class HostUserDirectory : public IUserDirectory {
public:
    std::optional<UserEntry> ByName(const std::string& name) const override;
    std::optional<UserEntry> ById(std::uint32_t uid) const override;
    std::uint32_t EffectiveUserId() const override;
    std::uint32_t RealUserId() const override;
};

}  // namespace Korvel::Common::Platform::Host
