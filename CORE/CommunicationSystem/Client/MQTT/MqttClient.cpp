#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"

#include "Base/Common/IO/LoopbackGuard.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Client/MQTT/PahoTokenListener.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <mqtt/async_client.h>

#include <sstream>
#include <thread>
#include <utility>

namespace Korvel::CORE {

namespace {

constexpr const char* MQTT_THREAD_NAME = "MqttConn";

std::vector<std::string> SplitTopic(const std::string& text) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        levels.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return levels;
        start = slash + 1;
    }
}

std::string QosName(int qos) {
    switch (qos) {
        case 0:
            return "at_most_once";
        case 1:
            return "at_least_once";
        case 2:
            return "exactly_once";
        default:
            return std::to_string(qos);
    }
}

// Paho's URI wants an IPv6 literal in brackets.
std::string ServerUri(const std::string& host, const std::string& port) {
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    return "tcp://" + (ipv6 ? "[" + host + "]" : host) + ":" + port;
}

// The text of a finished token's failure, which Paho keeps for the exception it raises.
std::string FailureText(mqtt::token& token) {
    try {
        token.try_wait();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "MQTT error [" + std::to_string(token.get_return_code()) + "]";
}

}  // namespace

bool MqttTopicMatches(const std::string& filter, const std::string& topic) {
    if (filter.empty() || topic.empty()) return false;
    const auto filterLevels = SplitTopic(filter);
    const auto topicLevels = SplitTopic(topic);
    if (topic.front() == '$' && (filter.front() == '+' || filter.front() == '#')) return false;
    for (std::size_t i = 0; i < filterLevels.size(); ++i) {
        if (filterLevels[i] == "#") return i + 1 == filterLevels.size();
        if (i >= topicLevels.size()) return false;
        if (filterLevels[i] != "+" && filterLevels[i] != topicLevels[i]) return false;
    }
    return filterLevels.size() == topicLevels.size();
}

struct MqttClient::Gate {
    std::mutex mutex;
    Common::IO::IOService* worker = nullptr;

    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex);
        if (worker != nullptr) worker->Post(std::move(task));
    }
    void Close() {
        std::lock_guard lock(mutex);
        worker = nullptr;
    }
};

struct MqttClient::Connection {
    // The listeners outlive the client: Paho may report pending operations while it is destroyed.
    PahoTokenListener connectListener;
    PahoTokenListener subscribeListener;
    mqtt::token_ptr connectToken;
    std::unique_ptr<mqtt::async_client> client;
};

MqttClient::MqttClient(NotifyTaskCallback taskCallback, CloseCallback closeCallback,
                       AgentInstallerCallback installerCallback, MqttConnectionInfo info, Timings timings)
    : _closeCallback(std::move(closeCallback)),
      _taskCallback(std::move(taskCallback)),
      _installerCallback(std::move(installerCallback)),
      _info(std::move(info)),
      _processor(_taskCallback, _installerCallback),
      _timings(timings),
      _gate(std::make_shared<Gate>()) {
    _gate->worker = &_worker;
}

MqttClient::~MqttClient() {
    _gate->Close();
    _worker.Stop();
    std::shared_ptr<Connection> client;
    {
        std::lock_guard lock(_clientMutex);
        client.swap(_client);
    }
    Disconnect(client);
}

void MqttClient::Start() {
    _reconnections = 0;
    _worker.Start();
    Init();
}

void MqttClient::Init() {
    SafeClose();
    ++_generation;
    _worker.Post([this] { Connect(); });
}

void MqttClient::Reconnect() {
    KLOG_INF("-----------------------------Reconnection----------------------------");
    Init();
}

void MqttClient::SetConnectionInfo(MqttConnectionInfo info) {
    std::lock_guard lock(_infoMutex);
    _info = std::move(info);
}

bool MqttClient::ConnectionChanged(const MqttConnectionInfo& info) const { return info != Info(); }

