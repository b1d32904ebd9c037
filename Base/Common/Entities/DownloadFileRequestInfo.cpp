#include "Base/Common/Entities/DownloadFileRequestInfo.h"

#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Platform/NestingLimit.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

std::string DownloadFileTypeName(std::int32_t type) {
    switch (type) {
        case static_cast<std::int32_t>(DownloadFileType::Package):
            return "Package";
        case static_cast<std::int32_t>(DownloadFileType::Catalog):
            return "Catalog";
        case static_cast<std::int32_t>(DownloadFileType::AgentProfile):
            return "AgentProfile";
        case static_cast<std::int32_t>(DownloadFileType::Policy):
            return "Policy";
        case static_cast<std::int32_t>(DownloadFileType::Gateway):
            return "Gateway";
        case static_cast<std::int32_t>(DownloadFileType::AgentInstaller):
            return "AgentInstaller";
        default:
            return "Unknown";
    }
}

DownloadFileRequestInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("Id", id);
    tree.put("Type", static_cast<std::int32_t>(type));
    tree.put("Path", path);
    tree.put("CurrentRetry", currentRetry);
    tree.put("MaxRetries", maxRetries);
    return tree;
}

DownloadFileRequestInfo::operator std::string() const {
    return DownloadFileTypeName(static_cast<std::int32_t>(type)) + "/" + std::to_string(id);
}

std::ostream& operator<<(std::ostream& out, const DownloadFileRequestInfo& request) {
    return out << CompactJson(request);
}

std::istream& operator>>(std::istream& in, DownloadFileRequestInfo& request) {
    boost::property_tree::ptree tree;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Korvel::Common::NestingLimit::ReadJson(text, tree);
    const auto id = tree.get<std::int32_t>("Id");
    const auto type = tree.get<std::int32_t>("Type");
    const auto currentRetry = tree.get<std::int32_t>("CurrentRetry");
    const auto maxRetries = tree.get<std::int32_t>("MaxRetries");
    auto path = tree.get<std::string>("Path");
    request.id = id;
    request.type = static_cast<DownloadFileType>(type);
    request.currentRetry = currentRetry;
    request.maxRetries = maxRetries;
    request.path = std::move(path);
    return in;
}

}  // namespace Korvel::Common
