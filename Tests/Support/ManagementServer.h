#pragma once

#include "Tests/Support/PeerProcess.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The test PKI folder made by the io.test_pki fixture (ca.pem, server, wronghost, selfsigned, expired);
/// KORVEL_TEST_PKI overrides it.
std::filesystem::path SupportTestPki();

/// Makes TLS clients of this process trust only the test CA (SSL_CERT_FILE), as a deployment trusts
/// its CA. Call before the first TLS context is made, while no other thread runs.
void TrustTestCa();

/// The scripted management-server stand-in (Tests/Peers/management_server.py) on 127.0.0.1, with a
/// scenario given as JSON (written into `folder`) or the default one; ended by its pid.
class ManagementServer {
public:
    struct Options {
        /// Folder for the scenario file and the request log (a test root's folder).
        std::filesystem::path folder;
        /// The scenario; none runs the default scenario.
        std::optional<nlohmann::json> scenario;
        bool tls = false;
        /// Base name of the PKI pair the stand-in presents ("server", "wronghost", "selfsigned", "expired").
        std::string certName = "server";
        /// "1.2" or "1.3": the highest TLS version offered; empty for the library's default.
        std::string tlsMax;
        /// OpenSSL cipher list for TLS 1.2 and below; empty for the library's default.
        std::string ciphers;
        /// Log an {"event": "answered"} line right after each answer went out.
        bool logAnswers = false;
    };

    explicit ManagementServer(Options options);

    unsigned short Port() const { return _process->Port(); }
    /// "http(s)://<host>:<port>" followed by `path`.
    std::string Url(const std::string& path = "", const std::string& host = "127.0.0.1") const;
    /// Every request logged so far, oldest first.
    std::vector<nlohmann::json> Requests() const { return ReadJsonLines(_log); }

private:
    Options _options;
    std::filesystem::path _log;
    std::unique_ptr<PeerProcess> _process;
};

}  // namespace Korvel::Testing
