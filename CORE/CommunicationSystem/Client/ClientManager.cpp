#include "CORE/CommunicationSystem/Client/ClientManager.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

const char* const NULL_TEXT = "null";

// The answer as indented JSON for the log, the token's value masked.
std::string MaskedAnswer(const RegisterResponse& answer) {
    boost::property_tree::ptree tree = answer;
    if (tree.get_child_optional("token")) tree.put("token", "****");
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

}  // namespace

std::chrono::milliseconds ClientManager::ElapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Common::Platform::Clock().SteadyNow() - start);
}

ClientManager::ClientManager(std::weak_ptr<Common::IDataBase> database, RegisterCallback callback,
                             std::weak_ptr<Common::IIdentificationSystem> identification, StartCompleted startCompleted,
                             std::shared_ptr<Common::CommunicationLoader> loader,
                             std::shared_ptr<Common::TimedMutexInfo> pacing)
    : _callback(std::move(callback)),
      _queue(database),
      _identification(std::move(identification)),
      _database(std::move(database)),
      _loader(loader ? std::move(loader) : Common::CommunicationLoader::GetInstance()),
      _pacing(pacing ? std::move(pacing) : Common::TimedMutexInfoStorage::GetHttpMutex()),
      _startCompleted(std::move(startCompleted)) {
    if (!_startCompleted) throw std::invalid_argument("ClientManager needs the start-completed check");
    const auto identity = _identification.lock();
    if (!identity) throw std::logic_error("IdentificationSystem reference expired");
    _hwHash = identity->GetHwHash();
}

ClientManager::~ClientManager() = default;

std::shared_ptr<Common::IIdentificationSystem> ClientManager::Identification() const {
    auto identity = _identification.lock();
    if (!identity) throw std::logic_error("IdentificationSystem reference expired");
    return identity;
}

Common::CommunicationsInfo ClientManager::GetSettings() const {
    return _settings.Read([](const Common::CommunicationsInfo& settings) { return settings; });
}

ClientManager::Endpoint ClientManager::ReadEndpoint() const {
    return _settings.Read([](const Common::CommunicationsInfo& settings) {
        return Endpoint{settings.serverAddressInUse, settings.tenantAlias, settings.port};
    });
}

std::unique_ptr<CommunicationNodeRestClient> ClientManager::MakeClient(const Endpoint& endpoint) const {
    auto client = std::make_unique<CommunicationNodeRestClient>(endpoint.url, endpoint.tenant);
    std::lock_guard lock(_deprovisionLock);
    if (_deprovisioned) client->SetDeprovisionedCallback(_deprovisioned);
    return client;
}

namespace {
const std::shared_ptr<Common::TimedMutexInfo>& WaitingFor(const char* operation,
                                                          const std::shared_ptr<Common::TimedMutexInfo>& pacing) {
    KLOG_DBG(boost::format("Waiting for HTTP mutex (%1%)") % operation);
    return pacing;
}
}  // namespace

ClientManager::GuardedExchange::GuardedExchange(const ClientManager& manager, const char* operation)
    : endpoint(manager.ReadEndpoint()), guard(WaitingFor(operation, manager._pacing)) {
    KLOG_DBG(boost::format("HTTP mutex acquired (%1%)") % operation);
    client = manager.MakeClient(endpoint);
}

void ClientManager::Set(const Common::CommunicationsInfo& settings) {
    KLOG_ENTER();
    _settings.Write([&](Common::CommunicationsInfo& held) {
        held = settings;
        if (held.serverAddress.empty()) {
            KLOG_ERR("There is not node url in Node list");
            return;
        }
        if (held.serverAddressInUse.empty()) held.serverAddressInUse = held.serverAddress.front();
        _loader->Set(held);
        held = _loader->GetCurrentInfo();
    });
    KLOG_EXIT();
}

void ClientManager::SetDeprovisionedCallback(std::function<void()> callback) {
    std::lock_guard lock(_deprovisionLock);
    _deprovisioned = std::move(callback);
}

void ClientManager::SelectNextConserverInList() {
    KLOG_ENTER();
    // The liveness test runs under the exclusive settings lock: settings lock, then pacing lock.
    _settings.Write([&](Common::CommunicationsInfo& settings) {
        if (settings.serverAddress.empty()) return;
        const std::string entry = settings.serverAddress.front();
        if (_loader->ValidateEndpointTest(entry)) return;
        settings.serverAddress.pop();
        settings.serverAddress.push(entry);
        settings.serverAddressInUse = settings.serverAddress.front();
        _loader->Set(settings);
        settings = _loader->GetCurrentInfo();
        KLOG_INF(boost::format("Select next node of communications: %1%") % settings.serverAddressInUse);
    });
    KLOG_EXIT();
}

bool ClientManager::ValidateUrl() {
    KLOG_ENTER();
    auto current = [&] {
        return _settings.Read([](const Common::CommunicationsInfo& settings) {
            return std::make_pair(settings.serverAddressInUse, settings.serverAddress.size());
        });
    };
    auto [url, entries] = current();
    // One pass over the list at most: a list of empty texts never yields a URL.
    for (std::size_t pass = 0; url.empty() && entries > 0 && pass < entries; ++pass) {
        SelectNextConserverInList();
        std::tie(url, entries) = current();
    }
    const bool valid = !url.empty() && Common::URIHandler(url).IsValidUri();
    if (!valid) KLOG_ERR("CommunicationClientManager url is not valid");
    KLOG_INF(boost::format("Current Node: %1%") % url);
    KLOG_EXIT();
    return valid;
}

