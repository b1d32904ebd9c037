#include "Modules/HELVIO/Entities/SessionData.h"

#include <boost/property_tree/json_parser.hpp>

#include <ostream>
#include <sstream>

namespace Korvel::Helvio {

SessionData::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("requiresAuthorization", requiresAuthorization);
    tree.put("response", response);
    tree.put("requestId", requestId);
    tree.put("password", password);
    tree.put("sessionToken", sessionToken);
    tree.put("userName", userName);
    tree.put("port", port);
    tree.put("localIp", localIp);
    return tree;
}

std::string SessionData::LogText() const {
    std::ostringstream text;
    text << " RequiresAuthorization:" << (requiresAuthorization ? 1 : 0) << " RequestId:" << requestId
         << " UserName:" << userName << " Port:" << port;
    return text.str();
}

std::ostream& operator<<(std::ostream& out, const SessionData& session) {
    std::ostringstream json;
    boost::property_tree::write_json(json, static_cast<boost::property_tree::ptree>(session), false);
    std::string text = json.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return out << text;
}

}  // namespace Korvel::Helvio
