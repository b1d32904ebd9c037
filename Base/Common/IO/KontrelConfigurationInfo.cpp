#include "Base/Common/IO/KontrelConfigurationInfo.h"

namespace Korvel::Common::IO {

nlohmann::json KontrelConfigurationInfo::ConvertToJson() const {
    return nlohmann::json{{COMMAND_CODE, commandCode}, {CONTENT, content}};
}

KontrelConfigurationInfo KontrelConfigurationInfo::Deserialize(const nlohmann::json& json) {
    KontrelConfigurationInfo info;
    if (json.contains(COMMAND_CODE)) info.commandCode = json.at(COMMAND_CODE).get<std::string>();
    if (json.contains(CONTENT)) info.content = json.at(CONTENT);
    return info;
}

bool KontrelConfigurationInfo::IsEmpty() const { return commandCode.empty() && content.empty(); }

}  // namespace Korvel::Common::IO
