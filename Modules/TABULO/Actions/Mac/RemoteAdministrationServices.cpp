// The remote administration's services, unsupported requests, login sessions, power and clock.
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministrationAnswers.h"
#include "Modules/TABULO/Inventory/ServicesSection.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <vector>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;
namespace Platform = Korvel::Common::Platform;
using namespace RemoteAdministrationAnswers;

namespace {

constexpr const char* DATE_FORMAT = "%Y%m%d%H%M%S";

// Runs "launchctl <verb> <label>"; the failure text, or nothing when it ran with exit status 0.
std::optional<std::string> Launchctl(const std::string& verb, const std::string& label) {
    const auto result = Platform::CommandRunner().Run({"launchctl", {verb, label}});
    if (!result.timedOut && result.status == 0) return std::nullopt;
    return (boost::format("launchctl %1% %2% failed with status %3%") % verb % label % result.status).str();
}

// The label of a service request, or the message that refuses it: an empty label, or one that
// launchctl would read as an option, is no label.
std::optional<std::string> ServiceLabel(ActionParameters& parameters, ActionResponse& response) {
    if (parameters.Exist("name")) {
        std::string label = Text(parameters, "name");
        if (!label.empty() && label.front() != '-') return label;
    }
    response.SetMessage(MissingParameter("name"));
    return std::nullopt;
}

// Seconds since the epoch of a "%Y%m%d%H%M%S" UTC text, only when the text is exactly such a time
// from 1970 on (the date parser reads anything and counts what it misses as zero).
std::optional<std::int64_t> ServerTime(const std::string& text) {
    if (text.size() != 14 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(::UTCStringToTimePoint(text, DATE_FORMAT).time_since_epoch())
            .count();
    if (seconds < 0) return std::nullopt;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm calendar{};
    char back[32] = {};
    if (gmtime_r(&time, &calendar) == nullptr || std::strftime(back, sizeof back, DATE_FORMAT, &calendar) == 0 ||
        text != back)
        return std::nullopt;
    return seconds;
}

// "<Operation> service <label> is an operation unsupported on macOS", or the missing-parameter message.
ActionResponse UnsupportedServiceOperation(ActionParameters& parameters, const char* operation) {
    ActionResponse response;
    if (Missing(parameters, "name", response)) return response;
    response.SetMessage(
        (boost::format("%1% service %2% is an operation unsupported on macOS") % operation % Text(parameters, "name"))
            .str());
    return response;
}

}  // namespace

ActionResponse RemoteAdministration::NotSupported(ActionParameters&) {
    ActionResponse response;
    response.SetMessage(std::string(NOT_SUPPORTED_OPERATION));
    return response;
}

ActionResponse RemoteAdministration::ListRegistryKeys(ActionParameters& parameters) { return NotSupported(parameters); }
ActionResponse RemoteAdministration::ListRegistryValues(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::CreateRegistryKey(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::CreateRegistryValue(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::SetRegistryValue(ActionParameters& parameters) { return NotSupported(parameters); }
ActionResponse RemoteAdministration::DeleteRegistryKey(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::DeleteRegistryValue(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::RenameRegistryKey(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::RenameRegistryValue(ActionParameters& parameters) {
    return NotSupported(parameters);
}
ActionResponse RemoteAdministration::ListMappedDrives(ActionParameters& parameters) { return NotSupported(parameters); }

ActionResponse RemoteAdministration::ListServices(ActionParameters&) {
    KLOG_ENTER();
    ActionResponse response;
    auto& table = response.GetTable();
    AddTitles(table, std::vector<const char*>{"Name", "DisplayName", "PathName", "Status", "StartMode", "StartName",
                                              "Description"});
    std::list<ServiceInfo> services;
    ServicesSection().GetInfo(services);
    for (const auto& service : services)
        table.AddRow({service.name, service.name, service.command, service.state, service.startupMode, wxString()});
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::StartService(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (const auto label = ServiceLabel(parameters, response)) response.SetMessage(Launchctl("start", *label));
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::StopService(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (const auto label = ServiceLabel(parameters, response)) response.SetMessage(Launchctl("stop", *label));
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::RestartService(ActionParameters& parameters) {
    (void)StopService(parameters);
    return StartService(parameters);
}

ActionResponse RemoteAdministration::PauseService(ActionParameters& parameters) {
    return UnsupportedServiceOperation(parameters, "Pause");
}

ActionResponse RemoteAdministration::ContinueService(ActionParameters& parameters) {
    return UnsupportedServiceOperation(parameters, "Continue");
}

Korvel::Common::ActionResponseTable LoginSessionsTable() {
    Korvel::Common::ActionResponseTable table;
    AddTitles(table,
              std::vector<const char*>{"Id", "Status", "UserName", "DomainName", "ClientName", "StationName", "Type"});
    const auto kernel = Platform::HostFacts().Kernel();
    const std::string system = kernel ? kernel->systemName : std::string();
    const std::string node = kernel ? Platform::HostFacts().NodeName() : std::string();
    for (const auto& record : Platform::LoginRecords().Entries()) {
        const auto has = [&](const char* word) { return record.line.find(word) != std::string::npos; };
        if (!has("pts") && !has("tty") && !has("console")) continue;
        table.AddRow({wxString(std::to_string(record.pid)), wxString("1"), Cell(record.user), Cell(record.host),
                      Cell(system), Cell(node), Cell(record.line)});
    }
    return table;
}

ActionResponse RemoteAdministration::ListSessions(ActionParameters&) {
    KLOG_ENTER();
    ActionResponse response;
    response.GetTable() = LoginSessionsTable();
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::CloseSession(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "id", response)) return response;
    (void)Text(parameters, "id");  // read, but it selects nothing: the console user is logged out
    if (SendAppleEventToSystemProcess(Platform::ISystemEvents::REALLY_LOG_OUT) != 0)
        response.SetMessage(std::string("ERROR closeSession"));
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::PowerEvent(ActionParameters& parameters, std::uint32_t eventId,
                                                const std::string& failure) {
    ActionResponse response;
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    if (SendAppleEventToSystemProcess(eventId) != 0) {
        response.SetMessage(failure);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, failure.c_str());
    } else {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    }
    return response;
}

ActionResponse RemoteAdministration::Restart(ActionParameters& parameters) {
    return PowerEvent(parameters, Platform::ISystemEvents::RESTART, "ERROR Restart");
}

ActionResponse RemoteAdministration::Shutdown(ActionParameters& parameters) {
    return PowerEvent(parameters, Platform::ISystemEvents::SHUT_DOWN, "ERROR Shutdown");
}

std::int32_t RemoteAdministration::SendAppleEventToSystemProcess(std::uint32_t eventId) {
    return Platform::SystemEvents().SendToSystemProcess(eventId);
}

ActionResponse RemoteAdministration::SynchronizeTime(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    const auto fail = [&](const std::string& text) {
        response.SetMessage(text);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, text.c_str());
    };
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    if (!parameters.Exist("date")) {
        fail(MissingParameter("date"));
        return response;
    }
    const std::string date = Text(parameters, "date");
    KLOG_DBG((boost::format("The time  to set is: %1%") % date).str());
    const auto seconds = ServerTime(date);
    if (!seconds) {
        const std::string text = MissingParameter("date") + ": " + date;
        KLOG_ERR(text);
        fail(text);
        return response;
    }
    KLOG_DBG((boost::format("Hora %1%") % *seconds).str());
    const auto result = Platform::ClockSetter().SetWallClock(*seconds, 0);
    if (result.value != 0) {
        const std::string text =
            (boost::format("Operation failed. Error code: %1%. System message: %2%") % result.value % result.message)
                .str();
        KLOG_ERR(text);
        fail(text);
    } else {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    }
    KLOG_EXIT();
    return response;
}

}  // namespace Korvel::Tabulo
