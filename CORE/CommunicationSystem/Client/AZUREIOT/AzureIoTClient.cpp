#include "CORE/CommunicationSystem/Client/AZUREIOT/AzureIoTClient.h"

#include "Base/Common/IO/LoopbackGuard.h"
#include "Base/Common/IO/Sockets/TcpSocket.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringFunctions.h"
#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"
#include "CORE/CommunicationSystem/Client/MQTT/PahoTokenListener.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/format.hpp>

#include <mqtt/async_client.h>

#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <variant>

namespace Korvel::CORE {

namespace {

bool OsReleaseNamesRedHat(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        trim(line);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> pieces;
        boost::algorithm::split(pieces, line, boost::algorithm::is_any_of("="), boost::algorithm::token_compress_on);
        if (pieces.size() < 2) continue;
        std::string value = pieces[1];
        std::erase(value, '"');
        boost::algorithm::to_lower(value);
        if (pieces[0] != "ID" && pieces[0] != "ID_LIKE") continue;
        for (const char* family : {"rhel", "redhat", "fedora", "centos"})
            if (value.find(family) != std::string::npos) return true;
    }
    return false;
}

bool HubAcceptsTcp(const std::string& host, unsigned short port) {
    try {
        Common::IO::GuardDestination(host);
        Common::IO::TcpEndPoint endpoint;
        endpoint.host = host;
        endpoint.port = std::to_string(port);
        Common::IO::TcpResolver().Resolve(endpoint);
        Common::IO::TcpSocket socket;
        std::chrono::milliseconds timeout{2000};
        socket.SetTimeout(timeout);
        socket.Connect(endpoint);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool IsRedHatBased() {
    namespace Platform = Common::Platform;
    std::ifstream osRelease(Platform::SystemPath("/etc/os-release"));
    if (osRelease && OsReleaseNamesRedHat(osRelease)) return true;
    std::ifstream redhatRelease(Platform::SystemPath("/etc/redhat-release"));
    if (!redhatRelease) return false;
    std::string text((std::istreambuf_iterator<char>(redhatRelease)), std::istreambuf_iterator<char>());
    boost::algorithm::to_lower(text);
    return text.find("red hat") != std::string::npos;
}

/// Paho's callbacks, queued for the work loop; the library's threads touch only this.
struct AzureIoTClient::Events {
    struct Connected {};
    struct ConnectFailed {
        int code;
    };
    struct Lost {};
    using Event = std::variant<Connected, ConnectFailed, Lost, Message>;

    std::mutex mutex;
    std::deque<std::pair<std::uint64_t, Event>> queue;

    void Push(std::uint64_t generation, Event event) {
        std::lock_guard lock(mutex);
        queue.emplace_back(generation, std::move(event));
    }
    std::deque<std::pair<std::uint64_t, Event>> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(queue, {});
    }
};

struct AzureIoTClient::Connection {
    // The listener outlives the client: Paho may report pending operations while it is destroyed.
    PahoTokenListener connectListener;
    std::unique_ptr<mqtt::async_client> client;
};

AzureIoTClient::AzureIoTClient(std::string connectionString, NotifyTaskCallback taskCallback,
                               AgentInstallerCallback installerCallback, Timings timings)
    : _connectionString(std::move(connectionString)),
      _taskCallback(std::move(taskCallback)),
      _installerCallback(std::move(installerCallback)),
      _processor(_taskCallback, _installerCallback),
      _timings(timings),
      _events(std::make_shared<Events>()) {}

AzureIoTClient::~AzureIoTClient() {
    _stop = true;
    _worker.Stop();
    CleanupClient();
}

bool AzureIoTClient::Initialize() {
    // Paho needs no platform initialisation.
    if (_blocked) {
        KLOG_ERR("Failed to initialize the platform beacuse the client is blocked the Agent is not registed");
        return false;
    }
    _worker.Start();
    return InitializeClient();
}

bool AzureIoTClient::InitializeClient() {
    KLOG_DBG(boost::format("Try to establish connection to %1%") % Common::LogSanitizer::Sanitize(_connectionString));
    KLOG_INF("Try to establish connection to HUB");
    auto credentials = IoTHubCredentials::Parse(_connectionString);
    if (!credentials) {
        KLOG_ERR("Failed to create IoT Hub client");
        return false;
    }
    if (IsRedHatBased()) {
        const auto bundle = CaBundlePath();
        try {
            (void)LoadCertificateFile(bundle);
            _trustStore = bundle;
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Error loading CA cert: %1%") % error.what());
            return false;
        }
    } else {
        KLOG_INF("System is not Red Hat based, skipping CA cert load.");
    }
    _credentials = std::move(credentials);
    return true;
}

void AzureIoTClient::ListenForMessages() {
    _worker.Post([this] { WorkLoop(); });
}

void AzureIoTClient::SetConnectionLostCallback(std::function<void()> callback) {
    std::lock_guard lock(_callbackMutex);
    _connectionLost = std::move(callback);
}

bool AzureIoTClient::ConnectionChange(const std::string& connectionString) const {
    return connectionString != _connectionString;
}

std::filesystem::path AzureIoTClient::CaBundlePath() {
    return Common::Platform::SystemPath("/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem");
}

std::string AzureIoTClient::LoadCertificateFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in || std::filesystem::is_directory(path))
        throw std::runtime_error("Failed to open CA certificate file: " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void AzureIoTClient::CleanupClient() {
    const auto connection = std::exchange(_connection, nullptr);
    if (!connection || !connection->client) return;
    try {
        if (connection->client->is_connected())
            connection->client->disconnect(static_cast<int>(_timings.disconnectTimeout.count()))
                ->wait_for(_timings.disconnectTimeout + std::chrono::seconds(1));
    } catch (const std::exception& error) {
        KLOG_DBG(boost::format("IoT Hub disconnect: %1%") % error.what());
    }
}

void AzureIoTClient::WorkLoop() {
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), THREAD_NAME);
    while (!_stop) {
        DoWork();
        Common::Platform::Sleeper().SleepFor(_timings.workStep);
        ++_steps;
    }
}

