#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Korvel::Common::IO {

/// A command for the local API of the remote-control workstation agent.
struct KontrelConfigurationInfo {
    static constexpr const char* COMMAND_CODE = "commandCode";
    static constexpr const char* CONTENT = "content";

    std::string commandCode;
    nlohmann::json content;

    nlohmann::json ConvertToJson() const;
    /// Missing keys keep the defaults; a "commandCode" that is not a string throws the JSON type error.
    static KontrelConfigurationInfo Deserialize(const nlohmann::json& json);
    /// No command and no content (null, {} or []).
    bool IsEmpty() const;
    /// Same command, and contents equal as JSON values (key order does not matter).
    bool operator==(const KontrelConfigurationInfo& other) const = default;
};

}  // namespace Korvel::Common::IO
