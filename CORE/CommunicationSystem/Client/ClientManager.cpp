#include "CORE/CommunicationSystem/Client/ClientManager.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/FileLister.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/URIHandler.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/CommunicationSystem/Client/HTTP/CommunicationNodeRestClient.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

const char* const ZIPCORE_EXTENSION = ".zipcore";
const char* const NULL_TEXT = "null";

std::chrono::milliseconds ElapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Common::Platform::Clock().SteadyNow() - start);
}

// The answer as indented JSON for the log, the token's value masked.
std::string MaskedAnswer(const RegisterResponse& answer) {
    boost::property_tree::ptree tree = answer;
    if (tree.get_child_optional("token")) tree.put("token", "****");
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

std::string ExtensionOf(const boost::filesystem::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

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
    const std::string address = _settings.Read(
        [](const Common::CommunicationsInfo& settings) { return settings.configuredServerAddress; });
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

// ---- outbox upload ----

void ClientManager::SetFileExtensionListToUpload(std::vector<std::string> extensions) {
    KLOG_ENTER();
    std::lock_guard lock(_extensionsLock);
    _extensions = std::move(extensions);
    KLOG_EXIT();
}

bool ClientManager::SendFilesInOutFolder() {
    KLOG_ENTER();
    std::unique_lock upload(_uploadLock, std::try_to_lock);
    if (!upload.owns_lock()) {
        KLOG_DBG("Currently the agent is sending files");
        KLOG_EXIT();
        return true;
    }
    if (!ValidateUrl()) {
        KLOG_EXIT();
        return true;
    }
    std::vector<std::string> extensions;
    {
        std::lock_guard lock(_extensionsLock);
        extensions = _extensions;
    }
    const boost::filesystem::path folder(Common::Paths(Common::Paths::Out).AppData().string());
    const auto files = Common::IO::FileSystem::FileLister::ListFilesSortedByDateIf(
        folder, true, [&](const boost::filesystem::path& file) {
            return std::find(extensions.begin(), extensions.end(), ExtensionOf(file)) != extensions.end();
        });
    bool result = true;
    for (const auto& file : files) {
        bool removeFromOutbox = false;
        const std::filesystem::path path(file.string());
        const bool zipcore = ExtensionOf(file) == ZIPCORE_EXTENSION;
        if (SendFile(path, removeFromOutbox)) {
            KLOG_INF(boost::format("file %1% was sent") % path.string());
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        } else if (removeFromOutbox) {
            // Refused for good (204/413): kept, it would come first again in every later run.
            if (zipcore)
                KLOG_WRN(boost::format("Server rejected zipcore file (204/413), deleting from outbox: %1%") %
                         path.string());
            else
                KLOG_WRN(boost::format("Server rejected file (204/413), deleting from outbox: %1%") % path.string());
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        } else {
            KLOG_ERR(boost::format("Unable to send file %1%") % path.string());
            result = false;
            if (!zipcore) break;
        }
    }
    KLOG_EXIT();
    return result;
}

bool ClientManager::SendFile(const std::filesystem::path& path, bool& removeFromOutbox) {
    KLOG_ENTER();
    removeFromOutbox = false;
    bool sent = false;
    try {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            KLOG_WRN(boost::format("file doesn't exist %1%") % path.string());
            KLOG_EXIT();
            return false;
        }
        GuardedExchange exchange(*this, "SendFile");
        auto& client = exchange.client;
        const auto start = Common::Platform::Clock().SteadyNow();
        if (!client->OpenConnection())
            KLOG_ERR("Could not open connection");
        else
            sent = client->UploadFile(path, removeFromOutbox);
        KLOG_INF(boost::format("Elapsed %d[ms]") % ElapsedSince(start).count());
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
        sent = false;
    }
    KLOG_EXIT();
    return sent;
}

// ---- process messages ----

void ClientManager::SendAsyncProcessMessage(const Common::ProcessMessageRequest& request) {
    KLOG_ENTER();
    // Stored at once, without waiting for a flush in progress: a flush can wait on the node for a long
    // time, and a message held back in memory meanwhile would be lost with the process. The flush
    // takes each row as it goes, so it sends this one too.
    const std::string text = request;
    KLOG_INF(boost::format("Enqueue %1%") % text);
    if (!_queue.Enqueue(request)) {
        KLOG_ERR(boost::format("Unable to queue message%1%") % text);
        throw std::runtime_error("Unable to queue message" + text);
    }
    KLOG_EXIT();
}

bool ClientManager::SendProcessMessagesInQueue() {
    KLOG_ENTER();
    std::unique_lock lock(_queueLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_EXIT();
        return false;
    }
    if (!ValidateUrl()) {
        KLOG_EXIT();
        return false;
    }
    bool result = false;
    try {
        KLOG_DBG(boost::format("Message Output Queue size: %d") % _queue.Count());
        result = true;
        while (auto row = _queue.Front()) {
            Common::ProcessMessageRequest& message = row->second;
            message.guid = Identification()->GetGuid();
            const std::string text = message;
            Common::ProcessMessageResponse response;
            if (!SendProcessMessage(message, response) || response.result != 0) {
                KLOG_WRN(boost::format("Unable to send %1% try in 3 minutes") % text);
                break;
            }
            KLOG_INF(boost::format("Success sending %1%") % text);
            // Deleted by the id just posted; a failed delete ends the flush rather than posting
            // the same row again and again.
            if (!_queue.Remove(row->first)) {
                KLOG_ERR(boost::format("Unable to remove the accepted message %1%") % text);
                result = false;
                break;
            }
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Exception: %1%") % error.what());
        result = false;
    } catch (...) {
        KLOG_ERR("Unknow exception sending messages");
        result = false;
    }
    KLOG_EXIT();
    return result;
}

bool ClientManager::SendProcessMessage(const Common::ProcessMessageRequest& request,
                                       Common::ProcessMessageResponse& response) {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_EXIT();
        return false;
    }
    bool answered = false;
    try {
        GuardedExchange exchange(*this, "SendProcessMessage");
        auto& client = exchange.client;
        const auto start = Common::Platform::Clock().SteadyNow();
        if (!client->OpenConnection()) {
            KLOG_ERR("Could not open connection ");
        } else {
            answered = client->SendProcessMessage(request, response);
            KLOG_DBG(boost::format("Elapsed %1%[ms]") % ElapsedSince(start).count());
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("An exception was detected exc :%1%") % error.what());
        answered = false;
    }
    KLOG_EXIT();
    return answered;
}

// ---- server files and installers ----

Common::RemoteFileStatus ClientManager::GetRemoteFileInformationStatus(
    const Common::FileVersionInformationRequest& request) {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_ERR("Invalid URL");
        KLOG_EXIT();
        return Common::RemoteFileStatus::Unknown;
    }
    std::unique_ptr<Common::FileInformationResponseInfo> answer;
    try {
        GuardedExchange exchange(*this, "GetRemoteFileInformationStatus");
        KLOG_DBG("Getting information for file ...");
        auto& client = exchange.client;
        const auto start = Common::Platform::Clock().SteadyNow();
        if (!client->OpenConnection())
            KLOG_ERR("Could not opend connection ");
        else
            answer = client->GetFileInformation(request);
        KLOG_DBG(boost::format("GetRemoteFileInformationStatus elapsed %1%[ms]") % ElapsedSince(start).count());
    } catch (const std::exception& error) {
        // An unreadable HEAD answer (size or date) counts as no answer.
        KLOG_ERR(boost::format("Could not get remote file information: %1%") % error.what());
        answer.reset();
    }
    if (!answer) {
        KLOG_ERR(" Response Data is nullptr");
        KLOG_EXIT();
        return Common::RemoteFileStatus::Unknown;
    }
    const auto status = ValidateFileInformationResponse(*answer, request);
    KLOG_EXIT();
    return status;
}