MqttConnectionInfo MqttClient::Info() const {
    std::lock_guard lock(_infoMutex);
    return _info;
}

std::shared_ptr<MqttClient::Connection> MqttClient::Current() const {
    std::lock_guard lock(_clientMutex);
    return _client;
}

bool MqttClient::IsConnected() const {
    const auto client = Current();
    return client && client->client && client->client->is_connected();
}

bool MqttClient::IsMessaging() const { return Info().messaging; }

void MqttClient::SetBlocked(bool blocked) { _blocked = blocked; }

void MqttClient::SafeClose() {
    std::shared_ptr<Connection> client;
    {
        std::lock_guard lock(_clientMutex);
        client.swap(_client);
    }
    if (client) _worker.Post([this, client] { Disconnect(client); });
}

void MqttClient::Disconnect(const std::shared_ptr<Connection>& client) const {
    if (!client || !client->client) return;
    try {
        const auto token = client->client->disconnect(static_cast<int>(_timings.disconnectTimeout.count()));
        token->wait_for(_timings.disconnectTimeout + std::chrono::seconds(1));
    } catch (const std::exception& error) {
        KLOG_DBG(boost::format("Error closing Mqtt backgroud thread %1%") % error.what());
    }
}

void MqttClient::Connect() {
    const MqttConnectionInfo info = Info();
    KLOG_DBG(boost::format("About to connect mqtt topic:%1%, brokerAddress: %2%, port: %3%, clientId: %4%") %
             info.topic % info.broker % info.port % info.guid);
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), MQTT_THREAD_NAME);

    auto connection = std::make_shared<Connection>();
    const std::weak_ptr<Connection> weak = connection;
    const std::shared_ptr<Gate> gate = _gate;
    // Every library callback only posts to the worker; the client is looked up again there.
    auto post = [gate, weak](std::function<void(const std::shared_ptr<Connection>&)> handler) {
        if (weak.expired()) return;
        gate->Post([weak, handler = std::move(handler)] { handler(weak.lock()); });
    };
    connection->connectListener.success = [this, post](const mqtt::token& token) {
        const bool present = token.get_connect_response().is_session_present();
        post([this, present](const std::shared_ptr<Connection>& client) { OnConnAck(client, present, 0); });
    };
    connection->connectListener.failure = [this, post](const mqtt::token& token) {
        const int code = token.get_return_code();
        post([this, code](const std::shared_ptr<Connection>& client) {
            // A refusing CONNACK arrives as a failure whose code is the CONNACK's return code.
            if (code > 0 && code <= 5) {
                OnConnAck(client, false, code);
                return;
            }
            const std::string text = client && client->connectToken ? FailureText(*client->connectToken)
                                                                    : "MQTT error [" + std::to_string(code) + "]";
            OnError(client, {Error::CONNECT_FAILED, text, code});
        });
    };
    connection->subscribeListener.success = [this, post](const mqtt::token& token) {
        const int id = token.get_message_id();
        std::vector<std::optional<int>> granted;
        const mqtt::subscribe_response response = token.get_subscribe_response();
        for (const auto code : response.get_reason_codes()) {
            const int value = static_cast<int>(code);
            granted.push_back(value >= 0x80 ? std::nullopt : std::optional<int>(value));
        }
        post([this, id, granted](const std::shared_ptr<Connection>&) { OnSubAck(id, granted); });
    };
    connection->subscribeListener.failure = [this, post](const mqtt::token& token) {
        const int id = token.get_message_id();
        post([this, id](const std::shared_ptr<Connection>&) { OnSubAck(id, {std::nullopt}); });
    };

    try {
        Common::IO::GuardDestination(info.broker);
        // No persistence: the channel keeps nothing on disk.
        connection->client = std::make_unique<mqtt::async_client>(ServerUri(info.broker, info.port), info.guid,
                                                                  static_cast<mqtt::iclient_persistence*>(nullptr));
        connection->client->set_connection_lost_handler([this, post](const std::string& cause) {
            post([this, cause](const std::shared_ptr<Connection>& client) {
                OnError(client, {Error::CONNECTION_LOST, cause.empty() ? "connection lost" : cause, -3});
            });
        });
        connection->client->set_message_callback([this, post](mqtt::const_message_ptr message) {
            // An oversized message is dropped here, before its text is copied or parsed.
            if (!message || !_processor.AdmitsSize(message->get_payload().size(), CHANNEL_NAME)) return;
            post([this, message](const std::shared_ptr<Connection>&) {
                OnPublish(message->is_duplicate(), message->get_qos(), message->is_retained(), std::nullopt,
                          message->get_topic(), message->get_payload_str());
            });
        });
        mqtt::connect_options options;
        options.set_mqtt_version(MQTTVERSION_3_1_1);
        options.set_keep_alive_interval(static_cast<int>(_timings.keepAlive.count()));
        options.set_clean_session(true);
        options.set_automatic_reconnect(false);
        connection->connectToken = connection->client->connect(options, nullptr, connection->connectListener);
    } catch (const mqtt::exception& error) {
        const int code = error.get_return_code();
        const std::string text = error.what();
        post([this, code, text](const std::shared_ptr<Connection>& client) {
            OnError(client, {Error::CONNECT_FAILED, text, code});
        });
    } catch (const std::exception& error) {
        const std::string text = error.what();
        post([this, text](const std::shared_ptr<Connection>& client) {
            OnError(client, {Error::CONNECT_FAILED, text, -1});
        });
    }
    std::lock_guard lock(_clientMutex);
    _client = std::move(connection);
}

