#include "Modules/HELVIO/KONTREL/KontrelInstallerVersionInfo.h"

#include "Base/Common/Security/Sha256.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdio>

namespace Korvel::Helvio {

KontrelInstallerVersionInfo& KontrelInstallerVersionInfo::operator=(const boost::property_tree::ptree& tree) {
    version = tree.get<std::string>("version", "");
    fileName = tree.get<std::string>("fileName", "");
    modificationDate = ParseModificationDate(tree.get<std::string>("modificationDate", ""));
    sha256 = Korvel::Common::Sha256FromHex(tree.get<std::string>("sha256", ""));
    return *this;
}

std::optional<std::chrono::sys_seconds> KontrelInstallerVersionInfo::ParseModificationDate(const std::string& text) {
    if (text.size() < 19) return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    const std::string head = text.substr(0, 19);
    if (std::sscanf(head.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) !=
        6)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 60 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

bool KontrelInstallerVersionInfo::IsPlainComponent(const std::string& text) {
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\0') == std::string::npos;
}

}  // namespace Korvel::Helvio
