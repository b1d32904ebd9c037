#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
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
    int _pid = -1;
    unsigned short _port = 0;
};

/// Starts a program with argv (argv[0] a full path); its stdout and stderr go to the pipe whose
/// reading end is returned in *outFd. Returns the pid.
int Spawn(const std::vector<std::string>& argv, int* outFd);

/// Runs a program with argv, waits for it; returns exit status and stdout+stderr.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace Korvel::Testing
