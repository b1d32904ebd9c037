#pragma once

#include <boost/property_tree/ptree.hpp>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace Korvel::Common::Configurations {

/// Message codes of the loopback configuration channel.
enum HelvioConfigurationCodes : std::int64_t { UPDATE_HELVIO_CONFIGURATION = 3101 };

/// A message of the channel: {"id", "code", "parameters"}. Valid when id is not 0 and code > 0.
struct ConfigurationMessage {
    std::uint64_t id = 0;
    std::int64_t code = 0;
    std::optional<boost::property_tree::ptree> parameters;

    ConfigurationMessage() = default;
    /// Parses JSON text; malformed text throws the JSON reader's parse error.
    explicit ConfigurationMessage(const std::string& json);
    explicit ConfigurationMessage(const boost::property_tree::ptree& tree);
    ConfigurationMessage& operator=(const std::string& json);
    /// Absent or unreadable keys read as id 0 and code -1; "parameters" is taken whole.
    ConfigurationMessage& operator=(const boost::property_tree::ptree& tree);
    operator boost::property_tree::ptree() const;
    /// The compact one-line JSON form.
    operator std::string() const { return ToString(); }
    std::string ToString() const;
    explicit operator bool() const { return id != 0 && code > 0; }
};

/// The answer of the channel: {"id", "code", "status"} and "message" when set.
struct ConfigurationResponse {
    std::uint64_t id = 0;
    std::int64_t code = 0;
    bool status = false;
    std::optional<std::string> message;

    ConfigurationResponse() = default;
    explicit ConfigurationResponse(const std::string& json);
    explicit ConfigurationResponse(const boost::property_tree::ptree& tree);
    ConfigurationResponse& operator=(const std::string& json);
    ConfigurationResponse& operator=(const boost::property_tree::ptree& tree);
    operator boost::property_tree::ptree() const;
    operator std::string() const { return ToString(); }
    std::string ToString() const;
    explicit operator bool() const { return id != 0 && code > 0; }
};

std::ostream& operator<<(std::ostream& out, const ConfigurationMessage& message);
std::ostream& operator<<(std::ostream& out, const ConfigurationResponse& response);

/// The remote-support module's gateway exchange data.
struct GatewayExchangeSession {
    std::string serviceid;
    std::string agentid;
    /// Written and read as a decimal number.
    std::uint8_t position = 0;

    GatewayExchangeSession() = default;
    explicit GatewayExchangeSession(const boost::property_tree::ptree& tree);
    GatewayExchangeSession& operator=(const boost::property_tree::ptree& tree);
    operator boost::property_tree::ptree() const;
};

/// One queued message and the moment after which it is dropped.
template <typename Message>
struct HelvioConfMessageWait {
    static constexpr std::chrono::milliseconds MAX_WAIT_TIME{120000};
    Message message;
    std::chrono::system_clock::time_point deadline;
};

}  // namespace Korvel::Common::Configurations
