#include "Modules/TABULO/TabuloInventory.h"

#include "Base/Common/Entities/OperatingSystemType.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Outbox/AgentEncryptFile.h"
#include "Base/Common/Outbox/OutboxChain.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/CharacterConverter.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/HostFileName.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Modules/TABULO/DataAccess/TabuloDataSource.h"
#include "Modules/TABULO/IncrementalInventory/TabuloIncrementalInventory.h"
#include "Modules/TABULO/Inventory/GeoLocationCommon.h"
#include "Modules/TABULO/SectionFactory.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Korvel::Tabulo {

namespace fs = std::filesystem;
using Korvel::Common::OperatingSystemType;

namespace {

constexpr const char* OPEN_FAILED = "Failed to open the output file";

/// Writes the text into a file only its owner may read, replacing what it held. A file that could
/// not be written whole (a full disk) is removed: a cut or empty document is never left behind.
bool WritePrivateFile(const fs::path& path, const std::string& text) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) return false;
    const bool written = ::fchmod(descriptor, 0600) == 0 && WriteWhole(descriptor, text.data(), text.size());
    if (::close(descriptor) == 0 && written) return true;
    std::error_code ignored;
    fs::remove(path, ignored);
    return false;
}

}  // namespace

TabuloInventory::TabuloInventory(std::weak_ptr<Korvel::Common::IDataBase> database,
                                 std::weak_ptr<Korvel::Common::IIdentificationSystem> identificationSystem,
                                 const Korvel::Common::TabuloConfigurationInfo& moduleConfiguration,
                                 const Korvel::Common::CommunicationsInfo& communications, std::int32_t profileId,
                                 std::chrono::milliseconds locationBound)
    : _database(std::move(database)),
      _identificationSystem(std::move(identificationSystem)),
      _moduleConfiguration(moduleConfiguration),
      _communications(communications),
      _profileId(profileId),
      _locationBound(locationBound),
      _sectionFactory(std::make_unique<SectionFactory>(_identificationSystem, _database)) {
    InitializeMainSections();
}

TabuloInventory::~TabuloInventory() { _sectionFactory.reset(); }

template <typename Result, typename Getter>
Result TabuloInventory::Collect(const char* text, Getter getter) const {
    KLOG_DBG(text);
    Result result;
    if (auto section = ((*_sectionFactory).*getter)()) section->GetInfo(result);
    return result;
}

void TabuloInventory::InitializeMainSections() {
    _networkAdapters = Collect<decltype(_networkAdapters)>("Retrieving network adapters section",
                                                           &SectionFactory::GetNetworkAdaptersSection);
    _setup = Collect<decltype(_setup)>("Retrieving setup section", &SectionFactory::GetSetupSection);
    _operatingSystem = Collect<decltype(_operatingSystem)>("Retrieving operating system section",
                                                           &SectionFactory::GetOperatingSystemSection);
    _system = Collect<decltype(_system)>("Retrieving system section", &SectionFactory::GetSystemSection);
    _localUsers = Collect<decltype(_localUsers)>("Retrieving Users Information", &SectionFactory::GetLocalUsersSection);
    _memory = Collect<decltype(_memory)>("Retrieving memory section", &SectionFactory::GetMemorySection);
}

