#include "Base/Common/Entities/FileInformationResponseInfo.h"

#include "Base/Common/Security/Sha256.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

FileInformationResponseInfo& FileInformationResponseInfo::operator=(const boost::property_tree::ptree& tree) {
    available = tree.get_optional<bool>("available").value_or(false);
    notFound = tree.get_optional<bool>("notFound").value_or(true);
    lastModified = wxDateTime(static_cast<time_t>(tree.get_optional<std::int64_t>("lastModified").value_or(0)));
    length = tree.get_optional<std::uint64_t>("length").value_or(0);
    name = tree.get_optional<std::string>("name").value_or(std::string());
    const auto digest = tree.get_optional<std::string>("sha256");
    sha256 = digest ? Sha256FromHex(*digest) : std::nullopt;
    return *this;
}

}  // namespace Korvel::Common
