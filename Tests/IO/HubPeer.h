#pragma once

#include "Tests/Support/PeerProcess.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The scripted notification-hub peer (Tests/IO/peers/hub_peer.py) on 127.0.0.1 over TLS with a
/// pair of the test PKI; each connection runs the next script of `connections` (the last repeats).
class HubPeer {
public:
    HubPeer(const nlohmann::json& connections, const std::filesystem::path& log,
            const std::string& certName = "server");

    unsigned short Port() const { return _process->Port(); }
    /// "https://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path = "") const;
    /// Logged events of one kind ("path", "frame", "ping", "reset", ...), oldest first; conn -1 for all.
    std::vector<nlohmann::json> Events(const std::string& kind, int conn = -1) const;
    /// The "data" of every frame the agent sent on a connection.
    std::vector<std::string> Frames(int conn) const;

    /// A script step that waits for `count` frames of the agent.
    static nlohmann::json Recv(int count = 1) { return {{"recv", count}}; }
    static nlohmann::json Send(const std::string& text) { return {{"send", text}}; }
    /// The accepted hub handshake and subscription: the two waits and answers.
    static std::vector<nlohmann::json> Welcome();
    /// Welcome() followed by `more`.
    static std::vector<nlohmann::json> WelcomeThen(const std::vector<nlohmann::json>& more);

private:
    std::filesystem::path _log;
    std::unique_ptr<PeerProcess> _process;
};

}  // namespace Korvel::Testing
