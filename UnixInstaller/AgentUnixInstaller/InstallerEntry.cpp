#include "UnixInstaller/AgentUnixInstaller/InstallerEntry.h"

#include "UnixInstaller/AgentUnixInstaller/FileLogger.h"
#include "UnixInstaller/AgentUnixInstaller/Installer.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

namespace Korvel::UnixInstaller {

int InstallerEntry::Run(int argc, char** argv) {
    FileLogger::Use(_platform.root);
    FileLogger::Line("Starting installer with PID: " + std::to_string(::getpid()));
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() < 2) {
        FileLogger::Line("No arguments provided, running in GUI mode");
        return RunWindows(argc, argv);
    }
    FileLogger::Line("Arguments provided, running in command line mode");
    const int status = Installer(_platform).Install(arguments);
    FileLogger::Line("Installation process finished, exiting installer");
    return status;
}

int InstallerEntry::RunWindows(int, char**) {
    std::cerr << "This installer has no windows" << std::endl;
    return 1;
}

}  // namespace Korvel::UnixInstaller
