#include "Tests/Support/PeerProcess.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace Korvel::Testing {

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

PeerProcess::PeerProcess(const std::vector<std::string>& argv) {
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

PeerProcess::~PeerProcess() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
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

std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The peer may be appending while the log is read, and a reader can see the first pages of a
    // long line before the rest: only lines that end with their newline are whole. A whole line that
    // is not JSON is the peer's fault and still throws.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start) out.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    return out;
}

std::string LoggedHeader(const nlohmann::json& request, const std::string& name) {
    for (const auto& pair : request.at("headers"))
        if (strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0) return pair[1].get<std::string>();
    return {};
}

bool HasLoggedHeader(const nlohmann::json& request, const std::string& name) {
    for (const auto& pair : request.at("headers"))
        if (strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0) return true;
    return false;
}

}  // namespace Korvel::Testing
