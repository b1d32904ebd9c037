// Verbs of the notification hub, device enrollment and the loopback configuration channel.
#include "Base/Common/Communication/EnrollmentManager.h"
#include "Base/Common/Configurations/HelvioConfigurationClient.h"
#include "Base/Common/Configurations/HelvioConfigurationServer.h"
#include "Base/Common/IO/Hub/MessageController.h"
#include "Base/Common/Platform/Platform.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <iostream>
#include <sstream>

namespace Korvel::Probe {

namespace {

using namespace Korvel::Common;

void Wait(std::chrono::milliseconds duration) { Platform::Sleeper().SleepFor(duration); }

// helvio-server <seconds>: serves the channel that long, printing the port first.
int HelvioServer(const Arguments& args) {
    if (args.size() != 1) return UsageError("helvio-server <seconds>");
    Configurations::HelvioConfigurationServer server;
    std::cout << server.GetHTTPPort() << std::endl;
    server.RegisterCallback(Configurations::UPDATE_HELVIO_CONFIGURATION,
                            [](const Configurations::ConfigurationMessage& message) {
                                std::cout << "received " << message.id << std::endl;
                            });
    Wait(std::chrono::seconds(std::stol(args[0])));
    return server.GetHTTPPort() != 0 ? 0 : 1;
}

// helvio-send <port> <parameters-json>: ends once the message is delivered or dropped.
int HelvioSend(const Arguments& args) {
    if (args.size() != 2) return UsageError("helvio-send <port> <parameters-json>");
    Configurations::HelvioConfigurationClient client;
    client.StartClient(static_cast<std::uint16_t>(std::stoul(args[0])));
    std::istringstream in(args[1]);
    boost::property_tree::ptree parameters;
    boost::property_tree::read_json(in, parameters);
    Configurations::ConfigurationMessage message;
    message.code = Configurations::UPDATE_HELVIO_CONFIGURATION;
    message.parameters = parameters;
    client.SendMessageAsync(message);
    do Wait(std::chrono::milliseconds(100));
    while (client.Pending() != 0);
    return 0;
}

// enroll <url> <guid> <suffix>: prints the answer's status and body.
int Enroll(const Arguments& args) {
    if (args.size() != 3) return UsageError("enroll <url> <guid> <suffix>");
    const auto response = EnrollmentManager().Enroll(args[0], args[1], args[2]);
    if (!response) {
        std::cout << "no response" << std::endl;
        return 1;
    }
    std::cout << response->status << '\n' << response->body << std::endl;
    std::cout << "not configured: " << EnrollmentManager::CheckIfMessagingIsNotConfigured(*response) << std::endl;
    return 0;
}

// Sends every received hub message back unchanged.
class EchoProcessor final : public IO::IServerMessageProcessor {
public:
    boost::property_tree::ptree ProssesMessage(boost::property_tree::ptree& request) override { return request; }
    std::vector<nlohmann::json> ReadMessage(nlohmann::json& message) override { return {message}; }
    std::vector<nlohmann::json> PrepareData(nlohmann::json&, IO::RequestInfo&) override { return {}; }
    std::string GetActionCode(nlohmann::json&) override { return {}; }
};

// hub <url> <guid> <hash> <seconds>: keeps the hub link that long with an echoing processor.
int Hub(const Arguments& args) {
    if (args.size() != 4) return UsageError("hub <url> <guid> <hash> <seconds>");
    IO::MessageController controller(args[0], args[2], args[1], std::make_shared<EchoProcessor>());
    controller.Start();
    Wait(std::chrono::seconds(std::stol(args[3])));
    const bool connected = controller.IsWebSocketConnected();
    controller.Stop();
    std::cout << (connected ? "connected" : "not connected") << std::endl;
    return connected ? 0 : 1;
}

}  // namespace

void RegisterHubVerbs(VerbTable& verbs) {
    verbs["helvio-server"] = HelvioServer;
    verbs["helvio-send"] = HelvioSend;
    verbs["enroll"] = Enroll;
    verbs["hub"] = Hub;
}

}  // namespace Korvel::Probe
