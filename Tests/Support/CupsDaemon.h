#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// Debian's cupsd for one test: its whole configuration, spool and state in a folder of the test
/// root, reached only through a Unix socket there (no network listener). Started by the
/// constructor, ready once the scheduler answers, ended by its own pid. Needs root.
class CupsDaemon {
public:
    /// Whether the daemon and its tools are installed.
    static bool Installed();

    explicit CupsDaemon(std::filesystem::path folder);
    ~CupsDaemon();
    CupsDaemon(const CupsDaemon&) = delete;
    CupsDaemon& operator=(const CupsDaemon&) = delete;

    /// The value for CUPS_SERVER that makes the tools talk to this daemon.
    std::string Server() const { return (_socketFolder / "cups.sock").string(); }
    /// Runs a CUPS tool (lpadmin, lpstat, ...) against this daemon; exit status, output in `output`.
    int Tool(const std::string& program, const std::vector<std::string>& arguments,
             std::string* output = nullptr) const;
    /// The daemon's error log.
    std::string ErrorLog() const;

private:
    std::filesystem::path _folder;
    /// A short folder of its own under /tmp: a socket path must fit in 108 bytes.
    std::filesystem::path _socketFolder;
    int _pid = -1;
};

}  // namespace Korvel::Testing
