#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// The push-messaging channel of the server's registration and enrollment answers.
/// `metaData` holds the channel's connection string: log it only through LogSanitizer.
class RemoteMessagingInfo {
public:
    static constexpr const char* TYPE = "type";
    static constexpr const char* META_DATA = "metaData";

    std::int32_t type = 0;
    std::string metaData;

    /// {"metaData": text, "type": number}.
    nlohmann::json ConvertToJson() const;
    /// Reads what the value holds; logs missing members (WRN) and a member of the wrong kind (ERR,
    /// value masked) and returns what was read so far. Never throws.
    static RemoteMessagingInfo Deserialize(const nlohmann::json& value);
    bool operator==(const RemoteMessagingInfo& other) const { return type == other.type && metaData == other.metaData; }
    bool operator!=(const RemoteMessagingInfo& other) const { return !(*this == other); }
};

}  // namespace Korvel::Common
