#pragma once

#include "Base/Common/IO/Hub/WebSocketManager.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Common::IO {

inline constexpr const char* TYPE = "type";
inline constexpr const char* RESULT = "result";

/// A request that came through the hub, and the frame of the answers sent back for it.
struct RequestInfo {
    static constexpr const char* DATA = "data";
    static constexpr const char* SOURCE = "source";
    static constexpr const char* TARGET = "target";
    static constexpr const char* MESSAGE_TYPE = "messageType";

    std::string data;
    ConnectionInfo source;
    ConnectionInfo target;
    std::int32_t messageType = 0;

    nlohmann::json ConvertToJson() const;
    /// Each key read when present; a value of the wrong JSON type throws the JSON type error.
    static RequestInfo DeserializeRequest(const nlohmann::json& json);
};

/// Numbers one part of an answer.
struct ChunkInfo {
    static constexpr const char* PARTITION_ID = "partitionId";
    static constexpr const char* PARTITION_TOTAL = "partitionTotal";
    static constexpr const char* ACTION_CODE = "actionCode";
    static constexpr const char* ACTION_ID = "actionId";

    std::int32_t partitionId = 0;
    std::int32_t partitionTotal = 0;
    std::int32_t actionCode = 0;
    std::string actionId;

    nlohmann::json ConvertToJson() const;
    static ChunkInfo Deserialize(const nlohmann::json& json);
};

/// Builds the hub messages that carry answers back.
struct ResponseInfo {
    static constexpr const char* TOO_LONG = "The answer to the task is too long";

    /// Writes the part into `request`'s data (compact JSON) and returns the "SendMessageWeb"
    /// invocation carrying the request. `isError` marks the one message sent instead of an answer
    /// that is too long.
    static nlohmann::json WriteResponseJson(std::string& partition, RequestInfo& request, ChunkInfo& chunk,
                                            bool isError);
};

}  // namespace Korvel::Common::IO