std::int64_t AzureIoTClient::Elapsed() const {
    return _lossStep ? static_cast<std::int64_t>(_steps - *_lossStep) * _timings.workStep.count() : 0;
}

void AzureIoTClient::DoWork() {
    if (!_credentials) return;
    if (!_connection && !_givenUp && !_nextAttempt) _nextAttempt = _steps;  // the first connection
    for (auto& [generation, event] : _events->Take()) {
        if (generation != _generation) continue;  // a replaced client's late report
        if (std::holds_alternative<Events::Connected>(event)) {
            _retries = 0;
            _lossStep.reset();
            _nextAttempt.reset();
            Report(AUTHENTICATED, CONNECTION_OK);
            try {
                _connection->client->subscribe(_credentials->DeviceBoundFilter(), 1);
            } catch (const std::exception& error) {
                KLOG_ERR(boost::format("IoT Hub subscription failed: %1%") % error.what());
            }
        } else if (const auto* failed = std::get_if<Events::ConnectFailed>(&event)) {
            // A refusing CONNACK carries its return code. Paho reports a refused socket and a failed
            // TLS handshake alike; a plain TCP connection to the hub tells them apart.
            KLOG_DBG(boost::format("IoT Hub connection failed: code %1%") % failed->code);
            if (failed->code == 4 || failed->code == 5) {
                Failed(BAD_CREDENTIAL);
            } else if (failed->code > 0 || HubAcceptsTcp(_credentials->hostName, _timings.port)) {
                Failed(COMMUNICATION_ERROR);
            } else {
                Failed(NO_NETWORK);
            }
        } else if (std::holds_alternative<Events::Lost>(event)) {
            Failed(COMMUNICATION_ERROR);
        } else if (const auto* message = std::get_if<Message>(&event)) {
            (void)MessageCallback(message, this);
        }
    }
    if (_connected && Common::Platform::Clock().Now() >= _tokenIssued + _timings.tokenLifetime * 4 / 5) {
        Report(UNAUTHENTICATED, EXPIRED_SAS_TOKEN);
        Connect();
        return;
    }
    if (_nextAttempt && _steps >= *_nextAttempt) {
        _nextAttempt.reset();
        Connect();
    }
}

void AzureIoTClient::Failed(StatusReason reason) {
    Report(UNAUTHENTICATED, reason);
    if (_givenUp) return;
    if (!_lossStep) _lossStep = _steps;
    const std::int64_t elapsed = Elapsed();
    if (elapsed >= _timings.retryWindow.count()) {
        _givenUp = true;
        _nextAttempt.reset();
        CleanupClient();
        Report(UNAUTHENTICATED, RETRY_EXPIRED);
        return;
    }
    // Exponential back-off with jitter: the n-th delay lies between half and all of first * 2^n.
    const unsigned shift = std::min(_retries++, 16u);
    const std::int64_t full = _timings.firstRetry.count() << shift;
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::int64_t delay = std::min(std::uniform_int_distribution<std::int64_t>(full / 2, full)(random),
                                        _timings.retryWindow.count() - elapsed);
    const std::int64_t step = std::max<std::int64_t>(_timings.workStep.count(), 1);
    _nextAttempt = _steps + static_cast<std::uint64_t>((delay + step - 1) / step);
}

void AzureIoTClient::Report(ConnectionStatus status, StatusReason reason) {
    const std::pair<ConnectionStatus, StatusReason> report{status, reason};
    if (_lastReport == report) return;
    _lastReport = report;
    ConnectionStatusCallback(status, reason, this);
}

