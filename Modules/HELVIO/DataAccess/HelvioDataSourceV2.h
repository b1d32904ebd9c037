#pragma once

#include "Base/Common/Configurations/ConfigurationMessage.h"
#include "Base/Common/DataAccess/KontrelConfigurationInfo.h"
#include "Base/Common/Entities/GatewayInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace Korvel::Helvio {

/// The module's four tables. Every operation runs in a unit of work of its own, binds every value
/// as a statement parameter, and logs its failure and answers false or nothing.
class HelvioDataSourceV2 {
public:
    static constexpr const char* GATEWAY_TABLE = "HELVIO_CONFIGURATION_GATEWAY";
    static constexpr const char* GATEWAY_SESSION_TABLE = "HELVIO_GATEWAY_EXCHANGE_SESSION";
    static constexpr const char* DATA_TABLE = "HELVIO_DATA_TABLE";
    static constexpr const char* KONTREL_TABLE = "KONTREL_DATA_TABLE";

    /// Replaces the stored gateways with these.
    static bool SaveOrUpdateGateways(const std::vector<Korvel::Common::GatewayInfo>& gateways);
    static bool DeleteGateways();
    /// The stored gateways in table order (those read before an error, on error).
    static std::vector<Korvel::Common::GatewayInfo> LoadGateways();
    /// The stored gateway exchange data; none when there is no row.
    static std::optional<Korvel::Common::Configurations::GatewayExchangeSession> LoadGatewaySession();
    /// Replaces the stored gateway exchange data with this one.
    static bool SaveGatewaySession(const Korvel::Common::Configurations::GatewayExchangeSession& session);
    static bool DeleteGatewaySessions();
    /// Inserts or replaces the value of the name in the module's name/value table.
    static bool SetDataValue(const std::string& name, const std::string& value);
    static std::optional<std::string> GetDataValue(const std::string& name);
    static bool DeleteDataValue(const std::string& name);
    /// Inserts or replaces the one row (id 1) of the workstation-agent settings.
    static bool SetKontrelDataValue(const std::string& downloadUrl, bool enabled);
    /// The workstation-agent settings; none (logged) when there is no row.
    static std::optional<Korvel::Common::KontrelConfigurationInfo> GetKontrelDataValue();
};

}  // namespace Korvel::Helvio
