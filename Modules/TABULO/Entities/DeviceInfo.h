#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <cstdint>
#include <string>

namespace Korvel::Tabulo {

/// The "device" section: who the computer is and when its inventory was gathered. Written only:
/// a document read back keeps the defaults, and the section is never compared.
class DeviceInfo : public Korvel::Common::ISerializerJson {
public:
    /// The device identifier.
    std::string alias;
    /// The agent GUID issued by the server; empty while the agent has none.
    std::string guid;
    /// When the section was gathered, in milliseconds since 1970-01-01 UTC.
    std::int64_t assetDate = 0;
    /// Host name.
    std::string name;
    std::string description;
    /// DNS search domain.
    std::string domain;
    std::string workGroup;
    /// User of the most recent login.
    std::string userName;
    /// Nothing fills it on this platform.
    std::string server;
    /// Device kind: 0 workstation, 1 laptop, 2 server.
    std::uint8_t type = 0;

    /// The ten members, "assetDate" and "type" as numbers.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