void AzureIoTClient::Connect() {
    // The previous client goes first; its late reports carry an older generation.
    if (_connection) {
        CleanupClient();
    }
    _connected = false;
    const std::uint64_t generation = ++_generation;
    auto connection = std::make_shared<Connection>();
    const std::shared_ptr<Events> events = _events;
    connection->connectListener.success = [events, generation](const mqtt::token&) {
        events->Push(generation, Events::Connected{});
    };
    connection->connectListener.failure = [events, generation](const mqtt::token& token) {
        events->Push(generation, Events::ConnectFailed{token.get_return_code()});
    };
    _tokenIssued = Common::Platform::Clock().Now();
    try {
        Common::IO::GuardDestination(_credentials->hostName);
        const std::string uri = "ssl://" + _credentials->hostName + ":" + std::to_string(_timings.port);
        connection->client = std::make_unique<mqtt::async_client>(uri, _credentials->deviceId,
                                                                  static_cast<mqtt::iclient_persistence*>(nullptr));
        connection->client->set_connection_lost_handler(
            [events, generation](const std::string&) { events->Push(generation, Events::Lost{}); });
        // An oversized message is dropped here, before its text is copied or parsed.
        connection->client->set_message_callback(
            [events, generation, limit = _processor.MessageLimit()](mqtt::const_message_ptr message) {
                if (message && RemoteTaskProcessor::AdmitsSize(message->get_payload().size(), limit, CHANNEL_NAME))
                    events->Push(generation, Message{message->get_topic(), message->get_payload_str()});
            });
        mqtt::ssl_options ssl;
        ssl.set_enable_server_cert_auth(true);
        ssl.set_verify(true);
        ssl.set_ssl_version(MQTT_SSL_VERSION_TLS_1_2);
        if (_trustStore) ssl.set_trust_store(_trustStore->string());
        mqtt::connect_options options;
        options.set_mqtt_version(MQTTVERSION_3_1_1);
        options.set_keep_alive_interval(static_cast<int>(_timings.keepAlive.count()));
        // The hub keeps cloud-to-device messages for an absent device.
        options.set_clean_session(false);
        options.set_automatic_reconnect(false);
        options.set_user_name(_credentials->UserName());
        options.set_password(_credentials->SasToken(_tokenIssued + _timings.tokenLifetime));
        options.set_ssl(std::move(ssl));
        connection->client->connect(options, nullptr, connection->connectListener);
    } catch (const std::exception& error) {
        KLOG_DBG(boost::format("IoT Hub connection not started: %1%") % error.what());
        events->Push(generation, Events::ConnectFailed{-1});
    }
    _connection = std::move(connection);
}

AzureIoTClient::Disposition AzureIoTClient::MessageCallback(const Message* message, void* context) {
    if (context == nullptr || message == nullptr) return ABANDONED;
    return static_cast<AzureIoTClient*>(context)->HandleMessage(*message);
}

AzureIoTClient::Disposition AzureIoTClient::HandleMessage(const Message& message) {
    if (_blocked || !message.body) {
        // Paho has acknowledged the message already; MQTT knows no abandonment.
        KLOG_DBG(boost::format("Message abandoned (%1%)") % (_blocked ? "the client is blocked" : "no body"));
        return ABANDONED;
    }
    if (_credentials && !MqttTopicMatches(_credentials->DeviceBoundFilter(), message.topic)) {
        KLOG_INF(boost::format("Invalid topic currentTopic %s, messageTopic %s") % _credentials->DeviceBoundFilter() %
                 message.topic);
        return ABANDONED;
    }
    if (!_processor.AdmitsSize(message.body->size(), CHANNEL_NAME)) return ABANDONED;
    KLOG_INF(boost::format("Message received: %1%") % RemoteTaskProcessor::DescribeForLog(*message.body));
    try {
        _processor.ProcessPublish(*message.body);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error processing pushed task: %1%") % error.what());
    } catch (...) {
        KLOG_ERR(boost::format("Error processing pushed task: %1%") % "unknown error");
    }
    return ACCEPTED;
}

void AzureIoTClient::ConnectionStatusCallback(ConnectionStatus status, StatusReason reason, void* context) {
    if (context == nullptr) return;
    auto* self = static_cast<AzureIoTClient*>(context);
    if (status == AUTHENTICATED) {
        self->_connected = true;
        KLOG_INF("Connected to Azure IoT Hub");
        return;
    }
    self->_connected = false;
    switch (reason) {
        case EXPIRED_SAS_TOKEN:
            KLOG_WRN("IoT Hub: SAS token expired. SDK is reconnecting with new token.");
            break;
        case BAD_CREDENTIAL:
            KLOG_ERR("IoT Hub: bad credential. Verify the connection string.");
            break;
        case RETRY_EXPIRED: {
            KLOG_ERR("IoT Hub: SDK retry policy exhausted. Triggering re-registration.");
            std::function<void()> callback;
            {
                std::lock_guard lock(self->_callbackMutex);
                callback = self->_connectionLost;
            }
            if (callback) callback();
            break;
        }
        case NO_NETWORK:
            KLOG_WRN(boost::format("IoT Hub: no network. SDK will retry with backoff. Reason: %1%") % reason);
            break;
        case COMMUNICATION_ERROR:
            KLOG_WRN(boost::format("IoT Hub: communication error. SDK will retry. Reason: %1%") % reason);
            break;
        case NO_PING_RESPONSE:
            KLOG_WRN(boost::format("IoT Hub: ping timeout. SDK will retry. Reason: %1%") % reason);
            break;
        default:
            KLOG_WRN(boost::format("IoT Hub disconnected. Reason: %1%. SDK will retry.") % reason);
    }
}

}  // namespace Korvel::CORE
