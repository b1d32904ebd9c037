#pragma once

#include "Base/Common/Platform/ICipherMaterial.h"
#include "Base/Common/Platform/IClock.h"
#include "Base/Common/Platform/IClockSetter.h"
#include "Base/Common/Platform/ICommandRunner.h"
#include "Base/Common/Platform/IConsoleSession.h"
#include "Base/Common/Platform/IFileSystemRoot.h"
#include "Base/Common/Platform/IHostFacts.h"
#include "Base/Common/Platform/ILocationService.h"
#include "Base/Common/Platform/ILoginRecords.h"
#include "Base/Common/Platform/IMountTable.h"
#include "Base/Common/Platform/INetworkConfiguration.h"
#include "Base/Common/Platform/IPhysicalMemory.h"
#include "Base/Common/Platform/IProcessTable.h"
#include "Base/Common/Platform/IPropertyListStore.h"
#include "Base/Common/Platform/IRecordChannels.h"
#include "Base/Common/Platform/IRegistry.h"
#include "Base/Common/Platform/ISystemControls.h"
#include "Base/Common/Platform/ISystemEvents.h"
#include "Base/Common/Platform/IUserDirectory.h"

#include <memory>

namespace Korvel::Common::Platform {

/// The process-wide bundle of operating-system services. Every member is set.
struct Services {
    std::shared_ptr<IClock> clock;
    std::shared_ptr<ISleeper> sleeper;
    std::shared_ptr<IHostFacts> hostFacts;
    std::shared_ptr<IProcessTable> processTable;
    std::shared_ptr<IUserDirectory> userDirectory;
    std::shared_ptr<IConsoleSession> consoleSession;
    std::shared_ptr<IFileSystemRoot> fileSystemRoot;
    std::shared_ptr<ICommandRunner> commandRunner;
    std::shared_ptr<ICipherMaterial> cipherMaterial;
    std::shared_ptr<IPhysicalMemory> physicalMemory;
    std::shared_ptr<IRegistry> registry;
    std::shared_ptr<IPropertyListStore> propertyListStore;
    std::shared_ptr<IRecordChannels> recordChannels;
    std::shared_ptr<INetworkConfiguration> networkConfiguration;
    std::shared_ptr<IMountTable> mountTable;
    std::shared_ptr<ISystemControls> systemControls;
    std::shared_ptr<ILoginRecords> loginRecords;
    std::shared_ptr<ISystemEvents> systemEvents;
    std::shared_ptr<IClockSetter> clockSetter;
    std::shared_ptr<ILocationService> locationService;
};

/// The bundle of this machine's own implementations.
Services HostServices();

/// The services in use; the host ones until Replace is called.
const Services& Current();

/// Installs another bundle (missing members are taken from the host) and returns the previous one.
/// Call it only while no other thread uses the platform (program start, test set-up).
Services Replace(Services services);

inline IClock& Clock() { return *Current().clock; }
inline ISleeper& Sleeper() { return *Current().sleeper; }
inline IHostFacts& HostFacts() { return *Current().hostFacts; }
inline IProcessTable& ProcessTable() { return *Current().processTable; }
inline IUserDirectory& UserDirectory() { return *Current().userDirectory; }
inline IConsoleSession& ConsoleSession() { return *Current().consoleSession; }
inline IFileSystemRoot& FileSystemRoot() { return *Current().fileSystemRoot; }
inline ICommandRunner& CommandRunner() { return *Current().commandRunner; }
inline IPhysicalMemory& PhysicalMemory() { return *Current().physicalMemory; }
inline ICipherMaterial& CipherMaterial() { return *Current().cipherMaterial; }
inline IRegistry& Registry() { return *Current().registry; }
inline IPropertyListStore& PropertyListStore() { return *Current().propertyListStore; }
inline IRecordChannels& RecordChannels() { return *Current().recordChannels; }
inline INetworkConfiguration& NetworkConfiguration() { return *Current().networkConfiguration; }
inline IMountTable& MountTable() { return *Current().mountTable; }
inline ISystemControls& SystemControls() { return *Current().systemControls; }
inline ILoginRecords& LoginRecords() { return *Current().loginRecords; }
inline ISystemEvents& SystemEvents() { return *Current().systemEvents; }
inline IClockSetter& ClockSetter() { return *Current().clockSetter; }
inline ILocationService& LocationService() { return *Current().locationService; }

/// Shorthand for FileSystemRoot().SystemPath(path).
inline std::filesystem::path SystemPath(std::string_view absolutePath) {
    return FileSystemRoot().SystemPath(absolutePath);
}

/// The name the system gives the device node of a BSD device name ("disk3" -> "/dev/disk3"): a text
/// for records and tool arguments, never mapped below a test root.
inline std::string DeviceNodeName(std::string_view bsdName) { return "/dev/" + std::string(bsdName); }

}  // namespace Korvel::Common::Platform
