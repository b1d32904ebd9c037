#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A loopback peer program for tests (the python peers of Tests/IO and Tests/Peers): started with
/// argv, its first output line is its port; ended by its own pid when the object goes away.
class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& argv);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    unsigned short Port() const { return _port; }
    int Pid() const { return _pid; }

private:
    int _pid = -1;
    unsigned short _port = 0;
};

/// Starts a program with argv (argv[0] a full path); its stdout and stderr go to the pipe whose
/// reading end is returned in *outFd. Returns the pid.
int Spawn(const std::vector<std::string>& argv, int* outFd);

/// Runs a program with argv, waits for it; returns exit status and stdout+stderr.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

/// Every whole JSON line of a peer's request log, oldest first (a line still being written is left
/// out); empty when the file is missing.
std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& file);

/// The value of a header of a logged request ({"headers": [[name, value], ...]}, name in any case);
/// empty when absent.
std::string LoggedHeader(const nlohmann::json& request, const std::string& name);
bool HasLoggedHeader(const nlohmann::json& request, const std::string& name);

}  // namespace Korvel::Testing
