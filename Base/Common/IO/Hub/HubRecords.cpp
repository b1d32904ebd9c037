#include "Base/Common/IO/Hub/HubRecords.h"

namespace Korvel::Common::IO {

nlohmann::json RequestInfo::ConvertToJson() const {
    return nlohmann::json{
        {DATA, data}, {SOURCE, source.ConvertToJson()}, {TARGET, target.ConvertToJson()}, {MESSAGE_TYPE, messageType}};
}

RequestInfo RequestInfo::DeserializeRequest(const nlohmann::json& json) {
    RequestInfo request;
    if (json.contains(DATA)) request.data = json.at(DATA).get<std::string>();
    if (json.contains(SOURCE)) request.source = ConnectionInfo::Deserialize(json.at(SOURCE));
    if (json.contains(TARGET)) request.target = ConnectionInfo::Deserialize(json.at(TARGET));
    if (json.contains(MESSAGE_TYPE)) request.messageType = json.at(MESSAGE_TYPE).get<std::int32_t>();
    return request;
}

nlohmann::json ChunkInfo::ConvertToJson() const {
    return nlohmann::json{{PARTITION_ID, partitionId},
                          {PARTITION_TOTAL, partitionTotal},
                          {ACTION_CODE, actionCode},
                          {ACTION_ID, actionId}};
}

ChunkInfo ChunkInfo::Deserialize(const nlohmann::json& json) {
    ChunkInfo chunk;
    if (json.contains(PARTITION_ID))
        chunk.partitionId = static_cast<std::int32_t>(json.at(PARTITION_ID).get<std::uint32_t>());
    if (json.contains(PARTITION_TOTAL))
        chunk.partitionTotal = static_cast<std::int32_t>(json.at(PARTITION_TOTAL).get<std::uint32_t>());
    if (json.contains(ACTION_CODE))
        chunk.actionCode = static_cast<std::int32_t>(json.at(ACTION_CODE).get<std::uint32_t>());
    if (json.contains(ACTION_ID)) chunk.actionId = json.at(ACTION_ID).get<std::string>();
    return chunk;
}

nlohmann::json ResponseInfo::WriteResponseJson(std::string& partition, RequestInfo& request, ChunkInfo& chunk,
                                               bool isError) {
    const nlohmann::json data{{"messageError", isError ? TOO_LONG : ""},
                              {"isError", isError},
                              {"partition", partition},
                              {"partitionInfo", chunk.ConvertToJson()}};
    request.data = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json{
        {"arguments", nlohmann::json::array({request.ConvertToJson()})}, {"target", "SendMessageWeb"}, {TYPE, 1}};
}

}  // namespace Korvel::Common::IO
