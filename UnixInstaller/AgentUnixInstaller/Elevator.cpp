#include "UnixInstaller/AgentUnixInstaller/Elevator.h"

#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"
#include "UnixInstaller/AgentUnixInstaller/KorvelUtils.h"

namespace Korvel::UnixInstaller {

std::string Elevator::AppleScriptStatement(const std::vector<std::string>& argv) {
    const std::string shellText = "sudo " + KorvelUtils::ShellLine(argv);
    return "do shell script \"" + KorvelUtils::AppleScriptEscape(shellText) + "\" with administrator privileges";
}

Platform::CommandResult Elevator::Elevate(const std::vector<std::string>& argv) {
    Platform::CommandResult result;
    if (argv.empty()) return result;
    FileLogger::Line("Elevating command: " + KorvelUtils::ShellLine(argv));
    const auto root = _platform.users.ById(0);
    if (!root) {
        FileLogger::Line("No root user found to elevate to");
        return result;
    }
    Platform::CommandLine command;
    command.program = argv.front();
    command.arguments.assign(argv.begin() + 1, argv.end());
    command.runAs = *root;
    return _platform.commands.Run(command, _platform.runBound);
}

}  // namespace Korvel::UnixInstaller
