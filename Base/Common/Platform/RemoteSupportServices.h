#pragma once

#include "Base/Common/Platform/IScreenSharingServer.h"
#include "Base/Common/Platform/IWorkstationAgentTools.h"

#include <memory>

namespace Korvel::Common::Platform {

/// The remote-support module's system services: the screen-sharing server and the workstation
/// agent's tools. Host implementations until replaced (by a test's set-up, while no other thread
/// uses them).
struct RemoteSupportServices {
    std::shared_ptr<IScreenSharingServer> screenSharingServer;
    std::shared_ptr<IWorkstationAgentTools> workstationAgentTools;
};

/// The services in use.
const RemoteSupportServices& CurrentRemoteSupport();
/// Installs another bundle (missing members are taken from the host) and returns the previous one.
RemoteSupportServices ReplaceRemoteSupport(RemoteSupportServices services);

inline IScreenSharingServer& ScreenSharingServer() { return *CurrentRemoteSupport().screenSharingServer; }
inline IWorkstationAgentTools& WorkstationAgentTools() { return *CurrentRemoteSupport().workstationAgentTools; }

}  // namespace Korvel::Common::Platform
