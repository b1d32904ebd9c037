#include "Base/Common/Platform/Platform.h"

#include "Base/Common/Platform/Host/HostCipherMaterial.h"
#include "Base/Common/Platform/Host/HostClock.h"
#include "Base/Common/Platform/Host/HostClockSetter.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Base/Common/Platform/Host/HostConsoleSession.h"
#include "Base/Common/Platform/Host/HostFacts.h"
#include "Base/Common/Platform/Host/HostLocationService.h"
#include "Base/Common/Platform/Host/HostLoginRecords.h"
#include "Base/Common/Platform/Host/HostMountTable.h"
#include "Base/Common/Platform/Host/HostNetworkConfiguration.h"
#include "Base/Common/Platform/Host/HostPhysicalMemory.h"
#include "Base/Common/Platform/Host/HostProcessTable.h"
#include "Base/Common/Platform/Host/HostRecordChannels.h"
#include "Base/Common/Platform/Host/HostRegistry.h"
#include "Base/Common/Platform/Host/HostSystemControls.h"
#include "Base/Common/Platform/Host/HostSystemEvents.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "Base/Common/Platform/Host/XmlPropertyListStore.h"
#include "Base/Common/Platform/PrefixedFileSystemRoot.h"

namespace Korvel::Common::Platform {

namespace {

Services& Installed() {
    static Services services = HostServices();
    return services;
}

template <typename T>
void FillMissing(std::shared_ptr<T>& member, const std::shared_ptr<T>& host) {
    if (!member) member = host;
}

}  // namespace

Services HostServices() {
    Services services;
    services.clock = std::make_shared<Host::HostClock>();
    services.sleeper = std::make_shared<Host::HostSleeper>();
    services.hostFacts = std::make_shared<Host::HostFacts>();
    services.processTable = std::make_shared<Host::HostProcessTable>();
    services.userDirectory = std::make_shared<Host::HostUserDirectory>();
    services.consoleSession = std::make_shared<Host::HostConsoleSession>();
    services.fileSystemRoot = PrefixedFileSystemRoot::FromEnvironment();
    services.commandRunner = std::make_shared<Host::HostCommandRunner>();
    services.cipherMaterial = std::make_shared<Host::HostCipherMaterial>();
    services.physicalMemory = std::make_shared<Host::HostPhysicalMemory>();
    services.registry = std::make_shared<Host::HostRegistry>();
    services.propertyListStore = std::make_shared<Host::XmlPropertyListStore>();
    services.recordChannels = std::make_shared<Host::HostRecordChannels>();
    services.networkConfiguration = std::make_shared<Host::HostNetworkConfiguration>();
    services.mountTable = std::make_shared<Host::HostMountTable>();
    services.systemControls = std::make_shared<Host::HostSystemControls>();
    services.loginRecords = std::make_shared<Host::HostLoginRecords>();
    services.systemEvents = std::make_shared<Host::HostSystemEvents>();
    services.clockSetter = std::make_shared<Host::HostClockSetter>();
    services.locationService = std::make_shared<Host::HostLocationService>();
    return services;
}

const Services& Current() { return Installed(); }

Services Replace(Services services) {
    const Services host = HostServices();
    FillMissing(services.clock, host.clock);
    FillMissing(services.sleeper, host.sleeper);
    FillMissing(services.hostFacts, host.hostFacts);
    FillMissing(services.processTable, host.processTable);
    FillMissing(services.userDirectory, host.userDirectory);
    FillMissing(services.consoleSession, host.consoleSession);
    FillMissing(services.fileSystemRoot, host.fileSystemRoot);
    FillMissing(services.commandRunner, host.commandRunner);
    FillMissing(services.cipherMaterial, host.cipherMaterial);
    FillMissing(services.physicalMemory, host.physicalMemory);
    FillMissing(services.registry, host.registry);
    FillMissing(services.propertyListStore, host.propertyListStore);
    FillMissing(services.recordChannels, host.recordChannels);
    FillMissing(services.networkConfiguration, host.networkConfiguration);
    FillMissing(services.mountTable, host.mountTable);
    FillMissing(services.systemControls, host.systemControls);
    FillMissing(services.loginRecords, host.loginRecords);
    FillMissing(services.systemEvents, host.systemEvents);
    FillMissing(services.clockSetter, host.clockSetter);
    FillMissing(services.locationService, host.locationService);
    Services previous = std::move(Installed());
    Installed() = std::move(services);
    return previous;
}

}  // namespace Korvel::Common::Platform
