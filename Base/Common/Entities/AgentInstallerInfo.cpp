#include "Base/Common/Entities/AgentInstallerInfo.h"

#include "Base/Common/Security/Sha256.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

AgentInstallerInfo& AgentInstallerInfo::operator=(const boost::property_tree::ptree& tree) {
    path = tree.get_optional<std::string>("path").value_or(std::string());
    version = tree.get_optional<std::string>("version").value_or(std::string());
    id = tree.get_optional<std::int64_t>("id").value_or(-1);
    fileName = tree.get_optional<std::string>("fileName").value_or(std::string());
    const auto date = tree.get_optional<std::string>("modificationDate");
    modificationDate = date ? ParseModificationDate(*date) : wxDateTime();
    sha256.reset();
    if (auto digest = tree.get_optional<std::string>("sha256")) sha256 = Sha256FromHex(*digest);
    return *this;
}

wxDateTime AgentInstallerInfo::ParseModificationDate(const std::string& text) {
    constexpr std::size_t LENGTH = 19;
    if (text.size() < LENGTH) return wxDateTime();
    const std::string head = text.substr(0, LENGTH);
    // Digits and separators at their places, so the parser takes nothing shorter.
    for (std::size_t i = 0; i < LENGTH; ++i) {
        const char c = head[i];
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (expected == '0' ? (c < '0' || c > '9') : c != expected) return wxDateTime();
    }
    wxDateTime date;
    if (!date.ParseISOCombined(wxString::FromAscii(head.c_str()), 'T')) return wxDateTime();
    return date;
}

}  // namespace Korvel::Common
