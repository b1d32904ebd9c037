#include "Tests/Support/ManagementServer.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Korvel::Testing {

std::filesystem::path SupportTestPki() {
    const char* folder = std::getenv("KORVEL_TEST_PKI");
    return folder != nullptr ? folder : KORVEL_SUPPORT_PKI_DIR;
}

void TrustTestCa() {
    setenv("SSL_CERT_FILE", (SupportTestPki() / "ca.pem").c_str(), 1);
    unsetenv("SSL_CERT_DIR");
}

ManagementServer::ManagementServer(Options options) : _options(std::move(options)) {
    if (_options.folder.empty()) throw std::invalid_argument("ManagementServer needs a folder");
    std::filesystem::create_directories(_options.folder);
    _log = _options.folder / "management_requests.jsonl";
    std::vector<std::string> argv = {
        "/usr/bin/python3", KORVEL_MANAGEMENT_SERVER_SCRIPT, "--port", "0", "--lifetime", "600", "--log",
        _log.string()};
    if (_options.scenario) {
        const auto file = _options.folder / "scenario.json";
        std::ofstream(file) << _options.scenario->dump(2);
        argv.insert(argv.end(), {"--scenario", file.string()});
    }
    if (_options.logAnswers) argv.push_back("--log-answers");
    if (_options.tls) {
        const auto pki = SupportTestPki();
        argv.insert(argv.end(), {"--tls", "--cert", (pki / (_options.certName + ".pem")).string(), "--key",
                                 (pki / (_options.certName + ".key")).string()});
        if (!_options.tlsMax.empty()) argv.insert(argv.end(), {"--tls-max", _options.tlsMax});
        if (!_options.ciphers.empty()) argv.insert(argv.end(), {"--ciphers", _options.ciphers});
    }
    _process = std::make_unique<PeerProcess>(argv);
}

std::string ManagementServer::Url(const std::string& path, const std::string& host) const {
    return std::string(_options.tls ? "https" : "http") + "://" + host + ":" + std::to_string(Port()) + path;
}

}  // namespace Korvel::Testing