std::unique_ptr<InventoryTabuloInfo> TabuloInventory::GenerateInventoryTabulo() {
    using F = SectionFactory;
    auto document = std::make_unique<InventoryTabuloInfo>();
    InventoryTabuloInfo& d = *document;
    d.cdrom = Collect<decltype(d.cdrom)>("Retrieving cdrom section", &F::GetCdromSection);
    d.agentConfiguration = GetConfigurationInfo();
    d.device = GetDeviceInfo();
    d.drivers = Collect<decltype(d.drivers)>("Retrieving hardware section", &F::GetHardwareSection);
    KLOG_DBG("Retrieving feature section");
    d.features.clear();
    d.location = GetGeoLocationInfo();
    d.localUsers = GetLocalUsersInfo();
    d.keyboard = Collect<decltype(d.keyboard)>("Retrieving keyboard section", &F::GetKeyboardSection);
    d.displays = Collect<decltype(d.displays)>("Retrieving monitor section", &F::GetMonitorsSection);
    d.networkAdapter = _networkAdapters;
    d.unitMappings =
        Collect<decltype(d.unitMappings)>("Retrieving network drives section", &F::GetNetworkDrivesSection);
    d.os = _operatingSystem;
    d.printer = Collect<decltype(d.printer)>("Retrieving printer section", &F::GetPrinterSection);
    d.startupCommand = Collect<decltype(d.startupCommand)>("Retrieving run command section", &F::GetRunCommandsSection);
    d.service = Collect<decltype(d.service)>("Retrieving service section", &F::GetServicesSection);
    d.sharedResources =
        Collect<decltype(d.sharedResources)>("Retrieving shared resources section", &F::GetSharedResourcesSection);
    d.bios = Collect<decltype(d.bios)>("Retrieving bios section", &F::GetBiosSection);
    d.boards = Collect<decltype(d.boards)>("Retrieving boardslots section", &F::GetBoardSlotsSection);
    d.videoCards = Collect<decltype(d.videoCards)>("Retrieving video section", &F::GetVideoSection);
    d.software = GetSoftwareRegisteredInfo();
    d.storeSoftware = Collect<decltype(d.storeSoftware)>("Retrieving store software (MSIX/APPX) section",
                                                         &F::GetStoreSoftwareSection);
    d.disk = Collect<decltype(d.disk)>("Retrieving physical disk section", &F::GetPhysicalDiskSection);
    d.memorySlot.assign(_memory.devices.begin(), _memory.devices.end());
    d.memory = _memory;
    d.portConnectors.assign(_setup.portConnectors.begin(), _setup.portConnectors.end());
    d.processorSlot = Collect<decltype(d.processorSlot)>("Retrieving processor section", &F::GetProcessorsSection);
    d.setup = _setup;
    return document;
}

ConfigurationInfo TabuloInventory::GetConfigurationInfo() const {
    KLOG_DBG("Retrieving configuration section");
    ConfigurationInfo configuration;
    configuration.agentVersion = WxStringFromStdString(GetAgentVersion());
    configuration.profile = _profileId;
    return configuration;
}

GeoLocationPoint TabuloInventory::GetGeoLocationInfo() const {
    KLOG_DBG("Retrieving Geolocation section");
    return GeoLocationCommon(_locationBound).GetLocation();
}

LocalUserInfo TabuloInventory::GetLocalUsersInfo() const {
    KLOG_DBG("Retrieving local user section");
    return _localUsers.size() == 1 ? _localUsers.front() : LocalUserInfo();
}

std::vector<Korvel::Common::SoftwareRegisteredInfo> TabuloInventory::GetSoftwareRegisteredInfo() const {
    KLOG_DBG("Retrieving software registered section");
    auto section = _sectionFactory->GetSoftwareRegisteredSection();
    const TabuloDataSource dataSource(_database);
    std::vector<Korvel::Common::SoftwareRegisteredInfo> software;
    software.reserve(8192);
    section->GetInfo(software);
    return software;
}

void TabuloInventory::GetOperatingSystemType() {
    const std::string type = _operatingSystem.type.utf8_string();
    _system.deviceType = OperatingSystemType::Workstation;
    for (const auto kind : {OperatingSystemType::Workstation, OperatingSystemType::Server, OperatingSystemType::Laptop})
        if (boost::algorithm::iequals(type, OperatingSystemType::ToString(kind))) {
            _system.deviceType = static_cast<std::uint8_t>(kind);
            return;
        }
}

DeviceInfo TabuloInventory::GetDeviceInfo() {
    KLOG_DBG("Retrieving device section");
    _device.guid = std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetGuid();
    GetOperatingSystemType();
    _device.name = _system.hostName.utf8_string();
    _device.assetDate = std::chrono::duration_cast<std::chrono::milliseconds>(
                            Korvel::Common::Platform::Clock().Now().time_since_epoch())
                            .count();
    _device.description = _system.serverDescription.utf8_string();
    _device.domain = _system.domain.utf8_string();
    _device.server = _system.server.utf8_string();
    _device.type = _system.deviceType;
    _device.userName = _system.userName.utf8_string();
    _device.workGroup = _system.workgroup.utf8_string();
    _identifier.value =
        WxStringFromStdString(Korvel::Common::CharacterConverter::ChangeSpecialCharacter(IdentifierForMac()));
    _device.alias = _identifier.value.utf8_string();
    return _device;
}

