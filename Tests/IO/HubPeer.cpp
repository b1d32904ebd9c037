#include "Tests/IO/HubPeer.h"

#include "Tests/IO/TestPeer.h"

namespace Korvel::Testing {

HubPeer::HubPeer(const nlohmann::json& connections, const std::filesystem::path& log, const std::string& certName)
    : _log(log) {
    const auto pki = TestPki();
    const nlohmann::json scenario{{"connections", connections}};
    _process = std::make_unique<PeerProcess>(std::vector<std::string>{
        "/usr/bin/python3", KORVEL_HUB_PEER_SCRIPT, "--port", "0", "--lifetime", "300", "--cert",
        (pki / (certName + ".pem")).string(), "--key", (pki / (certName + ".key")).string(), "--log", _log.string(),
        "--scenario", scenario.dump()});
}

std::string HubPeer::Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(Port()) + path; }

std::vector<nlohmann::json> HubPeer::Events(const std::string& kind, int conn) const {
    std::vector<nlohmann::json> events;
    for (auto& event : ReadJsonLines(_log))
        if (event.value("event", "") == kind && (conn < 0 || event.value("conn", -1) == conn))
            events.push_back(std::move(event));
    return events;
}

std::vector<std::string> HubPeer::Frames(int conn) const {
    std::vector<std::string> frames;
    for (const auto& event : Events("frame", conn)) frames.push_back(event.value("data", ""));
    return frames;
}

std::vector<nlohmann::json> HubPeer::Welcome() {
    return {Recv(), Send("{}\x1e"), Recv(),
            Send(R"({"invocationId":"0","result":null,"type":3})"
                 "\x1e")};
}

std::vector<nlohmann::json> HubPeer::WelcomeThen(const std::vector<nlohmann::json>& more) {
    auto steps = Welcome();
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

}  // namespace Korvel::Testing
