#include "Modules/HELVIO/KONTREL/KontrelConfigSync.h"

#include "Base/Common/IO/HTTP/ApiClient.h"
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

bool KontrelConfigSync::TestUnknownCommand() const {
    KLOG_DBG("Test with unknown command");
    Korvel::Common::IO::KontrelConfigurationInfo command;
    command.commandCode = "Unknown";
    const auto answer = SendCommand(command);
    return answer && boost::iequals(boost::trim_copy(answer->body), UNKNOWN_RESPONSE);
}

}  // namespace Korvel::Helvio
