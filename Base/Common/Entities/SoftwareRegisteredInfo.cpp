#include "Base/Common/Entities/SoftwareRegisteredInfo.h"

#include <boost/property_tree/ptree.hpp>

#include <tuple>

namespace Korvel::Common {

SoftwareRegisteredInfo::SoftwareRegisteredInfo(boost::property_tree::ptree const& tree) {
    patch = tree.get<bool>("patch", false);
    name = tree.get<std::string>("name", "");
    uninstallString = tree.get<std::string>("uninstallString", "");
    date = std::chrono::system_clock::time_point{std::chrono::milliseconds(tree.get<std::int64_t>("date", 0))};
    version = tree.get<std::string>("version", "");
    manufacturer = tree.get<std::string>("manufacturer", "");
    size = tree.get<std::int64_t>("size", 0);
    productCode = tree.get<std::string>("productCode", "");
    serial = tree.get<std::string>("serial", "");
    sourcePath = tree.get<std::string>("sourcePath", "");
    installPath = tree.get<std::string>("installPath", "");
    company = tree.get<std::string>("company", "");
    owner = tree.get<std::string>("owner", "");
    userKey = tree.get<std::string>("userKey", "");
    softwareKey = tree.get<std::string>("softwareKey", "");
    helpPath = tree.get<std::string>("helpPath", "");
    supportPath = tree.get<std::string>("supportPath", "");
    updatePath = tree.get<std::string>("updatePath", "");
    systemComponent = tree.get<bool>("systemComponent", false);
}

SoftwareRegisteredInfo::operator json::JSON() const {
    if (date == std::chrono::system_clock::time_point{}) return json::JSON(nullptr);
    json::JSON result = json::JSON::Make(json::JSON::Class::Object);
    result["company"] = company;
    result["date"] = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    result["helpPath"] = helpPath;
    result["installPath"] = installPath;
    result["manufacturer"] = manufacturer;
    result["name"] = name;
    result["owner"] = owner;
    result["patch"] = patch;
    result["serial"] = serial;
    result["productCode"] = productCode;
    result["size"] = size;
    result["softwareKey"] = softwareKey;
    result["sourcePath"] = sourcePath;
    result["supportPath"] = supportPath;
    result["systemComponent"] = systemComponent;
    result["uninstallString"] = uninstallString;
    result["updatePath"] = updatePath;
    result["userKey"] = userKey;
    result["version"] = version;
    return result;
}

bool SoftwareRegisteredInfo::operator==(SoftwareRegisteredInfo const& other) const {
    const auto fields = [](const SoftwareRegisteredInfo& r) {
        return std::tie(r.company, r.date, r.helpPath, r.installPath, r.manufacturer, r.name, r.owner, r.patch,
                        r.softwareKey, r.serial, r.productCode, r.size, r.sourcePath, r.supportPath, r.systemComponent,
                        r.uninstallString, r.updatePath, r.version);
    };
    return fields(*this) == fields(other);
}

}  // namespace Korvel::Common