bool MqttClient::OnConnAck(const std::shared_ptr<Connection>& client, bool, int returnCode) {
    switch (returnCode) {
        case 0:
            KLOG_INF("Mqtt connected!");
            _reconnections = 0;
            Subscribe(client, Info().topic, SUBSCRIBE_QOS);
            return true;
        case 1:
            KLOG_ERR("Mqtt unable to connect unacceptable_protocol_version");
            break;
        case 2:
            KLOG_ERR("Mqtt unable to connect identifier_rejected");
            break;
        case 3:
            KLOG_ERR("Mqtt unable to connect server_unavailable");
            break;
        case 4:
            KLOG_ERR("Mqtt unable to connect bad_user_name_or_password");
            break;
        case 5:
            KLOG_ERR("Mqtt unable to connect not_authorized");
            break;
        default:
            break;
    }
    OnClose();
    return true;
}

void MqttClient::Subscribe(const std::shared_ptr<Connection>& client, const std::string& topic, int qos) {
    _worker.Post([this, client, topic, qos] {
        const MqttConnectionInfo info = Info();
        if (!client || !client->client || topic.empty()) {
            KLOG_ERR("Mqtt: Cannot find a valid client or topic");
            OnClose();
            return;
        }
        KLOG_DBG(boost::format("About to subscribe to mqtt topic:%1%, brokerAddress: %2%, port: %3%, clientId: %4%") %
                 topic % info.broker % info.port % info.guid);
        try {
            client->client->subscribe(topic, qos, nullptr, client->subscribeListener);
        } catch (const std::exception& error) {
            OnError(client, {Error::OTHER, error.what(), -1});
        }
    });
}

bool MqttClient::OnSubAck(int packetId, const std::vector<std::optional<int>>& granted) {
    std::string line = "SubAck received. packet_id: " + std::to_string(packetId);
    for (const auto& entry : granted) line += entry ? " subscribe success: " + QosName(*entry) : " subscribe failed";
    KLOG_INF(line);
    return true;
}

void MqttClient::OnClose() {
    if (_closeCallback) {
        _closeCallback();
    } else {
        KLOG_ERR("Unable to notify Close");
    }
}

