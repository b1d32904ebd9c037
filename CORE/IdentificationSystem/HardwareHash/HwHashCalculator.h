#pragma once

#include <string>

namespace Korvel::CORE::HardwareHash {

/// The hardware hash of four serial numbers: MD5 of chassis, system, baseboard and processor
/// serial, joined without separator, as 32 lower-case hexadecimal digits.
class HwHashCalculator {
public:
    HwHashCalculator(const std::string& chassis, const std::string& system, const std::string& baseboard,
                     const std::string& processor);

    /// The digest text; "" (after an ERR line) only when the digest library fails.
    std::string operator()() const;

private:
    std::string _chassis;
    std::string _system;
    std::string _baseboard;
    std::string _processor;
};

}  // namespace Korvel::CORE::HardwareHash
