#pragma once

#include <cstdint>

namespace Korvel::Tabulo {

/// Where the completion survey reads the device kind from.
class IOSTypeSeeker {
public:
    virtual ~IOSTypeSeeker() = default;
    /// The device kind (OperatingSystemType::Types); -1 when unknown.
    virtual std::int32_t GetOSType() const = 0;
};

}  // namespace Korvel::Tabulo
