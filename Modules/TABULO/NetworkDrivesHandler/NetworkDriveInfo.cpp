#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Tabulo {

NetworkDriveInfo::NetworkDriveInfo(const boost::property_tree::ptree& tree)
    : unit(tree.get<std::string>("unit", "")),
      path(tree.get<std::string>("path", "")),
      server(tree.get<std::string>("server", "")) {}

NetworkDriveInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("id", id);
    tree.put("unit", unit);
    tree.put("path", path);
    tree.put("server", server);
    return tree;
}

NetworkDriveInfo::operator json::JSON() const {
    json::JSON value;
    value["path"] = path;
    value["server"] = server;
    value["unit"] = unit;
    return value;
}

bool NetworkDriveInfo::operator==(const NetworkDriveInfo& other) const {
    return unit == other.unit && path == other.path && server == other.server;
}

}  // namespace Korvel::Tabulo
