#include "Tests/Support/MosquittoBroker.h"

#include "Tests/Support/ManagementServer.h"
#include "Tests/Support/PeerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Korvel::Testing {

namespace {

constexpr const char* MOSQUITTO = "/usr/sbin/mosquitto";
constexpr const char* MOSQUITTO_PASSWD = "/usr/bin/mosquitto_passwd";

bool Listens(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

void EndProcess(int& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

unsigned short FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

MosquittoBroker::MosquittoBroker(Options options) : _options(std::move(options)) {
    if (_options.folder.empty()) throw std::invalid_argument("MosquittoBroker needs a folder");
    std::filesystem::create_directories(_options.folder);
    _port = _options.port != 0 ? _options.port : FreeLoopbackPort();
    std::ostringstream config;
    // As root mosquitto would drop to its own user and lose the test root.
    config << "user root\npersistence false\nlog_type all\nlog_dest file " << LogFile().string() << "\n"
           << "allow_anonymous " << (_options.allowAnonymous ? "true" : "false") << "\n";
    if (!_options.users.empty()) {
        WriteUsers(_options.users);
        config << "password_file " << (_options.folder / "passwords").string() << "\n";
    }
    if (!_options.acl.empty()) {
        std::ofstream(_options.folder / "acl") << _options.acl;
        config << "acl_file " << (_options.folder / "acl").string() << "\n";
    }
    const std::vector<std::string> hosts =
        _options.tlsCertName ? std::vector<std::string>{"127.0.0.1", "::1"} : std::vector<std::string>{"127.0.0.1"};
    for (const auto& host : hosts) {
        config << "listener " << _port << " " << host << "\n";
        if (_options.tlsCertName) {
            const auto pki = SupportTestPki();
            config << "cafile " << (pki / "ca.pem").string() << "\ncertfile "
                   << (pki / (*_options.tlsCertName + ".pem")).string() << "\nkeyfile "
                   << (pki / (*_options.tlsCertName + ".key")).string() << "\ntls_version tlsv1.2\n";
        }
    }
    std::ofstream(ConfigFile()) << config.str();
    Start();
}

MosquittoBroker::~MosquittoBroker() { EndProcess(_pid); }

void MosquittoBroker::WriteUsers(const std::vector<std::pair<std::string, std::string>>& users) const {
    const auto file = _options.folder / "passwords";
    std::filesystem::remove(file);
    std::ofstream(file).close();
    for (const auto& [user, password] : users) {
        std::string output;
        if (RunProgram({MOSQUITTO_PASSWD, "-b", file.string(), user, password}, &output) != 0)
            throw std::runtime_error("mosquitto_passwd failed: " + output);
    }
}

void MosquittoBroker::Kill() { EndProcess(_pid); }

void MosquittoBroker::Start() {
    if (_pid > 0) return;
    int fd = -1;
    _pid = Spawn({MOSQUITTO, "-c", ConfigFile().string()}, &fd);
    close(fd);
    for (int i = 0; i < 500; ++i) {
        if (Listens(_port)) return;
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            throw std::runtime_error("mosquitto ended at start; log:\n" + [this] {
                std::ifstream in(LogFile());
                return std::string(std::istreambuf_iterator<char>(in), {});
            }());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EndProcess(_pid);
    throw std::runtime_error("mosquitto does not listen on " + std::to_string(_port));
}

void MosquittoBroker::ReplaceUsers(const std::vector<std::pair<std::string, std::string>>& users) {
    WriteUsers(users);
    if (_pid > 0) kill(_pid, SIGHUP);
}

std::vector<std::string> MosquittoBroker::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(LogFile());
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(": ");
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return lines;
}

std::size_t MosquittoBroker::CountLog(const std::string& needle) const {
    std::size_t count = 0;
    for (const auto& line : LogLines())
        if (line.find(needle) != std::string::npos) ++count;
    return count;
}

bool MosquittoBroker::WaitForLog(const std::string& needle, std::size_t count,
                                 std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (CountLog(needle) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> MosquittoBroker::ClientArguments() const {
    std::vector<std::string> arguments = {"-p", std::to_string(_port)};
    if (_options.tlsCertName) {
        arguments.insert(arguments.end(), {"-h", "localhost", "--cafile", (SupportTestPki() / "ca.pem").string()});
    } else {
        arguments.insert(arguments.end(), {"-h", "127.0.0.1"});
    }
    return arguments;
}

int MosquittoBroker::Publish(const std::string& topic, const std::string& message, int qos,
                             const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {"/usr/bin/mosquitto_pub"};
    for (const auto& argument : ClientArguments()) argv.push_back(argument);
    argv.insert(argv.end(), {"-q", std::to_string(qos), "-t", topic, "-m", message});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProgram(argv);
}

MosquittoSubscriber::MosquittoSubscriber(const MosquittoBroker& broker, const std::string& clientId,
                                         const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/mosquitto_sub", "-i", clientId};
    for (const auto& argument : broker.ClientArguments()) argv.push_back(argument);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    _pid = Spawn(argv, &_fd);
    if (!broker.WaitForLog("Received SUBSCRIBE from " + clientId)) {
        EndProcess(_pid);
        throw std::runtime_error("mosquitto_sub did not subscribe");
    }
}

MosquittoSubscriber::~MosquittoSubscriber() {
    EndProcess(_pid);
    if (_fd >= 0) close(_fd);
}

std::string MosquittoSubscriber::Finish() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(_fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(_fd);
    _fd = -1;
    if (_pid > 0) {
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    return text;
}

}  // namespace Korvel::Testing
