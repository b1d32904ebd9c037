#include "Base/Common/Platform/RemoteSupportServices.h"

#include "Base/Common/Platform/Host/HostScreenSharingServer.h"
#include "Base/Common/Platform/Host/HostWorkstationAgentTools.h"

namespace Korvel::Common::Platform {

namespace {

RemoteSupportServices HostRemoteSupport() {
    return {std::make_shared<Host::HostScreenSharingServer>(), std::make_shared<Host::HostWorkstationAgentTools>()};
}

RemoteSupportServices& InstalledRemoteSupport() {
    static RemoteSupportServices services = HostRemoteSupport();
    return services;
}

}  // namespace

const RemoteSupportServices& CurrentRemoteSupport() { return InstalledRemoteSupport(); }

RemoteSupportServices ReplaceRemoteSupport(RemoteSupportServices services) {
    const auto host = HostRemoteSupport();
    if (!services.screenSharingServer) services.screenSharingServer = host.screenSharingServer;
    if (!services.workstationAgentTools) services.workstationAgentTools = host.workstationAgentTools;
    RemoteSupportServices previous = std::move(InstalledRemoteSupport());
    InstalledRemoteSupport() = std::move(services);
    return previous;
}

}  // namespace Korvel::Common::Platform
