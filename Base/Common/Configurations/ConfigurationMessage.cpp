#include "Base/Common/Configurations/ConfigurationMessage.h"

#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Platform/NestingLimit.h"

#include <boost/property_tree/json_parser.hpp>

#include <ostream>
#include <sstream>

namespace Korvel::Common::Configurations {

namespace pt = boost::property_tree;

namespace {

pt::ptree ParseJson(const std::string& json) {
    pt::ptree tree;
    NestingLimit::ReadJson(json, tree);
    return tree;
}

}  // namespace

ConfigurationMessage::ConfigurationMessage(const std::string& json) { *this = ParseJson(json); }

ConfigurationMessage::ConfigurationMessage(const pt::ptree& tree) { *this = tree; }

ConfigurationMessage& ConfigurationMessage::operator=(const std::string& json) { return *this = ParseJson(json); }

ConfigurationMessage& ConfigurationMessage::operator=(const pt::ptree& tree) {
    id = tree.get<std::uint64_t>("id", 0);
    code = tree.get<std::int64_t>("code", -1);
    parameters.reset();
    if (const auto child = tree.get_child_optional("parameters")) parameters = *child;
    return *this;
}

ConfigurationMessage::operator pt::ptree() const {
    pt::ptree tree;
    tree.put("id", id);
    tree.put("code", code);
    if (parameters) tree.add_child("parameters", *parameters);
    return tree;
}

std::string ConfigurationMessage::ToString() const { return CompactJson(static_cast<pt::ptree>(*this)); }

ConfigurationResponse::ConfigurationResponse(const std::string& json) { *this = ParseJson(json); }

ConfigurationResponse::ConfigurationResponse(const pt::ptree& tree) { *this = tree; }

ConfigurationResponse& ConfigurationResponse::operator=(const std::string& json) { return *this = ParseJson(json); }

ConfigurationResponse& ConfigurationResponse::operator=(const pt::ptree& tree) {
    id = tree.get<std::uint64_t>("id", 0);
    code = tree.get<std::int64_t>("code", -1);
    status = tree.get<bool>("status", false);
    message.reset();
    if (const auto text = tree.get_optional<std::string>("message")) message = *text;
    return *this;
}

ConfigurationResponse::operator pt::ptree() const {
    pt::ptree tree;
    tree.put("id", id);
    tree.put("code", code);
    tree.put("status", status ? "true" : "false");
    if (message) tree.put("message", *message);
    return tree;
}

std::string ConfigurationResponse::ToString() const { return CompactJson(static_cast<pt::ptree>(*this)); }

std::ostream& operator<<(std::ostream& out, const ConfigurationMessage& message) { return out << message.ToString(); }

std::ostream& operator<<(std::ostream& out, const ConfigurationResponse& response) {
    return out << response.ToString();
}

GatewayExchangeSession::GatewayExchangeSession(const pt::ptree& tree) { *this = tree; }

GatewayExchangeSession& GatewayExchangeSession::operator=(const pt::ptree& tree) {
    serviceid = tree.get<std::string>("serviceid", "");
    agentid = tree.get<std::string>("agentid", "");
    // Read through a wider number: an 8-bit one would be read as a character.
    const auto value = tree.get<unsigned>("position", 0);
    position = value <= 255 ? static_cast<std::uint8_t>(value) : 0;
    return *this;
}

GatewayExchangeSession::operator pt::ptree() const {
    pt::ptree tree;
    tree.put("serviceid", serviceid);
    tree.put("agentid", agentid);
    tree.put("position", static_cast<unsigned>(position));
    return tree;
}

}  // namespace Korvel::Common::Configurations
