#pragma once

#include <memory>
#include <string>

namespace Korvel::CORE {

/// The serial numbers of a computer without an SMBIOS table.
class ISerialLoader {
public:
    /// A new loader of this platform.
    static std::unique_ptr<ISerialLoader> Instance();

    virtual std::string GetProcessorSerial() = 0;
    virtual std::string GetChassisSerial() = 0;
    virtual std::string GetSystemSerial() = 0;
    virtual std::string GetBaseBoardSerial() = 0;
    virtual ~ISerialLoader() = default;
};

}  // namespace Korvel::CORE
