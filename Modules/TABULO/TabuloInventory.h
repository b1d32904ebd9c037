#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/MemoryInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/NetworkAdapterInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/OperatingSystemInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"
#include "Modules/TABULO/Actions/TabuloInventoryGenerator.h"
#include "Modules/TABULO/Entities/IdentifierInfo.h"
#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"
#include "Modules/TABULO/Entities/SystemInfo.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

class SectionFactory;

/// One asset-inventory run: gathers every section into the document, writes it, keeps the full
/// document as the reference of the next run, turns it into the incremental document when one is
/// asked for and something changed, and leaves it zipped and encrypted in the outbox.
class TabuloInventory : public ITabuloInventoryGenerator {
public:
    static constexpr const char* EXTENSION = ".jsontabulo";
    static constexpr const char* FALLBACK =
        "TABULO incremental will not be sent. An TABULO total inventory will be sent instead";

    /// Makes the section factory and gathers the main sections; their exceptions (a released
    /// identification system among them) reach the caller.
    TabuloInventory(std::weak_ptr<Korvel::Common::IDataBase> database,
                    std::weak_ptr<Korvel::Common::IIdentificationSystem> identificationSystem,
                    const Korvel::Common::TabuloConfigurationInfo& moduleConfiguration,
                    const Korvel::Common::CommunicationsInfo& communications, std::int32_t profileId,
                    std::chrono::milliseconds locationBound = std::chrono::minutes(5));
    ~TabuloInventory() override;

    /// One run. Every failure is logged; when no document reached the outbox it throws
    /// std::runtime_error with the reason.
    void GenerateInventory(bool incremental) override;
    /// The computer name with its special characters replaced, as UTF-8.
    std::string IdentifierForMac();

    /// The document of this machine, every section in its fixed order.
    std::unique_ptr<InventoryTabuloInfo> GenerateInventoryTabulo();
    /// Writes the document's compact JSON (mode 0600); false when it could not be made or written.
    /// A document that converts to null clears the changes flag and writes nothing.
    bool WriteJsonFile(const InventoryTabuloInfo& document, const std::filesystem::path& path);
    /// Whether the file exists, is a regular file and is not empty (logged when not).
    static bool CheckJsonFile(const std::filesystem::path& path);
    /// The incremental document of the reference file against `current`; throws the reader's errors.
    static std::unique_ptr<InventoryTabuloInfo> GenerateIncrementalInventoryData(
        const std::filesystem::path& reference, std::unique_ptr<InventoryTabuloInfo> current);
    /// Writes the incremental document; true when it was written and holds changes.
    bool ProcessIncrementalInventoryData(const std::filesystem::path& path, const InventoryTabuloInfo* document);
    /// Renames the incremental file onto the working file; false (logged) when that failed.
    static bool RenameIncrementalJsonFile(const std::filesystem::path& from, const std::filesystem::path& to);

    /// Sets the device type from the operating system's type text.
    void GetOperatingSystemType();
    DeviceInfo GetDeviceInfo();
    ConfigurationInfo GetConfigurationInfo() const;
    GeoLocationPoint GetGeoLocationInfo() const;
    LocalUserInfo GetLocalUsersInfo() const;
    std::vector<Korvel::Common::SoftwareRegisteredInfo> GetSoftwareRegisteredInfo() const;

private:
    void InitializeMainSections();
    /// Logs `text`, lets the collector of `getter` fill a new result and gives it.
    template <typename Result, typename Getter>
    Result Collect(const char* text, Getter getter) const;

    std::weak_ptr<Korvel::Common::IDataBase> _database;
    std::weak_ptr<Korvel::Common::IIdentificationSystem> _identificationSystem;
    Korvel::Common::TabuloConfigurationInfo _moduleConfiguration;
    Korvel::Common::CommunicationsInfo _communications;
    std::int32_t _profileId;
    std::chrono::milliseconds _locationBound;
    Korvel::Common::SetupInfo _setup;
    Korvel::Common::OperatingSystemInfo _operatingSystem;
    SystemInfo _system;
    DeviceInfo _device;
    Korvel::Common::MemoryInfo _memory;
    std::list<Korvel::Common::NetworkAdapterInfo> _networkAdapters;
    std::unique_ptr<SectionFactory> _sectionFactory;
    std::list<LocalUserInfo> _localUsers;
    bool _incrementalHasChanges = false;
    IdentifierInfo _identifier;
};

}  // namespace Korvel::Tabulo
