#pragma once

#include "Base/Common/IO/IOService.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Common::IO {

/// The identity of one end of a hub exchange.
struct ConnectionInfo {
    static constexpr const char* IDENTIFIER = "identifier";
    static constexpr const char* NAME = "name";
    static constexpr const char* TENANT = "tenant";

    std::string identifier;
    std::string name;
    std::string tenant;

    /// {"identifier", "name", "tenant"}, all strings.
    nlohmann::json ConvertToJson() const;
    /// Each member taken when present; a member that is not a string throws the JSON type error.
    static ConnectionInfo Deserialize(const nlohmann::json& json);
};

/// The hub subscription settings handed from the registration answer to the hub starter.
struct SuscribeInfo {
    std::string hardwareHash;
    std::string guid;
    std::string url;
    bool serverNotification = false;

    bool operator==(const SuscribeInfo& other) const = default;
};

/// Client of the notification server's hub: one TLS WebSocket on "<url path>/agenthub" carrying
/// JSON hub messages, each ended by 0x1E. Every call but CancelIO runs on one thread at a time (the
/// controller's worker); CancelIO may come from any thread. Blocking reads are bounded by watchdogs
/// on a service of the manager's own; writes are not bounded.
class WebSocketManager {
public:
    static constexpr std::chrono::milliseconds TIMEOUT{30000};
    static constexpr std::chrono::milliseconds PING_INTERVAL{15000};
    static constexpr char RECORD_SEPARATOR = '\x1e';
    static constexpr const char* HUB_SUFFIX = "/agenthub";

    /// Name resolution of the hub's host: the address texts of `host` for `port`; throws
    /// boost::system::system_error when it fails. It may block: Connect runs it on a thread of its
    /// own and stops waiting for it when the I/O watchdog fires or the I/O is cancelled.
    using Resolver = std::function<std::vector<std::string>(const std::string& host, const std::string& port)>;

    /// Keeps a reference to `url` (the creator keeps it alive); connects nothing yet. An empty
    /// `resolver` is the system's.
    explicit WebSocketManager(const std::string& url, std::chrono::milliseconds ioTimeout = TIMEOUT,
                              std::chrono::milliseconds pingInterval = PING_INTERVAL, Resolver resolver = {});
    ~WebSocketManager();
    WebSocketManager(const WebSocketManager&) = delete;
    WebSocketManager& operator=(const WebSocketManager&) = delete;

    /// A new connection (the old one closed first) and the hub handshake; false on failure. An
    /// answer that is not JSON throws to the caller.
    bool Connect();
    /// Sends the subscription invocation and reads its completion. The read's time-out and an
    /// answer that is not JSON throw to the caller.
    bool Subscribe(const std::string& identifier, const std::string& name);
    /// One hub message (compact JSON + 0x1E) in one text message.
    bool Send(const nlohmann::json& message);
    /// One WebSocket ping.
    bool KeepAlive();
    /// Waits for one WebSocket message and returns the complete hub messages now available, in
    /// arrival order. Throws the timed-out system error when the watchdog fired.
    std::vector<nlohmann::json> Receive();
    /// Usable connection; pings when the ping time has come.
    bool ValidateConnection();
    /// A stream exists and is open; callable from any thread.
    bool IsConnected() const;
    /// Unblocks the pending and every later operation of this manager; callable from any thread.
    void CancelIO();
    /// Ends the link from another thread, politely where it can: an open WebSocket gets its close
    /// frame (code 1000) under the I/O watchdog and the pending read ends with the hub's answer; a
    /// step with no WebSocket up yet (resolution, connection, handshakes) is cut off at once. Every
    /// later operation fails but Close, which completes a close handshake not begun yet.
    void BeginClose();
    /// Close handshake and TLS shutdown under the I/O watchdog, then the stream is dropped.
    bool Close();

    /// What Receive does with the bytes received so far: every complete hub message of `buffer` is
    /// parsed and appended to `messages` (empty and non-JSON ones are dropped), and only the text
    /// after the last separator stays in `buffer`. One pass: the front is removed once per call.
    static void CutHubMessages(std::string& buffer, std::vector<nlohmann::json>& messages);

private:
    struct Impl;
    /// Arms the I/O watchdog of one call: when it fires, `line` is logged and the socket of that
    /// call (and no later one) is shut down on the thread that runs the call.
    class Watchdog;
    void UpdateOpen();

    const std::string& _url;
    std::chrono::milliseconds _ioTimeout;
    std::chrono::milliseconds _pingInterval;
    std::chrono::system_clock::time_point _nextPing;
    std::atomic<bool> _open{false};
    std::atomic<bool> _cancelled{false};
    std::atomic<unsigned long> _generation{0};
    std::unique_ptr<Impl> _impl;
    /// Bounds a close begun by BeginClose; used only on the thread that runs the I/O.
    std::unique_ptr<Watchdog> _closeWatchdog;
    IOService _watchdogs;
};

}  // namespace Korvel::Common::IO