bool MqttClient::OnPublish(bool duplicate, int qos, bool retained, std::optional<int> packetId,
                           const std::string& topic, std::string contents) {
    if (!_processor.AdmitsSize(contents.size(), CHANNEL_NAME)) return true;
    KLOG_DBG(boost::format("Mqtt publish received: \nis retry: %1%, QoS: %2%, is retained: %3%, packet id: %4%, "
                           "topic: %5%, Content: %6% ") %
             duplicate % QosName(qos) % retained % packetId.value_or(0) % topic %
             RemoteTaskProcessor::DescribeForLog(contents));
    const std::string subscribed = Info().topic;
    if (topic != subscribed) {
        KLOG_INF(boost::format("Invalid topic currentTopic %s, messageTopic %s") % subscribed % topic);
        // Whoever may publish here runs tasks as root: only the subscribed topics are taken.
        if (!MqttTopicMatches(subscribed, topic)) return true;
    }
    auto tree = _processor.ReadPublishJson(contents);
    if (_blocked) {
        KLOG_WRN("It is not possible to process tasks beacuse the Agent is not registered");
        return true;
    }
    try {
        _processor.ProcessPublish(std::move(contents));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error processing pushed task: %1%") % error.what());
    } catch (...) {
        KLOG_ERR(boost::format("Error processing pushed task: %1%") % "unknown error");
    }
    if (tree) NotifyBroker(Common::TaskResponseInfo::ACKNOWLEDGED, std::move(*tree));
    return true;
}

void MqttClient::NotifyBroker(Common::TaskResponseInfo::ResponseStatusTypes status,
                              boost::property_tree::ptree message) {
    try {
        message.put("status", static_cast<std::uint16_t>(status));
        message.erase("data");
        std::ostringstream out;
        boost::property_tree::write_json(out, message, true);
        KLOG_INF(boost::format("Notify status : %1%") % static_cast<std::uint16_t>(status));
        const MqttConnectionInfo info = Info();
        if (!info.updateTaskMqtt) {
            KLOG_INF("The server does not require notifications");
            return;
        }
        if (info.responseTopic.empty()) {
            KLOG_ERR("It is not possible to send response to empty topic");
            return;
        }
        _worker.Post([client = Current(), topic = info.responseTopic, text = out.str()] {
            if (!client || !client->client) return;
            try {
                client->client->publish(topic, text.data(), text.size(), ACKNOWLEDGE_QOS, false);
            } catch (const std::exception& error) {
                KLOG_ERR(boost::format("It is not possible to send response Mqtt : %1%") % error.what());
            }
        });
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("It is not possible to send response Mqtt : %1%") % error.what());
    }
}

void MqttClient::OnError(const std::shared_ptr<Connection>& client, const Error& error) {
    switch (error.kind) {
        case Error::CONNECT_FAILED:
            KLOG_ERR(boost::format("MQTT connection refused by broker (check host/port). Error: %1%") % error.message);
            break;
        case Error::CONNECTION_LOST:
            KLOG_WRN(boost::format("MQTT connection closed by broker. Error: %1%") % error.message);
            break;
        case Error::OTHER:
            KLOG_ERR(boost::format("MQTT error: %1% (category: %2%, value: %3%)") % error.message % "paho" %
                     error.code);
            break;
    }
    const auto current = Current();
    if (!client || !current || client != current) return;
    if (IsConnected()) return;
    if (!IsMessaging() && _reconnections >= MAX_RECONNECTIONS) return;
    const std::uint8_t count = ++_reconnections;
    KLOG_INF("Scheduling MQTT client reconnection");
    KLOG_INF(boost::format("Reconnecting MQTT [%1%/%2%]") % static_cast<unsigned>(count) %
             static_cast<unsigned>(MAX_RECONNECTIONS));
    const std::uint64_t generation = _generation.load();
    _worker.Schedule(
        [this, generation] {
            if (_generation.load() == generation && !IsConnected()) Reconnect();
        },
        _timings.reconnectionDelay);
    SafeClose();
}

}  // namespace Korvel::CORE