std::string TabuloInventory::IdentifierForMac() {
    KLOG_ENTER();
    std::string identifier = Korvel::Common::CharacterConverter::ChangeSpecialCharacter(_system.hostName.utf8_string());
    KLOG_EXIT();
    return identifier;
}

bool TabuloInventory::WriteJsonFile(const InventoryTabuloInfo& document, const fs::path& path) {
    json::JSON value;
    try {
        value = static_cast<json::JSON>(document);
    } catch (const std::exception&) {
        _incrementalHasChanges = false;
        KLOG_ERR("Failed to generate data for creating JSON file");
        return false;
    }
    if (value.IsNull()) {
        _incrementalHasChanges = false;
        return true;
    }
    if (!WritePrivateFile(path, value.strUgly())) {
        KLOG_ERR(OPEN_FAILED);
        return false;
    }
    KLOG_DBG("JSON data written to file successfully");
    return true;
}

bool TabuloInventory::CheckJsonFile(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        if (error)
            KLOG_ERR(boost::format("Error checking existence of JSON file at '%1%': %2%") % path.string() %
                     error.message());
        else
            KLOG_ERR(boost::format("The JSON file at the specified location '%1%' does not exist") % path.string());
        return false;
    }
    // Only a regular file is a reference: opening a FIFO or a device would block or never end, and
    // a link is nothing this module writes. Anything else reads as no reference, as a missing one.
    const fs::file_status kind = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(kind)) {
        KLOG_ERR(boost::format("The JSON file at the specified location '%1%' is not a regular file") % path.string());
        return false;
    }
    // A failing emptiness test that answers "not empty" leaves the file usable: nothing to report.
    if (!fs::is_empty(path, error)) return true;
    if (error)
        KLOG_ERR(boost::format("Error checking if JSON file at '%1%' is empty: %2%") % path.string() % error.message());
    else
        KLOG_ERR(boost::format("The JSON file at the specified location '%1%' is empty") % path.string());
    return false;
}

std::unique_ptr<InventoryTabuloInfo> TabuloInventory::GenerateIncrementalInventoryData(
    const fs::path& reference, std::unique_ptr<InventoryTabuloInfo> current) {
    std::ifstream in(reference, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    boost::property_tree::ptree tree;
    // The reader recurses once per level: nesting past the limit is a parse error, not a crash.
    Korvel::Common::NestingLimit::ReadJson(text.str(), tree);
    auto previous = std::make_unique<InventoryTabuloInfo>(tree);
    const TabuloIncrementalInventory comparison(std::move(previous), std::move(current));
    return comparison.GenerateIncrementalInventoryTabulo();
}

bool TabuloInventory::ProcessIncrementalInventoryData(const fs::path& path, const InventoryTabuloInfo* document) {
    if (document == nullptr) {
        KLOG_ERR("Failed to generate incremental inventory data");
        return false;
    }
    // An incremental file that was not written must not send the full document under its name.
    if (!WriteJsonFile(*document, path)) return false;
    if (_incrementalHasChanges) return true;
    KLOG_INF("No new updates. TABULO incremental inventory will not be sent");
    return false;
}

bool TabuloInventory::RenameIncrementalJsonFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (!fs::exists(from, error)) {
        KLOG_ERR(boost::format("Incremental file does not exist: %1%") % error.message());
        return false;
    }
    fs::rename(from, to, error);
    if (error) {
        KLOG_ERR(boost::format("Error renaming file: %1%") % error.message());
        return false;
    }
    KLOG_DBG("JSON TABULO incremental inventory file renamed successfully");
    return true;
}

