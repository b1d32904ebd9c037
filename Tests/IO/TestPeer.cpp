#include "Tests/IO/TestPeer.h"

#include <cstdlib>

namespace Korvel::Testing {

std::filesystem::path TestPki() {
    const char* folder = std::getenv("KORVEL_TEST_PKI");
    return folder != nullptr ? folder : KORVEL_TEST_PKI_DIR;
}

namespace {

// Clients trust the test CA through OpenSSL's default verify paths, as a deployment would its CA.
const bool g_trustTestCa = [] {
    setenv("SSL_CERT_FILE", (TestPki() / "ca.pem").c_str(), 1);
    unsetenv("SSL_CERT_DIR");
    setenv("LC_ALL", "C.UTF-8", 0);
    setenv("TZ", "UTC0", 0);
    setenv("KORVEL_TESTING", "1", 0);
    return true;
}();

}  // namespace

TestPeer::TestPeer(Options options) : _options(std::move(options)) {
    std::vector<std::string> argv = {"/usr/bin/python3", KORVEL_TEST_PEER_SCRIPT, "--port", "0", "--lifetime", "600"};
    if (_options.tls) {
        const auto pki = TestPki();
        argv.insert(argv.end(), {"--tls", "--cert", (pki / (_options.certName + ".pem")).string(), "--key",
                                 (pki / (_options.certName + ".key")).string()});
    }
    if (!_options.root.empty()) argv.insert(argv.end(), {"--root", _options.root.string()});
    if (!_options.log.empty()) argv.insert(argv.end(), {"--log", _options.log.string()});
    _process = std::make_unique<PeerProcess>(argv);
    _port = _process->Port();
}

TestPeer::~TestPeer() = default;

std::string TestPeer::BaseUrl() const {
    return std::string(_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

std::vector<nlohmann::json> TestPeer::Requests() const { return ReadJsonLines(_options.log); }

std::string TestPeer::Header(const nlohmann::json& request, const std::string& name) {
    return LoggedHeader(request, name);
}

bool TestPeer::HasHeader(const nlohmann::json& request, const std::string& name) {
    return HasLoggedHeader(request, name);
}

}  // namespace Korvel::Testing