Common::RemoteFileStatus ClientManager::ValidateFileInformationResponse(
    const Common::FileInformationResponseInfo& information, const Common::FileVersionInformationRequest& request) {
    KLOG_ENTER();
    Common::RemoteFileStatus status = Common::RemoteFileStatus::Unknown;
    if (information.notFound) {
        status = Common::RemoteFileStatus::NotFoundOnServer;
    } else if (!information.available) {
        status = Common::RemoteFileStatus::UpdatingOnServer;
    } else if (information.lastModified.IsValid()) {
        const wxDateTime reference =
            request.modificationDate.IsValid() ? request.modificationDate : wxDateTime(static_cast<time_t>(0));
        status = information.lastModified.IsLaterThan(reference) && information.length != 0
                     ? Common::RemoteFileStatus::NewVersionOnServer
                     : Common::RemoteFileStatus::UpToDate;
    } else {
        KLOG_WRN("Modified date is not valid");
    }
    KLOG_EXIT();
    return status;
}

std::unique_ptr<Common::FileInformationResponseInfo> ClientManager::GetRemoteFileInformation(
    const Common::FileVersionInformationRequest& request) {
    KLOG_ENTER();
    if (!ValidateUrl()) {
        KLOG_ERR("Invalid URL");
        KLOG_EXIT();
        return nullptr;
    }
    std::unique_ptr<Common::FileInformationResponseInfo> answer;
    try {
        GuardedExchange exchange(*this, "GetRemoteFileInformation");
        auto& client = exchange.client;
        if (!client->OpenConnection())
            KLOG_ERR("Could not open connection ");
        else
            answer = client->GetFileInformation(request);
    } catch (const std::exception& error) {
        // An unreadable HEAD answer (size or date) counts as no answer.
        KLOG_ERR(boost::format("Could not get remote file information: %1%") % error.what());
        answer.reset();
    }
    KLOG_EXIT();
    return answer;
}

std::unique_ptr<Common::AgentInstallerInfo> ClientManager::GetAgentInstallerInfo(
    const Common::AgentInstallerRequestInfo& request, bool byRenova) {
    KLOG_ENTER();
    std::unique_ptr<Common::AgentInstallerInfo> answer;
    try {
        GuardedExchange exchange(*this, "GetAgentInstallerInfo");
        KLOG_INF("Getting agent version from server");
        const auto start = Common::Platform::Clock().SteadyNow();
        auto& client = exchange.client;
        if (!client->OpenConnection()) {
            KLOG_ERR("Could not open connection ");
        } else if (byRenova) {
            KLOG_INF("The connection to RENOVA is open");
            answer = client->GetRenovaAgentVersion(request);
        } else {
            KLOG_INF("The connection to DEXMON is open");
            answer = client->FileVersion(request);
        }
        KLOG_DBG(boost::format("Elapsed %1%[ms]") % ElapsedSince(start).count());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("An exception was detected exc :%1%") % error.what());
        answer.reset();
    }
    KLOG_EXIT();
    return answer;
}

}  // namespace Korvel::CORE
