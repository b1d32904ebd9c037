#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"

#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringFunctions.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/property_tree/ptree.hpp>

#include <array>
#include <exception>
#include <system_error>

namespace Korvel::Tabulo {

namespace {

constexpr std::array<const char*, 5> NETWORK_FILE_SYSTEMS = {"smbfs", "nfs", "afpfs", "cifs", "autofs"};

bool IsNetworkFileSystem(const std::string& type) {
    for (const char* name : NETWORK_FILE_SYSTEMS)
        if (boost::algorithm::icontains(type, name)) return true;
    return false;
}

bool MountPathExists(const std::string& unit) {
    if (unit.empty() || unit.find('\0') != std::string::npos) return false;
    std::error_code error;
    return std::filesystem::exists(Korvel::Common::Platform::SystemPath(unit), error);
}

}  // namespace

NetworkDrivesSection::NetworkDrivesSection(std::weak_ptr<Korvel::Common::IDataBase> dataBase)
    : _dataBase(std::move(dataBase)) {}

std::string NetworkDrivesSection::ServerOf(const std::string& source) {
    const auto at = source.rfind('@');
    if (at == std::string::npos) return source;
    const auto slash = source.find('/', at + 1);
    return source.substr(at + 1, slash == std::string::npos ? std::string::npos : slash - at - 1);
}

void NetworkDrivesSection::ParseVolumes(const std::string& listing, std::list<NetworkDriveInfo>& drives) {
    boost::property_tree::ptree tree;
    Korvel::Common::MacXMLToJSONParser parser(listing, tree);
    parser.Parse("plist.array");
    const auto array = tree.get_child_optional("array");
    if (!array) return;
    for (const auto& [unusedKey, entry] : *array) {
        const auto items = entry.get_child_optional("_items");
        if (!items) continue;
        for (const auto& [unusedItemKey, item] : *items) {
            const auto type = item.get_optional<std::string>("spnetworkvolume_fstypename");
            if (!type || !IsNetworkFileSystem(*type)) continue;
            NetworkDriveInfo drive;
            drive.path = trim_copy(item.get<std::string>("spnetworkvolume_mntfromname", ""));
            drive.unit = trim_copy(item.get<std::string>("spnetworkvolume_fsmtnonname", ""));
            drive.server = ServerOf(drive.path);
            if (MountPathExists(drive.unit))
                drives.push_back(std::move(drive));
            else
                KLOG_WRN("Skipping network drive: " + drive.unit + " (Mount path does not exist)");
        }
    }
}

void NetworkDrivesSection::GetInfo(std::list<NetworkDriveInfo>& drives) {
    try {
        ParseVolumes(Korvel::Common::CommandRunner::ExecCommand(COMMAND), drives);
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Error getting network drives info: ") + error.what());
    }
}

}  // namespace Korvel::Tabulo
