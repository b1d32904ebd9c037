#pragma once

#include <map>
#include <string>

namespace Korvel::Common {

/// The device kind and its text names.
class OperatingSystemType {
public:
    enum Types { Unknown = -1, Workstation = 0, Laptop = 1, Server = 2 };

    static constexpr const char* OPERATING_SYSTEM_WORKSTATION = "Workstation";
    static constexpr const char* OPERATING_SYSTEM_LAPTOP = "Laptop";
    static constexpr const char* OPERATING_SYSTEM_SERVER = "Server";
    /// Name/value key under which the device kind's text is kept.
    static constexpr const char* OPERATING_SYSTEM_AGENT_DATA = "OPERATING_SYSTEM_TYPE";

    /// The kind of an exact text; Unknown for any other text.
    static Types FromString(const std::string& text);
    /// The text of a kind ("Unknown" for -1); empty for any other value.
    static std::string ToString(Types type);
};

/// Text to kind, for the three known kinds.
extern const std::map<std::string, OperatingSystemType::Types> OPERATING_SYSTEM_TYPES_MAP;

}  // namespace Korvel::Common
