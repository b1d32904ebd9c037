#include "CORE/Actions/Service/ConfigurationActions.h"

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/DownloadFileType.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/Business/ConfigurationEncryptor.h"
#include "CORE/Business/ConfigurationManager.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace Korvel::CORE {

using namespace std::chrono_literals;
using Common::ActionParameters;
using Common::ActionResponse;
using Common::RemoteFileStatus;
using Common::TaskResponseInfo;

namespace {

/// The profile id of a console order: a decimal text; anything else reads as 0.
std::int32_t ProfileIdFromText(const std::string& text) {
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return id;
}

/// "agent.config" as the XML it holds (decrypted when it is stored encrypted), with the value of
/// every proxy password left out, for the log.
std::string ConfigurationFileForLog() {
    const auto file = Common::Paths::LogFile();
    const auto bytes = ReadFile(file.string());
    if (!bytes) return {};
    std::string text = bytes->rfind("<?xml", 0) == 0
                           ? *bytes
                           : ConfigurationEncryptor().Decrypt(std::vector<unsigned char>(bytes->begin(), bytes->end()));
    text.resize(std::min(text.size(), text.find('\0')));
    return Common::LogSanitizer::MaskProxyPassword(text);
}

}  // namespace

ConfigurationActions::ConfigurationActions(std::weak_ptr<Common::ModuleDependencies> dependencies,
                                           std::shared_ptr<ICoreCommunicationSystem> communicationSystem,
                                           ActionMap& map, const ActionMapper& mapper,
                                           std::weak_ptr<IConfigurationManager> configurationManager)
    : CoreActionsBase(std::move(dependencies), nullptr, mapper, std::move(configurationManager)) {
    if (!communicationSystem) throw std::invalid_argument("the configuration actions need the communication system");
    _coreCommunicationSystem = std::move(communicationSystem);
    KLOG_ENTER();
    {
        const std::shared_ptr<IConfigurationManager> manager(_configurationManager);
        _configuration = manager->GetCopy();
    }
    CreateActionRunner(map, UPDATE_CONFIGURATION, &ConfigurationActions::UpdateConfigurationProcess, this);
    CreateActionRunner(map, UPDATE_PROFILE_ID, &ConfigurationActions::UpdateProfileId, this);
    CreateActionRunner(map, NEW_PROFILE_ID, &ConfigurationActions::UpdateProfileId, this);
    _statusHandlers = {
        {RemoteFileStatus::Unknown, [this] { ProcessUnKnown(); }},
        {RemoteFileStatus::UpdatingOnServer, [this] { ProcessUpdatingOnServer(); }},
        {RemoteFileStatus::NewVersionOnServer, [this] { ProcessNewVersionOnServer(); }},
        {RemoteFileStatus::NotFoundOnServer, [this] { ProcessNotFoundOnServer(); }},
        {RemoteFileStatus::UpToDate, [this] { ProcessUpToDate(); }},
    };
    KLOG_EXIT();
}

ConfigurationActions::~ConfigurationActions() { KLOG_EXIT(); }

Common::AgentConfigurationInfo ConfigurationActions::Configuration() const {
    std::lock_guard lock(_configurationMutex);
    return _configuration;
}

ActionResponse ConfigurationActions::UpdateConfigurationProcess(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    std::unique_lock lock(_updateMutex, std::try_to_lock);
    if (!lock) {
        KLOG_DBG("already running");
        return response;
    }
    const std::shared_ptr<IConfigurationManager> manager(_configurationManager);
    Common::FileVersionInformationRequest request;
    request.type = static_cast<std::int32_t>(Common::DownloadFileType::AgentProfile);
    request.id = static_cast<std::int64_t>(Configuration().profile);
    const auto date = manager->GetLastModificationDate();
    request.modificationDate = wxDateTime(static_cast<time_t>(
        date ? std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count() : 0));
    const RemoteFileStatus status = _coreCommunicationSystem->GetRemoteFileInformationStatus(request);
    const auto handler = _statusHandlers.find(status);
    if (handler != _statusHandlers.end())
        handler->second();
    else
        ProcessUnKnown();

    const bool ok = manager->GetLastModificationDate().has_value();
    response.GetTable().AddCellToLastRow(ok);
    if (Common::V2::DataBase::IsProfileUpdated()) {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    } else {
        KLOG_WRN("Agent Profile will be updated");
        const std::shared_ptr<Common::IModule> core(_coreModule);
        const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
        actionSystem->RunActionAsync(core->GetAction(NEW_PROFILE_ID, parameters));
    }
    KLOG_EXIT();
    return response;
}

