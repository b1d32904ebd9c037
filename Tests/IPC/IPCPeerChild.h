#pragma once

#include "CORE/CommunicationSystem/IPC/IPCSettings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Korvel::Testing::IPC {

/// A child program with its input and output on pipes; ended by its own pid.
class PeerChild {
public:
    PeerChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> args;
            for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        _input = input[1];
        _output = output[0];
        ::fcntl(_output, F_SETFL, O_NONBLOCK);
    }
    ~PeerChild() {
        if (_input >= 0) ::close(_input);
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        ::close(_output);
    }
    int Pid() const { return _pid; }
    void Send(const nlohmann::json& line) {
        const std::string text = line.dump() + "\n";
        ASSERT_EQ(::write(_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    /// Every JSON line printed so far.
    std::vector<nlohmann::json> Lines() {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(_output, buffer, sizeof buffer)) > 0) _pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = _pending.find('\n'); end != std::string::npos; end = _pending.find('\n')) {
            _lines.push_back(nlohmann::json::parse(_pending.substr(0, end), nullptr, false));
            _pending.erase(0, end + 1);
        }
        return _lines;
    }
    void Kill() {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        _reaped = true;
    }

private:
    int _pid = -1;
    int _input = -1;
    int _output = -1;
    bool _reaped = false;
    std::string _pending;
    std::vector<nlohmann::json> _lines;
};

/// Copies the peer program and the shared library it loads into `folder` (0755, created), every
/// folder from `root` down searchable, so that another account can run the copy.
inline void CopyPeerForAnotherAccount(const std::filesystem::path& root, const std::filesystem::path& folder,
                                      const std::filesystem::path& peer, const std::filesystem::path& library) {
    namespace fs = std::filesystem;
    fs::permissions(root, fs::perms(0711));
    fs::create_directories(folder);
    for (auto step = folder; step != root && step.has_parent_path(); step = step.parent_path())
        fs::permissions(step, fs::perms(0755));
    fs::copy_file(peer, folder / "ipc_peer");
    fs::copy_file(library, folder / library.filename());
}

/// The options of `ipc_peer` that name the queues.
inline std::vector<std::string> QueueNameOptions(const CORE::IPCQueueNames& names) {
    return {"--register", names.registerQueue, "--s2u", names.serviceToUserPrefix, "--u2s", names.userToServicePrefix};
}

/// `ipc_peer user` from the copy in `folder`, in a session of its own (setsid), as `uid` (its
/// group the same number), below the test root `root` (where the service's queues are), logging
/// into `logDir` (which the account must be able to write), with short retry times.
inline std::unique_ptr<PeerChild> StartUserSidePeer(const std::filesystem::path& root, std::uint32_t uid,
                                                    const std::filesystem::path& folder,
                                                    const std::filesystem::path& logDir,
                                                    const CORE::IPCQueueNames& names,
                                                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{"/usr/bin/setsid",
                                  "/usr/bin/setpriv",
                                  "--reuid=" + std::to_string(uid),
                                  "--regid=" + std::to_string(uid),
                                  "--clear-groups",
                                  (folder / "ipc_peer").string(),
                                  "user",
                                  "--log",
                                  (logDir / "peer.log").string()};
    const auto queues = QueueNameOptions(names);
    argv.insert(argv.end(), queues.begin(), queues.end());
    argv.insert(argv.end(), {"--io", "1000", "--state", "3000", "--register-pause", "300", "--open-pause", "200",
                             "--first-wait", "500"});
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<PeerChild>(
        argv, std::map<std::string, std::string>{{"KORVEL_ROOT", root.string()}, {"HOME", logDir.string()}});
}

}  // namespace Korvel::Testing::IPC
