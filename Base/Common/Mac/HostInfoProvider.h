#pragma once

#include <string>

namespace Korvel::Common {

/// The computer's name.
class HostInfoProvider {
public:
    /// The ComputerName setting, else the node name without its domain; empty when neither is known.
    static std::string GetHostName();
    /// `name` cut before its first "."
    static std::string RemoveDomainString(std::string name);
};

}  // namespace Korvel::Common
