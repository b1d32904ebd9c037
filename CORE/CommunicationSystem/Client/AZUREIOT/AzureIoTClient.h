#pragma once

#include "Base/Common/IO/IOService.h"
#include "CORE/CommunicationSystem/Client/AZUREIOT/IoTHubCredentials.h"
#include "CORE/CommunicationSystem/Client/RemoteTaskProcessor.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// True when "/etc/os-release" names a Red Hat family system in its ID or ID_LIKE, or
/// "/etc/redhat-release" says "red hat" (both under the platform's file-system root).
bool IsRedHatBased();

/// The IoT Hub channel's waits and port; the defaults are the product's.
struct AzureIoTTimings {
    std::chrono::milliseconds workStep{100};
    std::chrono::seconds keepAlive{60};
    /// Retries after a loss stop once this much has passed since the loss.
    std::chrono::milliseconds retryWindow{120000};
    /// The first retry's delay; each further one doubles it (with jitter).
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::seconds tokenLifetime{3600};
    std::chrono::milliseconds disconnectTimeout{5000};
    unsigned short port = 8883;
};

/// The IoT Hub task channel: the agent's own device client over Paho (MQTT 3.1.1 over TLS, SAS token
/// as password, persistent session), cloud-to-device messages handed to the task processing, status
/// reports by reason, retries with back-off within a window, token renewal at 80% of its lifetime.
/// Paho's callbacks are queued and handled in the work loop, so everything runs on "IOTConn".
class AzureIoTClient {
public:
    /// The library's connection statuses and status reasons.
    enum ConnectionStatus { AUTHENTICATED = 0, UNAUTHENTICATED = 1 };
    enum StatusReason {
        EXPIRED_SAS_TOKEN = 0,
        DEVICE_DISABLED = 1,
        BAD_CREDENTIAL = 2,
        RETRY_EXPIRED = 3,
        NO_NETWORK = 4,
        COMMUNICATION_ERROR = 5,
        CONNECTION_OK = 6,
        NO_PING_RESPONSE = 7,
        QUOTA_EXCEEDED = 8,
    };
    /// What becomes of a received message.
    enum Disposition { ACCEPTED = 0, ABANDONED = 2 };
    /// The channel's name in its log lines.
    static constexpr const char* CHANNEL_NAME = "IoT Hub";

    /// One cloud-to-device message; no body when it could not be read.
    struct Message {
        std::string topic;
        std::optional<std::string> body;
    };

    using Timings = AzureIoTTimings;
    static constexpr const char* THREAD_NAME = "IOTConn";
    /// The Red Hat family's CA bundle, under the platform's file-system root.
    static std::filesystem::path CaBundlePath();

    /// Nothing connects before Initialize and ListenForMessages.
    AzureIoTClient(std::string connectionString, NotifyTaskCallback taskCallback,
                   AgentInstallerCallback installerCallback, Timings timings = {});
    /// Ends the work loop (within one step), then disconnects and releases the device client.
    ~AzureIoTClient();
    AzureIoTClient(const AzureIoTClient&) = delete;
    AzureIoTClient& operator=(const AzureIoTClient&) = delete;

    /// Refuses while blocked; otherwise starts the worker and prepares the device client.
    bool Initialize();
    /// Reads the connection string and the trust settings; false (logged) when unusable.
    bool InitializeClient();
    /// Posts the work loop, which connects and keeps the connection.
    void ListenForMessages();
    /// Called once the retries after a loss are over.
    void SetConnectionLostCallback(std::function<void()> callback);
    bool ConnectionChange(const std::string& connectionString) const;
    bool IsConnected() const { return _connected.load(); }
    /// While blocked, messages are abandoned and Initialize refuses.
    void SetBlocked(bool blocked) { _blocked = blocked; }

    static Disposition MessageCallback(const Message* message, void* context);
    static void ConnectionStatusCallback(ConnectionStatus status, StatusReason reason, void* context);
    /// A message above the pushed-message limit is abandoned unread (one ERR line with its size).
    Disposition HandleMessage(const Message& message);
    /// The whole text of the file; throws std::runtime_error "Failed to open CA certificate file: <path>".
    static std::string LoadCertificateFile(const std::filesystem::path& path);
    /// Disconnects and releases the device client.
    void CleanupClient();

private:
    struct Events;
    struct Connection;
    void WorkLoop();
    void DoWork();
    void Connect();
    void Failed(StatusReason reason);
    void Report(ConnectionStatus status, StatusReason reason);
    std::int64_t Elapsed() const;

    std::string _connectionString;
    std::atomic<bool> _connected{false};
    std::atomic<bool> _stop{false};
    NotifyTaskCallback _taskCallback;
    AgentInstallerCallback _installerCallback;
    RemoteTaskProcessor _processor;
    Common::IO::IOService _worker;
    std::mutex _callbackMutex;
    std::function<void()> _connectionLost;
    std::atomic<bool> _blocked{false};
    Timings _timings;

    // Work-loop state: used on the worker only, and by the destructor after the worker is joined.
    std::optional<IoTHubCredentials> _credentials;
    std::optional<std::filesystem::path> _trustStore;
    std::shared_ptr<Events> _events;
    std::shared_ptr<Connection> _connection;
    std::uint64_t _steps = 0;
    std::uint64_t _generation = 0;
    /// Step count at which the next attempt is due; none while connected or given up.
    std::optional<std::uint64_t> _nextAttempt;
    std::optional<std::uint64_t> _lossStep;
    unsigned _retries = 0;
    bool _givenUp = false;
    std::chrono::system_clock::time_point _tokenIssued{};
    std::optional<std::pair<ConnectionStatus, StatusReason>> _lastReport;
};

}  // namespace Korvel::CORE
