#include "CORE/Applications/ServiceArguments.h"

#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/StringFunctions.h"
#include "CORE/DataAccess/DataBase.h"

#include <boost/format.hpp>

#include <chrono>
#include <fstream>

namespace Korvel::CORE {

namespace {

namespace fs = std::filesystem;

const std::wstring LOG_LEVEL_PREFIX = L"--log-level=";
const std::wstring CONFIGURATION_PREFIX = L"--configuration=";
constexpr std::chrono::seconds START_DELAY{5};
constexpr std::chrono::seconds PAUSE_STEP{1};

}  // namespace

bool HasValueAfter(const std::wstring& argument, const std::wstring& prefix) {
    return argument.size() > prefix.size() && argument.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::wstring> ParseArguments(char** argv, int argc) {
    std::vector<std::wstring> arguments;
    for (int index = 0; index < argc && argv[index] != nullptr; ++index)
        arguments.push_back(StringToWstring(argv[index]));
    return arguments;
}

int ProcessArguments(const std::vector<std::wstring>& arguments) {
    int mode = NO_MODE;
    const fs::path logsFolder = Common::Paths(Common::Paths::Logs, false).AppData();
    for (const auto& argument : arguments) {
        if (argument == L"user-mode") {
            mode = USER_RUN_MODE;
        } else if (argument == L"tabulo-inventory-mode") {
            mode = TABULO_INVENTORY_RUN_MODE;
        } else if (argument == L"service-nosvc") {
            mode = SERVICE_RUN_MODE;
        } else if (argument == L"agent-icon") {
            mode = AGENT_ICON_RUN_MODE;
        } else if (argument == L"--reset-log") {
            ResetLogFile(logsFolder);
        } else if (argument == L"--start-paused") {
            // Ended from outside only (a debugger attaches meanwhile).
            for (;;) Common::Platform::Sleeper().SleepFor(PAUSE_STEP);
        } else if (argument == L"--reset-db") {
            ResetDataBaseFile();
        } else if (argument == L"--start-delayed") {
            Common::Platform::Sleeper().SleepFor(START_DELAY);
        } else if (HasValueAfter(argument, LOG_LEVEL_PREFIX)) {
            ResetLogLevelFile(argument, LOG_LEVEL_PREFIX);
        }
    }
    if (mode == USER_RUN_MODE || mode == TABULO_INVENTORY_RUN_MODE) Common::Logger::GetInstance()->SetMode(true);
    return mode;
}

void CreateFileSystemFolderStructure() {
    Common::Paths paths(Common::Paths::Base, true);
    paths.CreateFolderStructure();
}

void FirstMessage() {
    KLOG_INF("\n" + std::string(150, '-'));
    KLOG_INF("First message from Korvel.Agent.NuclixService");
    KLOG_INF(boost::format("Log level set to: %1%") % Common::Logger::GetInstance()->GetLogLevel());
}

void ResetLogFile(const fs::path& logsFolder) {
    std::ofstream(logsFolder.string() + "/" + Common::Logger::LOG_FILE_NAME, std::ios::trunc | std::ios::binary);
}

void ResetDataBaseFile() {
    const fs::path file =
        Common::Paths(Common::Paths::Data, false).AppData() / Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
    // A missing file is no error; a failed removal is only traced.
    if (const auto error = DataBase::RemoveFiles(file.string())) Common::Logger::Trace(L"Error deleting db file");
}

void ResetLogLevelFile(const std::wstring& argument, const std::wstring& prefix) {
    if (argument.size() <= prefix.size()) return;
    const wchar_t first = argument[prefix.size()];
    if (first < L'0' || first > L'9') return;
    const fs::path logsFolder = Common::Paths(Common::Paths::Logs, false).AppData();
    std::ofstream out(logsFolder.string() + "/" + Common::Logger::LEVEL_FILE_NAME, std::ios::trunc | std::ios::binary);
    out << static_cast<char>(first);
}

std::string ExtractConfiguration(const std::wstring& argument, const std::wstring& prefix) {
    return Base64Decode(WstringToUtf8_Deprecated(argument.substr(prefix.size())));
}

std::string GetConfigurationFromArguments(const std::vector<std::wstring>& arguments) {
    std::string configuration;
    for (const auto& argument : arguments)
        if (HasValueAfter(argument, CONFIGURATION_PREFIX))
            configuration = ExtractConfiguration(argument, CONFIGURATION_PREFIX);
    return configuration;
}

std::string GetConfigurationFromFile() {
    const fs::path file = Common::Paths::ExecutablePath() / "agent_config.bin";
    try {
        if (!fs::exists(file)) {
            KLOG_ERR(boost::format("File not found %1%") % file.string());
            KLOG_ERR("Configuration file not found (Agent profile) not found. Cannot start");
            return {};
        }
    } catch (const fs::filesystem_error& error) {
        KLOG_ERR(boost::format("unable to read configuration file ex = %s") % error.what());
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::string token;
    if (!in || !(in >> token)) return {};
    return Base64Decode(token);
}

}  // namespace Korvel::CORE
