#include "UnixInstaller/AgentUnixInstaller/Installer.h"

#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"
#include "UnixInstaller/AgentUnixInstaller/InstallValues.h"
#include "UnixInstaller/AgentUnixInstaller/InstalledVersionChecker.h"
#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace Korvel::UnixInstaller {

namespace {

const char* const SH_FILE_NAME = "Korvel.Agent.Mac.x64.9";
const char* const XML_PROFILE_NAME = "<profile id=\"";
const char* const XML_SERVER_ADDRESS_NAME = "<url>";
const char* const XML_SERVER_ADDRESS_CLOSE_NAME = "</url>";

// The leading decimal number of text as strtol reads it; 0 when there is none or it doesn't fit.
std::int32_t LeadingNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace

void Installer::FindExecPath(const std::string& argument0) {
    FileLogger::Line("Finding executable path from command argument: " + argument0);
    std::string path;
    if (!argument0.empty() && argument0.front() == '/') {
        FileLogger::Line("Command argument is an absolute path, using it as executable directory path");
        path = argument0;
    } else {
        FileLogger::Line(
            "Command argument is a relative path, appending it to working directory to get executable directory path");
        path = KorvelUtils::AppendPaths(KorvelUtils::GetWorkingDirectory(), argument0);
    }
    _execPath = path.substr(0, path.rfind('/') + 1);
    FileLogger::Line("Executable directory path found: " + _execPath);
}

std::string Installer::GetCommand() {
    FileLogger::Line("Looking for SH file in " + _execPath);
    std::error_code error;
    std::filesystem::directory_iterator entries(_execPath, error);
    if (error) {
        FileLogger::Line("Unable to open directory: " + _execPath);
    } else {
        FileLogger::Line("Directory opened successfully");
        // The folder's own entries come first in a listing of the system's; the iterator leaves them out.
        for (const char* own : {".", ".."}) FileLogger::Line(std::string("Found file: ") + own);
        for (const auto& entry : entries) {
            const std::string name = entry.path().filename().string();
            FileLogger::Line("Found file: " + name);
            if (name.rfind(SH_FILE_NAME, 0) == 0) {
                FileLogger::Line("SH file found: " + name);
                return KorvelUtils::AppendPaths(_execPath, name);
            }
        }
    }
    FileLogger::Line("No SH file found in directory: " + _execPath);
    throw std::runtime_error("Not agent SH file found");
}

std::string Installer::ModifyPath(const std::string& path) { return KorvelUtils::AppendPaths(path, "../Resources/"); }

AgentConfig Installer::LoadAgentConfig() {
    FileLogger::Line("Loading agent config file from: " + _execPath);
    const std::string path = ModifyPath(_execPath) + "/agent.config";
    std::ifstream file;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
    if (!file.is_open()) {
        FileLogger::Line("Failed to open config file at: " + path);
        throw std::logic_error("File not found");
    }
    AgentConfig config;
    std::string line;
    while (std::getline(file, line)) {
        const auto profile = line.find(XML_PROFILE_NAME);
        if (profile != std::string::npos) {
            const auto start = profile + std::char_traits<char>::length(XML_PROFILE_NAME);
            const auto end = line.find('"', start);
            config.profileId =
                LeadingNumber(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
            continue;
        }
        const auto url = line.find(XML_SERVER_ADDRESS_NAME);
        if (url == std::string::npos) continue;
        const auto start = url + std::char_traits<char>::length(XML_SERVER_ADDRESS_NAME);
        const auto end = line.find(XML_SERVER_ADDRESS_CLOSE_NAME, start);
        config.url = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    FileLogger::Line("Agent config loaded. ProfileId: " + std::to_string(config.profileId) +
                     ", Conserver: " + config.url);
    return config;
}

int Installer::Install(const std::vector<std::string>& arguments) {
    try {
        return RunScript(arguments);
    } catch (const std::exception& failure) {
        FileLogger::Line(std::string("Installation failed: ") + failure.what());
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}

int Installer::RunScript(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) throw std::runtime_error("Uncomplet arguments");
    FindExecPath(arguments[0]);
    FileLogger::Line("Executable directory path set to: " + _execPath);
    std::vector<std::string> argv = {Platform::ICommandRunner::SHELL_PATH, GetCommand()};
    FileLogger::Line("Base command constructed: " + KorvelUtils::ShellLine(argv));

    if (KorvelUtils::Trim(arguments[1]) == "run") {
        if (arguments.size() != 4) {
            FileLogger::Line("Run argument detected but not enough arguments provided. Expected 4 arguments, got " +
                             std::to_string(arguments.size()));
            throw std::runtime_error("Uncomplet arguments");
        }
        // The values reach a root run: the same check as the window's, before anything runs.
        const auto url = InstallValues::Url(QString::fromStdString(arguments[2]));
        if (!url) throw std::runtime_error("URL is not correct");
        const auto profileId = InstallValues::ProfileId(QString::fromStdString(arguments[3]));
        if (!profileId) throw std::runtime_error("The agent profile is incorrect");
        argv.push_back("--");
        argv.push_back("AGENT_SERVER_ADDRESS=" + *url);
        argv.push_back("AGENT_PROFILE_ID=" + std::to_string(*profileId));
    } else {
        FileLogger::Line("No run argument detected, using arguments as is");
        argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
    }

    const std::string line = KorvelUtils::ShellLine(argv);
    FileLogger::Line("Command with arguments constructed: " + line);
    // The window's run logs this output: the URL's password is masked here too.
    std::cout << "Running command:" << std::endl << KorvelUtils::MaskUrlPasswords(line) << std::endl;
    FileLogger::Line("Executing command: " + line);

    const auto root = _platform.users.ById(0);
    if (!root) throw std::runtime_error("No root user to run the install script as");
    Platform::CommandLine command;
    command.program = argv.front();
    command.arguments.assign(argv.begin() + 1, argv.end());
    command.runAs = *root;
    const Platform::CommandResult result = _platform.commands.Run(command, _platform.runBound);
    if (result.runAsError != 0)
        throw std::runtime_error("Unable to run the install script as root: " +
                                 std::error_code(result.runAsError, std::generic_category()).message());
    if (result.timedOut) {
        FileLogger::Line("Command execution result: " + result.output);
        throw std::runtime_error("The install script did not end in time");
    }
    if (result.status < 0) throw std::runtime_error("popen failed");
    FileLogger::Line("Command execution result: " + result.output);
    if (result.status != 0) {
        FileLogger::Line("The install script ended with status " + std::to_string(result.status));
        return result.status;
    }
    InstalledVersionChecker(_platform.root).WriteFileVersion();
    return 0;
}

}  // namespace Korvel::UnixInstaller
