#include "Base/Common/IO/HTTP/HttpSerializer.h"
#include "Base/Common/Platform/NestingLimit.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

namespace Korvel::Common::IO::HTTP {

std::string HttpSerializer::SerializeContent(const boost::property_tree::ptree& tree, BodyContentType type) {
    std::ostringstream out;
    if (type == JSON) {
        boost::property_tree::write_json(out, tree, true);
    } else {
        boost::property_tree::write_xml(out, tree,
                                        boost::property_tree::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    }
    return out.str();
}

boost::property_tree::ptree HttpSerializer::ReadContent(const HttpRequest& message, BodyContentType type) {
    boost::property_tree::ptree tree;
    if (type == JSON)
        NestingLimit::ReadJson(message.body(), tree);
    else
        NestingLimit::ReadXml(message.body(), tree, 0);
    return tree;
}

}  // namespace Korvel::Common::IO::HTTP
