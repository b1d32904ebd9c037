#include "Modules/HELVIO/KONTREL/KontrelConfigSync.h"

#include "Base/Common/IO/HTTP/ApiClient.h"
#include "Base/Common/Platform/RemoteSupportServices.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

namespace Korvel::Helvio {

std::optional<CommandResponse> KontrelConfigSync::SendCommand(
    Korvel::Common::IO::KontrelConfigurationInfo& command) const {
    try {
        const Korvel::Common::IO::HTTP::ApiClient client("127.0.0.1", static_cast<std::uint16_t>(_port), false);
        const auto answer = client.Post(COMMANDS_TARGET, command.ConvertToJson());
        if (!answer) return std::nullopt;
        return CommandResponse{answer->status, answer->body};
    } catch (const boost::system::system_error& error) {
        KLOG_ERR(boost::format("Boost system error: %1%") % error.what());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Standard exception: %1%") % error.what());
    }
    return std::nullopt;
}

bool KontrelConfigSync::ValidateKontrelConfiguration(Korvel::Common::RemoteMessagingInfo info) const {
    Korvel::Common::IO::KontrelConfigurationInfo command;
    command.commandCode = "SetMessagingConfiguration";
    if (info.metaData.empty()) {
        KLOG_DBG("Remote Messaging Information validation failed: Metadata is empty");
        return false;
    }
    nlohmann::json metadata;
    try {
        metadata = nlohmann::json::parse(info.metaData);
    } catch (const nlohmann::json::exception& error) {
        KLOG_ERR(boost::format("JSON error: %1% ") % error.what());
    }
    if (info.type == 0) {
        if (metadata.is_object() && metadata.contains("connectionString"))
            command.content = {{"Metadata", nlohmann::json{{"connectionString", metadata["connectionString"]}}.dump()},
                               {"Type", "IOT"}};
    } else if (info.type == 1) {
        if (!metadata.is_null()) command.content = {{"Metadata", metadata.dump()}, {"Type", "MQTT"}};
    } else {
        KLOG_WRN("Invalid type");
        return false;
    }
    // The metadata may hold a broker password besides the connection string: none of it is logged.
    auto shown = command.ConvertToJson();
    if (shown["content"].is_object() && shown["content"].contains("Metadata")) shown["content"]["Metadata"] = "****";
    KLOG_DBG(boost::format("Sending information to KONTREL agent: %1%") %
             Korvel::Common::LogSanitizer::Sanitize(shown).dump(4));
    return SendInformation(command);
}

bool KontrelConfigSync::SendInformation(Korvel::Common::IO::KontrelConfigurationInfo& command) const {
    if (!command.content.is_null()) {
        const auto owner =
            Korvel::Common::Platform::WorkstationAgentTools().LocalApiListenerOwner(static_cast<std::uint16_t>(_port));
        if (!owner || *owner != _listenerOwner) {
            KLOG_ERR(boost::format("KONTREL local API listener on port %1% is not owned by root") % _port);
            return false;
        }
    }
    const auto answer = SendCommand(command);
    if (!answer) {
        KLOG_WRN("Error sending command");
        return false;
    }
    if (answer->status == 200 || answer->status == 204) {
        KLOG_INF("Information sent correctly");
        return true;
    }
    KLOG_WRN(boost::format("An error has ocurred: %1%, %2%") % answer->status % answer->body);
    return false;
}

void KontrelConfigSync::ClearConfiguration() const {
    for (const char* code : {"SetMessagingConfiguration", "DeleteMessagingConfiguration"}) {
        Korvel::Common::IO::KontrelConfigurationInfo command;
        command.commandCode = code;
        command.content = nlohmann::json::object();
        (void)SendInformation(command);
    }
}

bool KontrelConfigSync::TestUnknownCommand() const {
    KLOG_DBG("Test with unknown command");
    Korvel::Common::IO::KontrelConfigurationInfo command;
    command.commandCode = "Unknown";
    const auto answer = SendCommand(command);
    return answer && boost::iequals(boost::trim_copy(answer->body), UNKNOWN_RESPONSE);
}

}  // namespace Korvel::Helvio
