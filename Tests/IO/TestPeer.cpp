#include "Tests/IO/TestPeer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <strings.h>

extern char** environ;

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

int Spawn(const std::vector<std::string>& argv, int* outFd) {
    int pipes[2];
    if (pipe(pipes) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    if (rc != 0) {
        close(pipes[0]);
        throw std::runtime_error("spawn failed: " + argv[0]);
    }
    *outFd = pipes[0];
    return pid;
}

TestPeer::TestPeer(Options options) : _options(std::move(options)) {
    std::vector<std::string> argv = {"/usr/bin/python3", KORVEL_TEST_PEER_SCRIPT, "--port", "0",
                                     "--lifetime", "600"};
    if (_options.tls) {
        const auto pki = TestPki();
        argv.insert(argv.end(), {"--tls", "--cert", (pki / (_options.certName + ".pem")).string(), "--key",
                                 (pki / (_options.certName + ".key")).string()});
    }
    if (!_options.root.empty()) argv.insert(argv.end(), {"--root", _options.root.string()});
    if (!_options.log.empty()) argv.insert(argv.end(), {"--log", _options.log.string()});
    int fd = -1;
    _pid = Spawn(argv, &fd);
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    close(fd);
    try {
        _port = static_cast<unsigned short>(std::stoi(line));
    } catch (...) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        throw std::runtime_error("peer did not start: " + line);
    }
}

TestPeer::~TestPeer() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

std::string TestPeer::BaseUrl() const {
    return std::string(_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

std::vector<nlohmann::json> TestPeer::Requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(_options.log);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

std::string TestPeer::Header(const nlohmann::json& request, const std::string& name) {
    for (const auto& pair : request.at("headers"))
        if (strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0) return pair[1].get<std::string>();
    return {};
}

bool TestPeer::HasHeader(const nlohmann::json& request, const std::string& name) {
    for (const auto& pair : request.at("headers"))
        if (strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0) return true;
    return false;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
    int fd = -1;
    const int pid = Spawn(argv, &fd);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace Korvel::Testing
