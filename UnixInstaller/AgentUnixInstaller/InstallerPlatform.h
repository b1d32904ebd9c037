#pragma once

#include "Base/Common/Platform/IClock.h"
#include "Base/Common/Platform/ICommandRunner.h"
#include "Base/Common/Platform/IFileSystemRoot.h"
#include "Base/Common/Platform/IUserDirectory.h"

#include <chrono>

namespace Korvel::UnixInstaller {

namespace Platform = Korvel::Common::Platform;

/// The operating-system services the installer uses, handed in by main (hosts) or a test (fakes);
/// the installer never reaches the agent's process-wide platform bundle.
struct InstallerPlatform {
    /// Runs the install script, the elevated installer and the uninstall script.
    Platform::ICommandRunner& commands;
    /// Maps "/opt/local/korvel" and "/tmp" (below KORVEL_ROOT in test-hook builds).
    const Platform::IFileSystemRoot& root;
    /// The root user an elevated run switches to.
    const Platform::IUserDirectory& users;
    /// The waits for the install folder.
    const Platform::IClock& clock;
    Platform::ISleeper& sleeper;
    /// Bound on the install script and on an elevated run.
    std::chrono::milliseconds runBound = std::chrono::minutes(30);
};

}  // namespace Korvel::UnixInstaller
