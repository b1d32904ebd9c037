#include <utility>

#include "Base/Common/Configurations/HelvioConfigurationServer.h"

#include "Base/Common/Configurations/HelvioChannelCertificate.h"
#include "Base/Common/Configurations/HelvioChannelKey.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/IO/HTTP/HttpSerializer.h"
#include "Base/Common/IO/HTTP/HttpServerController.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Common::Configurations {

std::shared_ptr<HelvioConfigurationServer> HelvioConfigurationServer::GetInstance() {
    static const auto instance = std::make_shared<HelvioConfigurationServer>();
    return instance;
}

HelvioConfigurationServer::HelvioConfigurationServer() {
    for (std::uint32_t port = FIRST_PORT; port <= LAST_PORT; ++port) {
        try {
            const auto channelPort = static_cast<std::uint16_t>(port);
            _server = std::make_unique<IO::HTTP::HttpServerController>(
                channelPort, HELVIO_COMMUNICATION_SECURE, true, 1, 2,
                IO::HTTP::HttpServerController::DEFAULT_CONNECTION_DEADLINE,
                IO::HTTP::HttpServerController::DEFAULT_KEY_PASSWORD, HelvioChannelCertificate::Files(channelPort));
            _port = port;
            break;
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Error creating server %1%") % error.what());
        } catch (...) {
        }
        Platform::Sleeper().SleepFor(std::chrono::milliseconds(10));
    }
    if (!_server) {
        KLOG_ERR("Unable to start HELVIO Configuration server");
        return;
    }
    namespace http = boost::beast::http;
    _server->RegisterHandler(
        http::verb::post, "/configuration",
        [this](const IO::HTTP::HttpRequest& request, IO::HTTP::HttpResponse& response,
               const std::vector<IO::HTTP::PathArgument>&) {
            const auto authorization = request.find(http::field::authorization);
            if (authorization == request.end() || !HelvioChannelKey::Matches(std::string(authorization->value()))) {
                response.result(http::status::forbidden);
                return;
            }
            response.result(http::status::ok);
            response.set(http::field::content_type, "application/json");
            ConfigurationMessage message;
            IO::HTTP::HttpSerializer::DeserializeContent(request, message, IO::HTTP::BodyContentType::JSON);
            const auto answer = OnMessageCallback(message);
            response.body() = IO::HTTP::HttpSerializer::SerializeContent(
                static_cast<boost::property_tree::ptree>(answer), IO::HTTP::BodyContentType::JSON);
        });
    _server->RunAsync();
    KLOG_INF(boost::format("HELVIO Configuration server started with port %1%") % _port);
}

HelvioConfigurationServer::~HelvioConfigurationServer() { Stop(); }

void HelvioConfigurationServer::Stop() {
    if (_server) _server->Stop();
}

void HelvioConfigurationServer::RegisterCallback(std::int64_t code, Callback callback) {
    std::lock_guard lock(_callbacksMutex);
    _callbacks[code] = std::move(callback);
}

ConfigurationResponse HelvioConfigurationServer::OnMessageCallback(const ConfigurationMessage& message) {
    KLOG_INF(boost::format("New Message received in Server %1%") %
             AgentConfigurationInfo::MaskForLog(message.ToString()));
    ConfigurationResponse response;
    if (message.code == UPDATE_HELVIO_CONFIGURATION) {
        response.id = message.id;
        response.code = message.code;
        if (message.parameters) {
            try {
                auto section = std::make_shared<HelvioConfigurationInfo>(*message.parameters);
                std::lock_guard lock(_configurationMutex);
                _configuration = std::move(section);
                response.status = true;
            } catch (const std::exception&) {
                // Not a section: the previous one stays.
            }
        }
    }
    Callback callback;
    {
        std::lock_guard lock(_callbacksMutex);
        if (const auto found = _callbacks.find(message.code); found != _callbacks.end()) callback = found->second;
    }
    if (callback) callback(message);
    return response;
}

std::shared_ptr<HelvioConfigurationInfo> HelvioConfigurationServer::GetHelvioConfigurationInfo() const {
    std::lock_guard lock(_configurationMutex);
    return _configuration;
}

}  // namespace Korvel::Common::Configurations
