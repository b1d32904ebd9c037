#include "Modules/TABULO/Inventory/CSharedResourcesSection.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>

#include <sstream>

namespace Korvel::Tabulo {

namespace {

constexpr const char* DIRECTORY_TOOL = "dscl";
constexpr const char* PATH_MARKER = "dsAttrTypeNative:directory_path:";
constexpr const char* NAME_MARKER = "RecordName:";

}  // namespace

std::vector<std::string> CSharedResourcesSection::ParseNames(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

SharedResourceInfo CSharedResourcesSection::ParseShare(const std::string& name, const std::string& reading) {
    SharedResourceInfo share;
    share.name = WxStringFromStdString(name);
    share.type = "Shared Folder";
    // An attribute whose value stands on the next line joins its name line.
    std::istringstream lines(boost::algorithm::replace_all_copy(reading, ":\n", ":"));
    std::string path;
    std::string description;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(PATH_MARKER) != std::string::npos) {
            path = boost::algorithm::erase_all_copy(line, PATH_MARKER);
        } else if (line.find(NAME_MARKER) != std::string::npos) {
            description = boost::algorithm::erase_all_copy(line, NAME_MARKER);
        }
    }
    share.path = path.empty() ? wxString("$HOME") : WxStringFromStdString(path);
    share.description = WxStringFromStdString(description);
    return share;
}

void CSharedResourcesSection::GetInfo(std::list<SharedResourceInfo>& shares) {
    auto& runner = Korvel::Common::Platform::CommandRunner();
    const auto listing = runner.Run({DIRECTORY_TOOL, {".", "-list", "/SharePoints"}});
    for (const auto& name : ParseNames(listing.output)) {
        // The name reaches the tool as one argument and nothing else.
        const auto reading = runner.Run({DIRECTORY_TOOL, {".", "-read", "/SharePoints/" + name}});
        shares.push_back(ParseShare(name, reading.output));
    }
}

}  // namespace Korvel::Tabulo
