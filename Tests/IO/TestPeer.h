#pragma once

#include "Tests/Support/PeerProcess.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// The test PKI folder made by the ctest fixture (ca.pem, server.pem/key, wronghost, selfsigned, expired).
std::filesystem::path TestPki();

/// A loopback HTTP(S) peer (Tests/IO/peers/http_peer.py) run with /usr/bin/python3; ended by its pid.
class TestPeer {
public:
    struct Options {
        bool tls = false;
        std::string certName = "server";  ///< base name of the PKI pair the peer presents
        std::filesystem::path root;       ///< folder whose files the peer serves
        std::filesystem::path log;        ///< JSON-lines request log
    };
    explicit TestPeer(Options options);
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    unsigned short Port() const { return _port; }
    /// "http(s)://127.0.0.1:<port>"
    std::string BaseUrl() const;
    /// Every request logged so far, oldest first.
    std::vector<nlohmann::json> Requests() const;
    /// The value of a header of a logged request (case-insensitive name); empty when absent.
    static std::string Header(const nlohmann::json& request, const std::string& name);
    static bool HasHeader(const nlohmann::json& request, const std::string& name);

private:
    Options _options;
    std::unique_ptr<PeerProcess> _process;
    unsigned short _port = 0;
};

}  // namespace Korvel::Testing
