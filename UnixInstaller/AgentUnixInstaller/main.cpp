#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Base/Common/Platform/PrefixedFileSystemRoot.h"
#include "Base/Common/Platform/ProgramStart.h"
#include "UnixInstaller/AgentUnixInstaller/InstallerEntry.h"

// The installer's hosts are made here, once, and handed to the installer's classes.
int main(int argc, char** argv) {
    Korvel::Common::Platform::PrepareProgram();
    Korvel::Common::Platform::Host::HostCommandRunner commands;
    const auto root = Korvel::Common::Platform::PrefixedFileSystemRoot::FromEnvironment();
    Korvel::Common::Platform::Host::HostUserDirectory users;
    Korvel::Common::Platform::Host::HostClock clock;
    Korvel::Common::Platform::Host::HostSleeper sleeper;
    Korvel::UnixInstaller::InstallerPlatform platform{commands, *root, users, clock, sleeper};
    return Korvel::UnixInstaller::InstallerEntry(platform).Run(argc, argv);
}
