// The remote administration's network connections, printers, shared folders and agent uninstall.
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"

#include "Base/Common/IO/KontrelUninstallWaiter.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringFunctions.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministrationAnswers.h"
#include "Modules/TABULO/Actions/Unix/UnixPrinters.h"

#include <boost/format.hpp>

#include <sstream>
#include <vector>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;
namespace Platform = Korvel::Common::Platform;
using namespace RemoteAdministrationAnswers;

namespace {

constexpr const char* INTERNET_SECTION = "Active Internet connections (including servers)";
constexpr const char* SECTION_ENDS[] = {"Active Multipath Internet connections", "Registered kernel control modules",
                                        "Active kernel event sockets", "Active kernel control sockets"};

// The blank-separated tokens of a line, runs of blanks counted as one.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream words(line);
    for (std::string word; std::getline(words, word, ' ');)
        if (!word.empty()) tokens.push_back(word);
    return tokens;
}

// Address and port of a netstat endpoint "address.port" (no "." : no address, the whole as port).
void AddEndpoint(Korvel::Common::ActionResponseTable::Row& row, const std::string& token) {
    const auto dot = token.rfind('.');
    row.emplace_back(Cell(dot == std::string::npos ? std::string() : token.substr(0, dot)));
    row.emplace_back(Cell(dot == std::string::npos ? token : token.substr(dot + 1)));
}

// The rows of netstat's Internet section.
void AddConnections(Korvel::Common::ActionResponseTable& table, const std::string& output) {
    std::istringstream lines(output);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!inside) {
            if (line.find(INTERNET_SECTION) != std::string::npos) {
                inside = true;
                std::getline(lines, line);  // the column header
            }
            continue;
        }
        bool ends = false;
        for (const char* end : SECTION_ENDS) ends = ends || line.find(end) != std::string::npos;
        if (ends) break;
        const auto tokens = Tokens(line);
        if (tokens.size() < 5) {
            KLOG_DBG("Error in netstat parser");
            continue;
        }
        Korvel::Common::ActionResponseTable::Row row{Cell(tokens[0])};
        AddEndpoint(row, tokens[3]);
        AddEndpoint(row, tokens[4]);
        if (tokens.size() > 5) row.emplace_back(Cell(tokens[5]));
        row.emplace_back(Cell(tokens[0]));
        row.emplace_back(Cell(tokens[0]));
        table.AddRow(row);
        KLOG_DBG(line);
    }
}

}  // namespace

ActionResponse RemoteAdministration::ListNetworkConnections(ActionParameters&) {
    KLOG_ENTER();
    ActionResponse response;
    auto& table = response.GetTable();
    AddTitles(table, std::vector<const char*>{"Protocol", "Local_address", "Local_port", "Remote_address",
                                              "Remote_port", "State", "Local_Port_Name", "Remote_Port_Name"});
    // The whole output, read to its end: the section may be longer than one read of the pipe.
    const auto result = Platform::CommandRunner().Run({Platform::SystemPath("/usr/sbin/netstat").string(), {"-aW"}});
    AddConnections(table, result.output);
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::RemovePrinter(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    if (Missing(parameters, "name", response)) {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
        return response;
    }
    const std::string given = Text(parameters, "name");
    if (given.empty()) {
        const std::string message = "Printer name empty";
        response.SetMessage(message);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, message.c_str());
        return response;
    }
    const std::string name = trim_copy(given);
    if (UnixPrinters().RemovePrinter(name)) {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
        RunOneShotAction(INCREMENTAL_INVENTORY_ACTION, SECONDS_GET_INVENTORY, nullptr);
    } else {
        const std::string text = (boost::format("Failed to remove printer: %1%") % name).str();
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, text.c_str());
    }
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::RemoveSharedResources(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    if (Missing(parameters, "name", response)) return response;
    const std::string name = Text(parameters, "name");
    const auto removal = Platform::CommandRunner().Run({"sharing", {"-r", name}});
    KLOG_INF((boost::format("Removing the shared resource: %1%") % name).str());
    // A tool that could not start removed nothing, whatever its (empty) output says.
    const bool notStarted = removal.status < 0 || removal.status == 127;
    if (notStarted || removal.output.find("unable") != std::string::npos) {
        const std::string text = (boost::format("Command execution failed: %1%") % removal.output).str();
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, text.c_str());
        response.SetMessage(text);
        return response;
    }
    if (Korvel::Common::CommandRunner::ExecCommand("sharing -l").find(name) != std::string::npos) {
        const std::string text = (boost::format("It was not possible to remove the resource: %1%") % name).str();
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, text.c_str());
        KLOG_WRN("It was not possible to remove the resource; therefore, no inventory was taken.");
        return response;
    }
    KLOG_INF("The resource was successfully deleted, starting TABULO incremental inventory");
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    RunOneShotAction(INCREMENTAL_INVENTORY_ACTION, std::chrono::seconds(0), nullptr);
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::UninstallAgentWithCheck(ActionParameters& parameters) {
    KLOG_ENTER();
    const auto refuse = [&](const char* text) {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, text);
        return ActionResponse();
    };
    if (!parameters.Exist("Guid")) {
        KLOG_ERR("Uninstall aborted: parameters missing");
        return refuse("Uninstall aborted: parameters missing");
    }
    const auto identification = _identificationSystem.lock();
    const std::string local = identification ? identification->GetGuid() : std::string();
    if (local.empty()) {
        KLOG_ERR("Uninstall aborted: parameters not available");
        return refuse("Uninstall aborted: parameters not available");
    }
    // The GUID is the credential of the "/task" endpoint: neither value is ever logged.
    if (Text(parameters, "Guid") != local) {
        KLOG_WRN(
            (boost::format("Uninstall aborted: Untrusted action. parameters validation failed. Param=%1% Local=%2%") %
             Korvel::Common::LogSanitizer::MASK % Korvel::Common::LogSanitizer::MASK)
                .str());
        return refuse("Untrusted action: parameters validation failed");
    }
    Korvel::Common::KontrelUninstallWaiter(_coreModule, _actionSystem).Wait(parameters);
    KLOG_INF("Starting agent uninstall");
    // Started on its own (own session, no pipes, not waited for): the script ends this process too.
    if (!Platform::CommandRunner().Start(
            {"sh", {Platform::SystemPath("/opt/local/korvel/UninstallAgent.sh").string()}}))
        KLOG_ERR("The agent uninstall script could not be started");
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Tabulo
