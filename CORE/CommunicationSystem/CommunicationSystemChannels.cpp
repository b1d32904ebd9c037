#include "CORE/CommunicationSystem/CommunicationSystem.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Client/AZUREIOT/AzureIoTClient.h"
#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"
#include "CORE/CommunicationSystem/Service/ServiceHandler.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

namespace Korvel::CORE {

// ---------------------------------------------------------------------------------------------- channels

void CommunicationSystem::RefreshChannels(const RegisterResponse& answer) {
    if (_iotRetryExhausted.exchange(false)) {
        std::string description;
        {
            std::lock_guard lock(_channelMutex);
            StopAzureIotClientLocked();
            description = _remoteMessaging;
        }
        try {
            CreateAzureIotClient(description);
        } catch (const std::exception& error) {
            // The registration's result still reaches the core.
            KLOG_ERR(boost::format("Unable to recreate the IoT Hub client: %1%") % error.what());
        }
    }
    const auto identity = _identification.lock();
    if (!identity) return;
    BlockedClients(false);
    if (boost::algorithm::to_lower_copy(CurrentServerAddress()).find("conserver") != std::string::npos)
        DisconnectMessagingClients();
    {
        std::lock_guard lock(_channelMutex);
        if (_azureIotHubClient) {
            StopMqttClientLocked();
        } else if (!_mqttClient || !_mqttClient->IsConnected()) {
            MqttConnectionInfo description;
            description.broker = answer.brokerIp;
            description.port = std::to_string(answer.brokerPort);
            description.guid = answer.guid;
            description.topic = answer.topic;
            description.responseTopic = answer.responseTopic;
            description.updateTaskMqtt = answer.updateTaskMqtt;
            description.messaging = false;
            if (description.broker != "null") {
                KLOG_INF(boost::format("Mqtt Information: \n%1% ") % description.ConvertToJson().dump(4));
                MqttManagerLocked(description);
            }
        }
    }
    if (answer.isEnableServerNotification) {
        if (IsConnectedToMessaging()) {
            KLOG_INF("[WEBSOCKET] Messaging is connected (Azure IoT/MQTT), skipping WebSocket start/restart");
            return;
        }
        const Common::IO::SuscribeInfo info{identity->GetHwHash(), answer.guid, answer.serverNotificationUrl, true};
        std::lock_guard lock(_channelMutex);
        if (_serviceWeb && !_serviceWeb->IsWebSocketConnected()) _serviceWeb->Restart(info);
        return;
    }
    std::lock_guard lock(_channelMutex);
    if (_serviceWeb && _serviceWeb->IsWebSocketRunning()) {
        KLOG_INF("Notification server disabled by registration response, stopping WebSocket");
        _serviceWeb->Stop(WEBSOCKET_ONLY);
    }
}

std::string CommunicationSystem::CurrentServerAddress() const {
    std::lock_guard lock(_settingsMutex);
    if (!_settings.serverAddressInUse.empty() || _settings.serverAddress.empty()) return _settings.serverAddressInUse;
    // Until a node is chosen the client manager talks to the first one of the list.
    return _settings.serverAddress.Values().front();
}

void CommunicationSystem::BlockedClients(bool blocked) {
    std::lock_guard lock(_channelMutex);
    if (_azureIotHubClient) _azureIotHubClient->SetBlocked(blocked);
    if (_mqttClient) _mqttClient->SetBlocked(blocked);
}

bool CommunicationSystem::IsConnectedToMessaging() {
    std::lock_guard lock(_channelMutex);
    if (_azureIotHubClient && _azureIotHubClient->IsConnected()) return true;
    if (_mqttClient && _mqttClient->IsMessaging()) return _mqttClient->IsConnected();
    return false;
}

// ---------------------------------------------------------------------------------------------- push channels

void CommunicationSystem::MqttManager(MqttConnectionInfo& description) {
    if (_codeMode != Common::SERVICE_MODE) return;
    std::lock_guard lock(_channelMutex);
    MqttManagerLocked(description);
}

void CommunicationSystem::MqttManagerLocked(const MqttConnectionInfo& description) {
    if (_mqttClient) {
        if (_mqttClient->ConnectionChanged(description)) {
            KLOG_INF("MQTT Connection info changed");
            _mqttClient->SetConnectionInfo(description);
            _mqttStartPending = true;
        } else if (!_mqttClient->IsConnected()) {
            KLOG_WRN("MQTT Client is not connected");
            _mqttStartPending = true;
        }
    } else {
        KLOG_INF("Creating MQTT client");
        KLOG_DET(">>");
        StopMqttClientLocked();
        KLOG_DBG("Binding mqtt callbacks");
        const std::uint64_t generation = ++_mqttGeneration;
        _mqttClient = _components->CreateMqttClient(
            [this](Common::ActionParameters parameters, Common::TaskRequest::TaskScheduleType schedule,
                   ProductCodes product,
                   unsigned int actionCode) { DispatchTask(parameters, schedule, product, actionCode); },
            [this, generation] { OnMqttClosed(generation); },
            [this](Common::ActionParameters parameters, Common::AgentInstallerCodes code) {
                DispatchInstaller(parameters, code);
            },
            description);
        KLOG_DET("<<");
        _mqttStartPending = true;
    }
    if (_mqttStartPending) {
        _mqttClient->Start();
        _mqttStartPending = false;
    }
}

void CommunicationSystem::StopMqttClient() {
    std::lock_guard lock(_channelMutex);
    StopMqttClientLocked();
}

void CommunicationSystem::StopMqttClientLocked() {
    KLOG_DET(">>");
    if (_mqttClient) {
        KLOG_INF("Closing Mqtt client");
        _mqttClient.reset();
    }
    KLOG_DET("<<");
}

void CommunicationSystem::OnMqttClosed(std::uint64_t generation) {
    _releaser.Post([this, generation] {
        std::lock_guard lock(_channelMutex);
        if (_mqttClient && _mqttGeneration == generation) StopMqttClientLocked();
    });
}

void CommunicationSystem::CreateAzureIotClient(const std::string& remoteMessaging) {
    if (_codeMode != Common::SERVICE_MODE) return;
    KLOG_DET(">>");
    {
        std::lock_guard lock(_channelMutex);
        _remoteMessaging = remoteMessaging;
    }
    const auto description = nlohmann::json::parse(remoteMessaging);
    if (!description.contains("connectionString")) {
        KLOG_ERR("Connection string does not exist ");
        return;
    }
    const auto connectionString = description.at("connectionString").get<std::string>();
    {
        std::lock_guard lock(_channelMutex);
        if (_azureIotHubClient) {
            if (_azureIotHubClient->ConnectionChange(connectionString)) {
                StopAzureIotClientLocked();
                KLOG_INF("Connection string was changed, creating a new IOT connection");
                CreateAzureIotClientLocked(connectionString);
            }
        } else {
            CreateAzureIotClientLocked(connectionString);
        }
    }
    KLOG_DET("<<");
}

void CommunicationSystem::CreateAzureIotClientLocked(const std::string& connectionString) {
    const std::uint64_t generation = ++_iotGeneration;
    _azureIotHubClient = _components->CreateAzureIoTClient(
        connectionString,
        [this](Common::ActionParameters parameters, Common::TaskRequest::TaskScheduleType schedule,
               ProductCodes product,
               unsigned int actionCode) { DispatchTask(parameters, schedule, product, actionCode); },
        [this](Common::ActionParameters parameters, Common::AgentInstallerCodes code) {
            DispatchInstaller(parameters, code);
        });
    _azureIotHubClient->SetConnectionLostCallback([this, generation] { OnIotRetryExhausted(generation); });
    if (_azureIotHubClient->Initialize()) {
        _azureIotHubClient->ListenForMessages();
    } else {
        KLOG_ERR("Failed to initialize Azure IoT Hub client");
        _azureIotHubClient.reset();
    }
}

void CommunicationSystem::OnIotRetryExhausted(std::uint64_t generation) {
    KLOG_WRN("IoT Hub retry exhausted, triggering immediate re-registration");
    _iotRetryExhausted = true;
    _releaser.Post([this, generation] {
        std::lock_guard lock(_channelMutex);
        if (_azureIotHubClient && _iotGeneration == generation) _azureIotHubClient.reset();
    });
}

void CommunicationSystem::StopAzureIotClient() {
    std::lock_guard lock(_channelMutex);
    StopAzureIotClientLocked();
}

void CommunicationSystem::StopAzureIotClientLocked() {
    KLOG_DET(">>");
    if (_azureIotHubClient) {
        KLOG_INF("Closing AzureIot client");
        _azureIotHubClient.reset();
    }
    KLOG_DET("<<");
}

bool CommunicationSystem::DisconnectMessagingClients() {
    std::lock_guard lock(_channelMutex);
    try {
        if (_mqttClient && _mqttClient->IsMessaging()) _mqttClient.reset();
        _azureIotHubClient.reset();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error occurred while disconnecting from messaging: %1%") % error.what());
        return false;
    }
}

void CommunicationSystem::DispatchTask(const Common::ActionParameters& parameters,
                                       const Common::TaskRequest::TaskScheduleType& schedule, ProductCodes product,
                                       unsigned int actionCode) {
    KLOG_DET(">>");
    if (const auto callback = Stored(_onNewNotify))
        callback(parameters, schedule, product, actionCode);
    else
        KLOG_ERR("Unable to rise OnNewNotifyCallback from communication system, no body handle the event");
    KLOG_DET("<<");
}

void CommunicationSystem::DispatchInstaller(const Common::ActionParameters& parameters,
                                            Common::AgentInstallerCodes code) {
    KLOG_DET(">>");
    if (const auto callback = Stored(_onNewInstaller))
        callback(parameters, code);
    else
        KLOG_ERR("Unable to rise OnNewInstallerCallback from communication system, no handler for the event");
    KLOG_DET("<<");
}

}  // namespace Korvel::CORE