ActionResponse ConfigurationActions::UpdateProfileId(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    std::unique_lock lock(_profileIdMutex, std::try_to_lock);
    if (!lock) {
        constexpr const char* busy = "Profile update already running";
        KLOG_ERR(busy);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, busy);
        return response;
    }
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    // A missing or non-text "ProfileId" throws here; the action system catches it.
    if (!parameters.Exist(PARAMETER_PROFILE_ID)) throw std::invalid_argument("ProfileId parameter missing");
    const std::int32_t newId = ProfileIdFromText(parameters.Get<wxString>(PARAMETER_PROFILE_ID).utf8_string());
    const std::int32_t currentId = Common::V2::DataBase::GetProfileId();
    if (newId == 0) {
        constexpr const char* zero = "New profile cannot be 0";
        response.SetMessage(std::string(zero));
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, zero);
    } else {
        if (newId == currentId) {
            response.SetMessage(std::string("New profile is same as old"));
            KLOG_WRN(boost::format("New profile is same as old. Old: %1% - New: %2%; checking that it is updated") %
                     currentId % newId);
        }
        UpdateProfile(parameters, newId, currentId);
    }
    KLOG_EXIT();
    return response;
}

void ConfigurationActions::UpdateProfile(ActionParameters& parameters, std::int32_t newId, std::int32_t oldId) {
    KLOG_ENTER();
    {
        std::lock_guard lock(_configurationMutex);
        _configuration.profile = static_cast<std::uint64_t>(newId);
    }
    const std::shared_ptr<IConfigurationManager> manager(_configurationManager);
    manager->SetProfileIdBeforeUpdateByConsole(oldId);
    manager->UpdateProfileIdForInventory(newId);
    manager->SetLastModificationDate(IConfigurationManager::TimePoint{});
    const std::shared_ptr<Common::IModule> core(_coreModule);
    const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
    actionSystem->RunActionAsync(core->GetAction(UPDATE_CONFIGURATION, parameters));
    KLOG_EXIT();
}

void ConfigurationActions::ProcessUpdatingOnServer() {
    KLOG_ENTER();
    --_remainingRetries;
    if (_remainingRetries == 0) {
        KLOG_WRN("Agent was unable to update configuration due the conserver doesn't provide the file.");
        _remainingRetries = _maximumRetries;
    } else {
        KLOG_INF(boost::format("Agent update configuration retry %1% / %2%") %
                 static_cast<int>(_maximumRetries - _remainingRetries) % static_cast<int>(_maximumRetries));
        const std::shared_ptr<Common::IModule> core(_coreModule);
        const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
        actionSystem->AddScheduledAction(Common::Schedule(core->GetAction(UPDATE_CONFIGURATION, ActionParameters()),
                                                          Now() + PROFILE_UPDATE_RETRY_PERIOD, 0, 0));
    }
    KLOG_EXIT();
}

void ConfigurationActions::ProcessNewVersionOnServer() {
    KLOG_ENTER();
    const auto profile = static_cast<std::uint32_t>(Configuration().profile);
    KLOG_INF(boost::format("Downloading configuration ... ProfileId %1%") % profile);
    std::unique_ptr<std::string> text;
    if (auto communication = _communicationSystem.lock())
        text = communication->DownloadConfigurationString(profile);
    else
        KLOG_ERR("CommunitacionSystem Ptr empty");
    if (!text || !UpdateConfigurationFileFromRequest(*text)) KLOG_ERR("Unable to download file");
    KLOG_EXIT();
}