std::optional<Common::CommunicationsServerInfo> ClientManager::GetConserverUrl() {
    KLOG_ENTER();
    auto [url, tenant] = _settings.Read([](const Common::CommunicationsInfo& settings) {
        return std::make_pair(settings.serverAddressInUse, settings.tenantAlias);
    });
    const auto cut = url.find("/CommunicationNode");
    if (cut != std::string::npos) url.erase(cut);
    while (!url.empty() && url.back() == '/') url.pop_back();
    KLOG_EXIT();
    if (url.empty()) return std::nullopt;
    return Common::CommunicationsServerInfo{url, tenant};
}

// ---- registration ----

bool ClientManager::RegisterAgent() {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_ERR("Could not validate CommunicationClientManager URL");
        KLOG_EXIT();
        return false;
    }
    auto answer = SendRegister();
    const std::string previousToken = _lastAnswer.token;
    bool result = false;
    if (!answer) {
        KLOG_INF("Server has not sent back a response");
        ProcessRegisterEmpty();
    } else {
        KLOG_INF("Server has sent back a response");
        {
            ConfigurationManager configuration(_database, std::nullopt);
            configuration.SetNotificationServerUrl(answer->serverNotificationUrl, answer->isEnableServerNotification);
        }
        _lastAnswer = *answer;
        FinishRegister(std::move(*answer), previousToken);
        result = _lastAnswer.status.value_or(false);
        UpdateAgentConfig();
    }
    RiseAgentRegisterCallback(_lastAnswer);
    KLOG_EXIT();
    return result;
}

bool ClientManager::NeedsFirstInventory() const {
    if (_startCompleted()) return false;
    return _lastAnswer.guid.empty() || _lastAnswer.token.empty() || _lastAnswer.guid == _lastAnswer.token ||
           !_lastAnswer.status.value_or(false);
}

std::optional<RegisterResponse> ClientManager::SendRegister() {
    KLOG_ENTER();
    std::string url;
    try {
        LoadLastRegister();
        const auto identity = Identification();
        GuardedExchange exchange(*this, "SendRegister");
        url = exchange.endpoint.url;
        auto& client = exchange.client;
        RegisterRequest request;
        if (NeedsFirstInventory()) {
            KLOG_INF("About to fill first inventory field");
            request.firstInventory = identity->GetFirstInventory();
        }
        request.hwHash = _hwHash;
        request.guid = _lastAnswer.guid;
        request.token = _lastAnswer.token;
        request.agentPort = exchange.endpoint.port;
        request.agentVersion = ::GetAgentVersion();
        if (!client->OpenConnection()) {
            KLOG_ERR(boost::format("Could not open RESTful connection for node: %1%") % url);
            KLOG_EXIT();
            return std::nullopt;
        }
        request.usedIp = client->GetCurrentSocketIP();
        KLOG_INF("About to send register by rest");
        identity->SetLastRegisterTime(
            std::chrono::time_point_cast<std::chrono::microseconds>(Common::Platform::Clock().Now()));
        auto answer = client->Register(request);
        KLOG_EXIT();
        return answer;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Current node %1% is not configured, try next node: %2%") % url % error.what());
    }
    KLOG_EXIT();
    return std::nullopt;
}

void ClientManager::LoadLastRegister() {
    KLOG_ENTER();
    if (_lastAnswer.token.empty() || _lastAnswer.guid == NULL_TEXT || _lastAnswer.token == NULL_TEXT) {
        const auto identity = Identification();
        _lastAnswer.token = identity->GetToken();
        _lastAnswer.guid = identity->GetGuid();
        _lastAnswer.isEnableServerNotification = Common::V2::DataBase::IsEnableNotificationServer();
        if (const auto notification = Common::V2::DataBase::NotificationServerUrl())
            _lastAnswer.serverNotificationUrl = *notification;
    }
    KLOG_EXIT();
}

void ClientManager::ProcessRegisterEmpty() {
    KLOG_ENTER();
    _lastAnswer = RegisterResponse{};
    SelectNextConserverInList();
    _lastAnswer.status = false;
    KLOG_INF("Next node selected");
    KLOG_EXIT();
}

void ClientManager::FinishRegister(RegisterResponse&& answer, const std::string& previousToken) {
    KLOG_ENTER();
    KLOG_INF(boost::format("Register response: \n%1% ") % MaskedAnswer(answer));
    const auto identity = Identification();
    if (answer.guid == NULL_TEXT || answer.token == NULL_TEXT || answer.token == previousToken) {
        KLOG_INF("The token and the guid were not updated");
    } else {
        KLOG_INF("About to update Token and Guid");
        identity->UpdateToken(answer.token);
        identity->UpdateGuid(answer.guid);
    }
    identity->SetAcceptanceStatus(answer.status.value_or(false));
    KLOG_EXIT();
}

void ClientManager::UpdateAgentConfig() {
    KLOG_ENTER();
    const std::string address =
        _settings.Read([](const Common::CommunicationsInfo& settings) { return settings.configuredServerAddress; });
    ConfigurationManager configuration(_database, std::nullopt);
    configuration.UpdateConserverUrl(address);
    configuration.UpdateAgentConfigHash();
    KLOG_EXIT();
}

void ClientManager::RiseAgentRegisterCallback(const RegisterResponse& answer) {
    KLOG_ENTER();
    if (_callback) _callback(answer);
    KLOG_EXIT();
}

}  // namespace Korvel::CORE