void TabuloInventory::GenerateInventory(bool incremental) {
    KLOG_ENTER();
    const std::string host = Korvel::Common::HostFileName(Korvel::Common::HostInfoProvider::GetHostName());
    std::string failure = "the inventory document did not reach the outbox";
    bool sent = false;
    fs::path pending;  // this run's full document until it may become the reference
    try {
        const fs::path temp = Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData();
        fs::create_directories(temp);
        const fs::path working = temp / (host + EXTENSION);
        const fs::path incrementalFile = temp / (host + "-incremental" + EXTENSION);
        const fs::path archive = temp / (host + "tabulo.zip");
        const fs::path data = Korvel::Common::Paths(Korvel::Common::Paths::Data).AppData();
        const fs::path reference = data / (host + EXTENSION);
        pending = data / (host + "-pending" + EXTENSION);

        std::unique_ptr<InventoryTabuloInfo> document = GenerateInventoryTabulo();
        // Nothing else may be packed or sent when this run's document is not on disk.
        if (!WriteJsonFile(*document, working)) throw std::runtime_error(OPEN_FAILED);

        if (incremental) {
            _incrementalHasChanges = true;
            bool sendTotal = !CheckJsonFile(reference);
            if (!sendTotal) {
                try {
                    const auto changes = GenerateIncrementalInventoryData(reference, std::move(document));
                    sendTotal = !ProcessIncrementalInventoryData(incrementalFile, changes.get());
                } catch (const boost::property_tree::json_parser_error& error) {
                    KLOG_ERR(boost::format("TABULO incremental inventory will not be sent due to a JSON parsing "
                                           "error: %1%") %
                             error.what());
                    sendTotal = true;
                } catch (const std::exception& error) {
                    KLOG_ERR(boost::format("TABULO incremental inventory will not be sent due to an error: %1%") %
                             error.what());
                    sendTotal = true;
                }
            }
            if (sendTotal) {
                incremental = false;
                KLOG_WRN(FALLBACK);
            }
        }

        // The full document becomes the reference only once it is in the outbox: a run that
        // sends nothing keeps the previous reference, so the next incremental run reports these
        // changes again.
        const bool newReference = CopyFileToDestination(working, pending);
        if (newReference) {
            std::error_code ignored;
            fs::permissions(pending, fs::perms::owner_read | fs::perms::owner_write, ignored);
        } else {
            KLOG_ERR(boost::format("Unable to copy %1% to %2%") % working % reference);
        }
        if (incremental && !RenameIncrementalJsonFile(incrementalFile, working)) {
            // The working file still holds the full document: it goes out as a total one.
            incremental = false;
            KLOG_WRN(FALLBACK);
        }
        if (!CompressFile(working, archive)) {
            const auto message = boost::format("Unable to compress %1% from %2%") % archive % working;
            KLOG_ERR(message);
            throw std::runtime_error(message.str());
        }
        if (!AgentEncryptFile(archive, working)) {
            const auto message = boost::format("Unable to Encrypt %1% from %2%") % working % archive;
            KLOG_ERR(message);
            throw std::runtime_error(message.str());
        }
        KLOG_DBG("Going out Inventory");
        const auto moved = MoveIntoOutbox(fs::path(working), incremental);
        if (!moved) throw std::runtime_error("the inventory document could not be moved into the outbox");
        sent = true;
        // A total document replaces the ones still waiting, once it is there itself.
        if (!incremental) {
            const boost::filesystem::path out = Korvel::Common::Paths(Korvel::Common::Paths::Out).AppData().string();
            DeleteExtensionInPath(EXTENSION, out, {out / ".", out / "..", moved->string()});
        }
        std::error_code renamed;
        if (newReference) fs::rename(pending, reference, renamed);
        if (renamed)
            KLOG_ERR(boost::format("Unable to copy %1% to %2%: %3%") % pending % reference % renamed.message());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to generate tabulo inventory: %1%") % error.what());
        failure = error.what();
    }
    // Gone once it became the reference; a copy left from a run that failed is never read.
    if (!pending.empty()) {
        std::error_code ignored;
        fs::remove(pending, ignored);
    }
    KLOG_EXIT();
    if (!sent) throw std::runtime_error(failure);
}

}  // namespace Korvel::Tabulo