bool ConfigurationActions::UpdateConfigurationFileFromRequest(const std::string& text) {
    KLOG_INF(Common::AgentConfigurationInfo::MaskForLog(text));
    const std::shared_ptr<IConfigurationManager> manager(_configurationManager);
    bool updated = false;
    try {
        // A profile is a JSON document with its id; anything else is not applied.
        boost::property_tree::ptree tree;
        Common::NestingLimit::ReadJson(text, tree);
        updated = tree.get_child_optional("profile") && manager->Update(text);
    } catch (const std::exception&) {
        updated = false;
    }
    if (!updated) {
        KLOG_ERR("Error reloading file");
        return false;
    }
    KLOG_DBG("configuration updated!!");
    SendConfigurationUpdateIPC();
    ProcessProfileDownloaded();
    return true;
}

void ConfigurationActions::ProcessNotFoundOnServer() {
    {
        std::lock_guard lock(_configurationMutex);
        _configuration.profile = 0;
    }
    KLOG_ERR("There is no such file on server, setting the default one 0");
}

void ConfigurationActions::ProcessUpToDate() {
    KLOG_INF("AgentProfile is up to date");
    const auto file = Common::Paths::ExecutablePath() / TMP_CONFIGURATION_FILE;
    std::error_code error;
    // Anything but a file in its place (a folder) leaves the user processes without their copy.
    const auto status = std::filesystem::status(file, error);
    if (std::filesystem::is_regular_file(status) || (error && status.type() != std::filesystem::file_type::not_found))
        return;
    KLOG_DBG("Creating Configuration bin File");
    // The user processes' copy never holds the proxy password.
    std::string failure;
    if (!ConfigurationManager::WriteUserCopy(
            Common::CompactJson(static_cast<boost::property_tree::ptree>(Configuration())), failure)) {
        KLOG_ERR(boost::format("Unable to write configuration bin file %1% ex = %2%") % file.string() % failure);
        return;
    }
    KLOG_DBG("Configuration bin File created");
}

void ConfigurationActions::ProcessUnKnown() {
    KLOG_ERR(boost::format("Unknown communication error conserverUri=%1% ") %
             Configuration().communication.serverAddressInUse);
}

void ConfigurationActions::ProcessProfileDownloaded() {
    KLOG_ENTER();
    const std::shared_ptr<IConfigurationManager> manager(_configurationManager);
    const auto configuration = manager->GetCopy();
    {
        std::lock_guard lock(_configurationMutex);
        _configuration = configuration;
    }
    _remainingRetries = MAX_CONSECUTIVE_UPDATE_RETRIES_BY_ACTION_CODE;
    ActionParameters parameters;
    parameters.Set(Common::COMMON_PARAMETER_CONFIGURATION, configuration);
    BroadcastAction(32011, parameters, 30s);
    KLOG_INF(boost::format("New Configuration downloaded %1%") % ConfigurationFileForLog());
    manager->UpdateProfileIdForInventory(static_cast<std::int64_t>(configuration.profile));
    manager->SetLastModificationDate(
        std::chrono::time_point_cast<std::chrono::microseconds>(Common::Platform::Clock().Now()));
    _coreCommunicationSystem->Set(configuration.communication);
    if (auto validator = ModuleValidator()) validator->Set(manager->GetActiveProducts());
    manager->DeleteProfileIdBeforeUpdateByConsole();
    BroadcastAction(32010, parameters, 15s);
    KLOG_EXIT();
}

void ConfigurationActions::SendConfigurationUpdateIPC() {
    KLOG_ENTER();
    if (_codeMode != Common::SERVICE_MODE) {
        KLOG_ERR(ERROR_USER_NOT_IMPLEMENTED);
        return;
    }
    KLOG_DBG("Sending configuration Update message to users");
    const auto users = _coreCommunicationSystem->GetUsersList();
    if (users.empty()) {
        KLOG_WRN("No users to send OnUpdateConfigurationIPC");
        return;
    }
    // The user processes' copy, which carries no proxy password.
    const auto stored = ReadFile((Common::Paths::ExecutablePath() / TMP_CONFIGURATION_FILE).string());
    const std::string document = stored ? Base64Decode(*stored) : std::string();
    for (const auto& [sessionId, session] : users) {
        KLOG_DBG(boost::format("Sending message to sid %1% pid %2%") % sessionId % session.processId);
        _coreCommunicationSystem->IPCSendMessage(
            Common::IPCMessage(AGENT, CONFIGURATION_FOR_USER, CONFIGURATION_PARAMETER_NAME, document), sessionId);
    }
    KLOG_EXIT();
}

}  // namespace Korvel::CORE
