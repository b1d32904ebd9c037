#include "Base/Common/Entities/RemoteMessagingInfo.h"

#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>
#include <nlohmann/json.hpp>

namespace Korvel::Common {

nlohmann::json RemoteMessagingInfo::ConvertToJson() const {
    nlohmann::json value = nlohmann::json::object();
    value[META_DATA] = metaData;
    value[TYPE] = type;
    return value;
}

RemoteMessagingInfo RemoteMessagingInfo::Deserialize(const nlohmann::json& value) {
    RemoteMessagingInfo info;
    try {
        if (value.is_object() && value.contains(META_DATA))
            info.metaData = value.at(META_DATA).get<std::string>();
        else
            KLOG_WRN("Json does not contains MetaData");
        if (value.is_object() && value.contains(TYPE))
            info.type = static_cast<std::int32_t>(value.at(TYPE).get<std::uint32_t>());
        else
            KLOG_WRN("Json does not contains Type");
    } catch (const nlohmann::json::exception& e) {
        // The value holds the channel's connection string: it is masked before it is logged.
        KLOG_ERR((boost::format("It is not posible to deserialize %1% error: %2%") %
                  LogSanitizer::Sanitize(value).dump() % e.what())
                     .str());
    }
    return info;
}

}  // namespace Korvel::Common
