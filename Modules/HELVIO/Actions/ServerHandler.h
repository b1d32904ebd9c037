#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Korvel::Helvio {

/// Control of the system screen-sharing server (through the platform's screen-sharing service):
/// activation, the per-session password, restart. Used only under the session lock.
class ServerHandler {
public:
    /// VNC legacy passwords carry at most eight characters.
    static constexpr std::size_t PASSWORD_LENGTH = 8;
    /// The VNC port reported in every session record.
    static constexpr std::int32_t VNC_PORT = 5900;

    /// Activates the server, has it start on the console and sets a fresh random password, so that
    /// the server never runs with a guessable one before a session sets its own.
    ServerHandler();
    /// Sets a fresh random password and restarts the server, so that the last session's password
    /// does not stay valid.
    ~ServerHandler();
    ServerHandler(const ServerHandler&) = delete;
    ServerHandler& operator=(const ServerHandler&) = delete;

    /// Sets the password (one argument of the tool, never logged); true on exit status 0.
    bool SetPassword(const std::string& password);
    /// With a password: SetPassword must succeed (else false and nothing else runs); then restarts
    /// the server; true when the restart succeeded.
    bool Start(const std::string* password);
    /// Closes the last session's access: a fresh random password, then a restart (the server is
    /// restarted, not stopped); true when both succeeded.
    bool Stop();
    /// Nothing on this system: false.
    bool SetUserInputBlock(bool block);
    /// Only logs: not used on this system.
    void EnableSoftwareSASGeneration() const;
    void KillRemoteControlAgents() const;
    std::int32_t Port() const { return VNC_PORT; }

    /// The session password derived from the session token: padded with "." to eight characters,
    /// then its first four and last four characters.
    static std::string GeneratePassword(const std::string& seed);
    /// A random password of PASSWORD_LENGTH characters from the system's secure generator.
    static std::string RandomPassword();
};

}  // namespace Korvel::Helvio
