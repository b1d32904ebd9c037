#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SentenceCells.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <charconv>
#include <exception>
#include <type_traits>
#include <variant>

namespace Korvel::Helvio {

using Korvel::Common::GatewayInfo;
using Korvel::Common::Configurations::GatewayExchangeSession;
using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceValue;

namespace {

std::int64_t Number(const SentenceValue& cell) { return Korvel::Common::V2::CellNumber(cell); }

std::string Text(const SentenceValue& cell) { return Korvel::Common::V2::CellText(cell); }

template <typename Work>
bool Write(const char* errorText, Work&& work) {
    try {
        DataBase unit;
        work(unit);
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format(errorText) % error.what());
        return false;
    }
}

}  // namespace

bool HelvioDataSourceV2::SaveOrUpdateGateways(const std::vector<GatewayInfo>& gateways) {
    if (!DeleteGateways()) return false;
    return Write("Inserting into table HELVIO_CONFIGURATION_GATEWAY error: %1%", [&](DataBase& unit) {
        for (const auto& gateway : gateways)
            unit.ExecuteSentence(
                "INSERT INTO HELVIO_CONFIGURATION_GATEWAY (name, ip, port, is_ssl) VALUES "
                "('{1}', '{2}', {3}, {4})",
                {gateway.name, gateway.address, static_cast<std::int32_t>(gateway.port),
                 static_cast<std::int32_t>(gateway.security ? 1 : 0)});
    });
}

bool HelvioDataSourceV2::DeleteGateways() { return DataBase::ClearTable(GATEWAY_TABLE); }

std::vector<GatewayInfo> HelvioDataSourceV2::LoadGateways() {
    std::vector<GatewayInfo> gateways;
    try {
        DataBase unit;
        for (const auto& row :
             unit.ExecuteSentence("SELECT name, ip, port, is_ssl FROM HELVIO_CONFIGURATION_GATEWAY ORDER BY id")) {
            GatewayInfo gateway;
            gateway.name = Text(row.at(0));
            gateway.address = Text(row.at(1));
            gateway.port = static_cast<std::uint16_t>(Number(row.at(2)));
            gateway.security = Number(row.at(3)) != 0;
            gateways.push_back(std::move(gateway));
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Reading table HELVIO_CONFIGURATION_GATEWAY error: %1%") % error.what());
    }
    return gateways;
}

std::optional<GatewayExchangeSession> HelvioDataSourceV2::LoadGatewaySession() {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(
            "SELECT serviceid, agentid, position FROM HELVIO_GATEWAY_EXCHANGE_SESSION ORDER BY id LIMIT 1");
        if (rows.empty()) return std::nullopt;
        GatewayExchangeSession session;
        session.serviceid = Text(rows.front().at(0));
        session.agentid = Text(rows.front().at(1));
        session.position = static_cast<std::uint8_t>(Number(rows.front().at(2)));
        return session;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Reading table HELVIO_GATEWAY_EXCHANGE_SESSION error: %1%") % error.what());
        return std::nullopt;
    }
}

bool HelvioDataSourceV2::SaveGatewaySession(const GatewayExchangeSession& session) {
    if (!DeleteGatewaySessions()) return false;
    return Write("Inserting into table HELVIO_GATEWAY_EXCHANGE_SESSION error: %1%", [&](DataBase& unit) {
        unit.ExecuteSentence(
            "INSERT INTO HELVIO_GATEWAY_EXCHANGE_SESSION (serviceid, agentid, position) VALUES ('{1}', '{2}', {3})",
            {session.serviceid, session.agentid, static_cast<std::int32_t>(session.position)});
    });
}

bool HelvioDataSourceV2::DeleteGatewaySessions() { return DataBase::ClearTable(GATEWAY_SESSION_TABLE); }

bool HelvioDataSourceV2::SetDataValue(const std::string& name, const std::string& value) {
    return Write("Inserting or replacing into table HELVIO_DATA_TABLE error: %1%", [&](DataBase& unit) {
        unit.ExecuteSentence("INSERT OR REPLACE INTO HELVIO_DATA_TABLE (name, value) VALUES ('{1}', '{2}')",
                             {name, value});
    });
}

std::optional<std::string> HelvioDataSourceV2::GetDataValue(const std::string& name) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT value FROM HELVIO_DATA_TABLE WHERE name = '{1}'", {name});
        if (rows.empty() || rows.front().empty() ||
            std::holds_alternative<Korvel::Common::V2::SentenceNull>(rows.front().front()))
            return std::nullopt;
        return Text(rows.front().front());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Reading table HELVIO_DATA_TABLE error: %1%") % error.what());
        return std::nullopt;
    }
}

bool HelvioDataSourceV2::DeleteDataValue(const std::string& name) {
    return Write("Deleting table HELVIO_DATA_TABLE error: %1%", [&](DataBase& unit) {
        unit.ExecuteSentence("DELETE FROM HELVIO_DATA_TABLE WHERE name = '{1}'", {name});
    });
}

bool HelvioDataSourceV2::SetKontrelDataValue(const std::string& downloadUrl, bool enabled) {
    return Write("Inserting or replacing into table KONTREL_DATA_TABLE error: %1%", [&](DataBase& unit) {
        unit.ExecuteSentence(
            "INSERT OR REPLACE INTO KONTREL_DATA_TABLE (id, isEnabledKontrel, downloadUrl) VALUES (1, {1}, '{2}')",
            {static_cast<std::int32_t>(enabled ? 1 : 0), downloadUrl});
    });
}

std::optional<Korvel::Common::KontrelConfigurationInfo> HelvioDataSourceV2::GetKontrelDataValue() {
    auto info = DataBase::GetKontrelInfo();
    if (!info) KLOG_WRN("Kontrel configuration cannot be accessed");
    return info;
}

}  // namespace Korvel::Helvio
