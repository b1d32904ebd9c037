#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A mosquitto broker for one test, on a free loopback port, with its configuration, log and
/// credential files in a folder of the test root. Started by the constructor, ready once it listens,
/// ended by its own pid; it can be killed and started again on the same port.
class MosquittoBroker {
public:
    struct Options {
        /// Folder for the configuration, the log and the credential files.
        std::filesystem::path folder;
        bool allowAnonymous = true;
        /// Base name of a test-PKI pair ("server", "wronghost", "selfsigned", "expired"): the listeners
        /// speak TLS with it, on 127.0.0.1 and ::1.
        std::optional<std::string> tlsCertName;
        /// User name and password pairs written with mosquitto_passwd; none: no password file.
        std::vector<std::pair<std::string, std::string>> users;
        /// Text of an ACL file; empty: none.
        std::string acl;
        /// Port to listen on; 0 picks a free one.
        unsigned short port = 0;
    };

    explicit MosquittoBroker(Options options);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    unsigned short Port() const { return _port; }
    bool Running() const { return _pid > 0; }
    /// Kills the broker (SIGKILL by pid) and reaps it.
    void Kill();
    /// Starts it again with the same configuration and port; returns once it listens.
    void Start();
    /// Rewrites the password file with these users and makes the broker reload it (SIGHUP).
    void ReplaceUsers(const std::vector<std::pair<std::string, std::string>>& users);

    /// The broker's log so far, one entry per line, the time stamp cut off.
    std::vector<std::string> LogLines() const;
    /// Number of log lines that contain `needle`.
    std::size_t CountLog(const std::string& needle) const;
    /// Waits (real time, bounded) until at least `count` log lines contain `needle`.
    bool WaitForLog(const std::string& needle, std::size_t count = 1,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    /// mosquitto_pub of one message; extra arguments are appended (user, password, ...). Exit status.
    int Publish(const std::string& topic, const std::string& message, int qos = 1,
                const std::vector<std::string>& extra = {}) const;
    /// The arguments that reach this broker from mosquitto_pub and mosquitto_sub (host, port, TLS).
    std::vector<std::string> ClientArguments() const;

private:
    void WriteUsers(const std::vector<std::pair<std::string, std::string>>& users) const;
    std::filesystem::path ConfigFile() const { return _options.folder / "mosquitto.conf"; }
    std::filesystem::path LogFile() const { return _options.folder / "mosquitto.log"; }

    Options _options;
    unsigned short _port = 0;
    int _pid = -1;
};

/// A mosquitto_sub running in the background until it has its messages or its time-out; its output
/// ("-F" format lines) is read when it ends.
class MosquittoSubscriber {
public:
    /// Starts mosquitto_sub with `arguments` (after the program name); waits until the broker logs
    /// the subscription of `clientId`.
    MosquittoSubscriber(const MosquittoBroker& broker, const std::string& clientId,
                        const std::vector<std::string>& arguments);
    ~MosquittoSubscriber();
    MosquittoSubscriber(const MosquittoSubscriber&) = delete;
    MosquittoSubscriber& operator=(const MosquittoSubscriber&) = delete;

    /// Waits for the program to end and returns what it printed.
    std::string Finish();

private:
    int _pid = -1;
    int _fd = -1;
};

/// A free TCP port on 127.0.0.1 at the time of the call.
unsigned short FreeLoopbackPort();

}  // namespace Korvel::Testing
