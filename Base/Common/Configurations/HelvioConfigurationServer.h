#pragma once

#include "Base/Common/Configurations/HelvioAsyncConfiguration.h"
#include "Base/Common/Entities/Configuration/HelvioConfigurationInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace Korvel::Common::IO::HTTP {
class HttpServerController;
}

namespace Korvel::Common::Configurations {

/// The serving side of the loopback configuration channel: a TLS server on the first free port of
/// 9531-9580 on 127.0.0.1, with a key and certificate of its own (HelvioChannelCertificate), that
/// answers only requests carrying the channel key, keeps the last remote-support section received
/// and calls the callback registered for each message's code.
class HelvioConfigurationServer : public HelvioAsyncConfiguration<ConfigurationResponse, ConfigurationMessage> {
public:
    static constexpr std::uint16_t FIRST_PORT = 9531;
    static constexpr std::uint16_t LAST_PORT = 9580;
    /// TLS on the server side.
    static constexpr bool HELVIO_COMMUNICATION_SECURE = true;
    using Callback = std::function<void(const ConfigurationMessage&)>;

    /// The singleton, created (and its server opened) on first use; it lives until the process ends.
    static std::shared_ptr<HelvioConfigurationServer> GetInstance();

    /// Opens and starts the server on the first free port; without one, GetHTTPPort gives 0.
    HelvioConfigurationServer();
    ~HelvioConfigurationServer() override;

    /// Stores the callback of a code, replacing an earlier one.
    void RegisterCallback(std::int64_t code, Callback callback);
    /// Handles one received message and gives the response.
    ConfigurationResponse OnMessageCallback(const ConfigurationMessage& message);
    /// The last section received; empty until one arrived.
    std::shared_ptr<HelvioConfigurationInfo> GetHelvioConfigurationInfo() const;
    /// The port in use, 0 when no server could be opened.
    std::uint32_t GetHTTPPort() const { return _port; }
    void Stop();

private:
    mutable std::mutex _configurationMutex;
    std::shared_ptr<HelvioConfigurationInfo> _configuration;
    std::unique_ptr<IO::HTTP::HttpServerController> _server;
    std::mutex _callbacksMutex;
    std::map<std::int64_t, Callback> _callbacks;
    std::uint32_t _port = 0;
};

}  // namespace Korvel::Common::Configurations
