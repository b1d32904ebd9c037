#include "CORE/IdentificationSystem/Private/FirstInventory/FirstInventoryHarvester.h"

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SystemWrapper.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CloudMetadataClient.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/DisksInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/MemoryInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/NetworkAdaptersInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/OperatingSystemInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ProcessorsInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SetupInventory.h"

namespace Korvel::CORE {

FirstInventoryHarvester::FirstInventoryHarvester(std::weak_ptr<Common::SmBios> smbios, std::uint64_t profile)
    : _smbios(std::move(smbios)), _profile(profile) {}

Common::FirstInventoryInfo FirstInventoryHarvester::GetFirstInventory() {
    KLOG_ENTER();
    // A table already released leaves memory, setup and processors at their defaults, silently.
    if (const auto smbios = _smbios.lock()) {
        if (smbios->IsValid()) {
            CollectFromSmBios(smbios);
        } else {
            KLOG_INF(NO_BIOS);
            CollectThroughCommandLine();
        }
    }
    CollectNetworkAdapters();
    CollectDisks();
    _info.deviceName = Common::HostInfoProvider::GetHostName();
    CollectOperatingSystem();
    _info.deviceType = ToUtf8(_info.operatingSystem.type);
    CollectDomain();
    _info.agentVersion = GetAgentVersion();
    _info.agentProfile = _profile;
    KLOG_EXIT();
    return _info;
}

// memory = MemoryInventory(smbios), setup = SetupInventory(smbios) (which looks up the cloud
// instance id itself), processors = ProcessorsInventory(smbios), in this order.
void FirstInventoryHarvester::CollectFromSmBios(const std::shared_ptr<Common::SmBios>& smbios) {
    _info.memory = MemoryInventory(smbios).GetInfo();
    _info.setup = SetupInventory(smbios).GetInfo();
    _info.processors = ProcessorsInventory(smbios).GetInfo();
}

// Each collector with a CommandLineWrapper of its own: memory = AlternativeMemoryInventory,
// setup = AlternativeSetupInventory, the setup's cloud id = CloudMetadataClient::GetCloudId of that
// setup, processors = AlternativeProcessorsInventory, in this order.
void FirstInventoryHarvester::CollectThroughCommandLine() {
    _info.memory = AlternativeMemoryInventory(std::make_unique<Common::CommandLineWrapper>()).GetInfo();
    _info.setup = AlternativeSetupInventory(std::make_unique<Common::CommandLineWrapper>()).GetInfo();
    _info.setup.cloudId = CloudMetadataClient().GetCloudId(_info.setup);
    _info.processors = AlternativeProcessorsInventory(std::make_unique<Common::CommandLineWrapper>()).GetInfo();
}

// networkAdapters = NetworkAdaptersInventory.
void FirstInventoryHarvester::CollectNetworkAdapters() { _info.networkAdapters = NetworkAdaptersInventory().GetInfo(); }

// disks = DisksInventory over a CommandLineWrapper of its own (it runs the partitions collector).
void FirstInventoryHarvester::CollectDisks() {
    _info.disks = DisksInventory(std::make_unique<Common::CommandLineWrapper>()).GetInfo();
}

// operatingSystem = OperatingSystemInventory over a SystemWrapper of its own.
void FirstInventoryHarvester::CollectOperatingSystem() {
    _info.operatingSystem = OperatingSystemInventory(std::make_unique<Common::SystemWrapper>()).GetInfo();
}

// domain = DomainInventory.
void FirstInventoryHarvester::CollectDomain() { _info.domain = DomainInventory().GetInfo(); }

}  // namespace Korvel::CORE
