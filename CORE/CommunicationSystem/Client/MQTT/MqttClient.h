#pragma once

#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/IO/IOService.h"
#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttConnectionInfo.h"
#include "CORE/CommunicationSystem/Client/RemoteTaskProcessor.h"

#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// True when `topic` matches the subscription `filter` by MQTT's rules ("+" one level, "#" the
/// rest, wildcards at the first level never match topics that begin with "$").
bool MqttTopicMatches(const std::string& filter, const std::string& topic);

/// The MQTT channel's waits; the defaults are the product's.
struct MqttTimings {
    std::chrono::milliseconds reconnectionDelay{30000};
    std::chrono::seconds keepAlive{180};
    std::chrono::milliseconds disconnectTimeout{5000};
};

/// The MQTT task channel: one subscription on the server's broker (MQTT 3.1.1 over TCP, clean
/// session, no credentials), each received task handed to the task processing on the channel's one
/// worker thread "MqttConn", acknowledgements on the response topic when the server asks for them,
/// and the reconnection rule (at most 8 tries in registration mode, without limit in messaging mode).
class MqttClient {
public:
    using CloseCallback = std::function<void()>;

    using Timings = MqttTimings;

    /// What Paho reported, sorted by meaning (it gives no socket error numbers).
    struct Error {
        enum Kind { CONNECT_FAILED, CONNECTION_LOST, OTHER };
        Kind kind = OTHER;
        std::string message;
        int code = 0;
    };

    /// One library client with its handlers; empty of a client when Paho refused to create it.
    struct Connection;

    static constexpr std::uint8_t MAX_RECONNECTIONS = 8;
    static constexpr int SUBSCRIBE_QOS = 1;
    static constexpr int ACKNOWLEDGE_QOS = 2;
    /// The channel's name in its log lines.
    static constexpr const char* CHANNEL_NAME = "Mqtt";

    /// Nothing connects before Start.
    MqttClient(NotifyTaskCallback taskCallback, CloseCallback closeCallback, AgentInstallerCallback installerCallback,
               MqttConnectionInfo info, Timings timings = {});
    /// Closes the connection (DISCONNECT within the disconnect time-out) and joins the worker; never
    /// call it from the close callback.
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    /// Counter to 0, worker started, Init.
    void Start();
    /// Drops the current client and posts a new connection; returns at once.
    void Init();
    /// Init after a logged reconnection banner; the counter stays.
    void Reconnect();
    /// Replaces the connection data (Start applies them).
    void SetConnectionInfo(MqttConnectionInfo info);
    bool ConnectionChanged(const MqttConnectionInfo& info) const;
    /// A current client whose MQTT session is up.
    bool IsConnected() const;
    bool IsMessaging() const;
    /// While blocked, received tasks are dropped unprocessed and unacknowledged.
    void SetBlocked(bool blocked);
    /// Posts the disconnection of the current client and forgets it at once.
    void SafeClose();
    /// Sends the acknowledgement of a message: its tree with "status" set and without "data".
    void NotifyBroker(Common::TaskResponseInfo::ResponseStatusTypes status, boost::property_tree::ptree message);

    // Handlers of the library's events; they run on the worker thread.
    bool OnConnAck(const std::shared_ptr<Connection>& client, bool sessionPresent, int returnCode);
    void OnError(const std::shared_ptr<Connection>& client, const Error& error);
    /// A message above the pushed-message limit is refused unread (one ERR line with its size).
    bool OnPublish(bool duplicate, int qos, bool retained, std::optional<int> packetId, const std::string& topic,
                   std::string contents);
    bool OnSubAck(int packetId, const std::vector<std::optional<int>>& granted);
    void OnClose();
    /// Posts the subscription of `client` to `topic`.
    void Subscribe(const std::shared_ptr<Connection>& client, const std::string& topic, int qos);

    /// Number of reconnections scheduled since the last accepted connection or Start.
    std::uint8_t ReconnectionCount() const { return _reconnections.load(); }

private:
    struct Gate;
    void Connect();
    void Disconnect(const std::shared_ptr<Connection>& client) const;
    std::shared_ptr<Connection> Current() const;
    MqttConnectionInfo Info() const;

    CloseCallback _closeCallback;
    NotifyTaskCallback _taskCallback;
    AgentInstallerCallback _installerCallback;
    Common::IO::IOService _worker;
    mutable std::mutex _clientMutex;
    std::shared_ptr<Connection> _client;
    mutable std::mutex _infoMutex;
    MqttConnectionInfo _info;
    std::atomic<std::uint8_t> _reconnections{0};
    RemoteTaskProcessor _processor;
    std::atomic<bool> _blocked{false};
    Timings _timings;
    /// Counts Init calls, so a reconnection scheduled before a newer Init does nothing.
    std::atomic<std::uint64_t> _generation{0};
    /// Lets the library's threads reach the worker only while the channel exists.
    std::shared_ptr<Gate> _gate;
};

}  // namespace Korvel::CORE
