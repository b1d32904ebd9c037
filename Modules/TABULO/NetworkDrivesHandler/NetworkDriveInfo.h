#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/serialization/string.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Tabulo {

/// One mapped network drive of a user session, as the user process relays it to the service.
class NetworkDriveInfo : public Korvel::Common::ISerializerJson {
public:
    /// The identity the user process gives it (the hash of the path); 0 otherwise.
    std::uint64_t id = 0;
    std::string unit;
    std::string path;
    std::string server;

    NetworkDriveInfo() = default;
    NetworkDriveInfo(const NetworkDriveInfo&) = default;
    NetworkDriveInfo& operator=(const NetworkDriveInfo&) = default;
    /// Reads "unit", "path" and "server" (each empty when absent); the id stays 0.
    explicit NetworkDriveInfo(const boost::property_tree::ptree& tree);
    virtual ~NetworkDriveInfo() = default;

    /// "id", "unit", "path", "server".
    operator boost::property_tree::ptree() const;
    /// "path", "server" and "unit"; no id.
    operator json::JSON() const override;

    /// Unit, path and server are equal; the id is not compared.
    bool operator==(const NetworkDriveInfo& other) const;
    bool operator!=(const NetworkDriveInfo& other) const { return !(*this == other); }
    /// The units are equal.
    bool HasSameKey(const NetworkDriveInfo& other) const { return unit == other.unit; }

    /// Boost serialization, in archive order: id, unit, path, server.
    template <typename Archive>
    void serialize(Archive& archive, const unsigned int /*version*/) {
        archive& id;
        archive& unit;
        archive& path;
        archive& server;
    }
};

}  // namespace Korvel::Tabulo
