#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <list>
#include <memory>
#include <string>

namespace Korvel::Common {
class IDataBase;
}  // namespace Korvel::Common

namespace Korvel::Tabulo {

/// The mounted network volumes that system_profiler lists, as mapped drives.
class NetworkDrivesSection : public Korvel::Common::ISection<std::list<NetworkDriveInfo>> {
public:
    /// The fixed command line of the volume listing.
    static constexpr const char* COMMAND = "system_profiler SPNetworkVolumeDataType -xml";

    /// Takes the agent database as the factory hands it; it is not used.
    explicit NetworkDrivesSection(std::weak_ptr<Korvel::Common::IDataBase> dataBase = {});

    /// Appends the volumes of the listing whose mount point exists; output that is not the
    /// listing is logged as an error, and what was appended before stays.
    void GetInfo(std::list<NetworkDriveInfo>& drives) override;

    /// Appends the network volumes of a listing (see GetInfo). Throws the parser's errors.
    static void ParseVolumes(const std::string& listing, std::list<NetworkDriveInfo>& drives);
    /// The server of a mount source: the text after the last "@" up to the next "/" (or the end);
    /// the whole source when it holds no "@".
    static std::string ServerOf(const std::string& source);

private:
    [[maybe_unused]] std::weak_ptr<Korvel::Common::IDataBase> _dataBase;
};

}  // namespace Korvel::Tabulo
