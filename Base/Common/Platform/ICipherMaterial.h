#pragma once

#include "Base/Common/Platform/CipherKeyMaterial.h"

#include <expected>
#include <string>

namespace Korvel::Common::Platform {

/// Where the agent cipher's key material comes from (a protected setting, never the code).
class ICipherMaterial {
public:
    virtual ~ICipherMaterial() = default;
    /// The material, or a reason (without any secret) why it is not available.
    virtual std::expected<CipherKeyMaterial, std::string> Load() const = 0;
};

}  // namespace Korvel::Common::Platform
