// The handlers of ServiceActions that keep the exchange with the server going: registration on
// demand, outbox upload, queued messages, pending core tasks, self-update, tray status, broadcast.
#include "CORE/Actions/Service/ServiceActions.h"

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/ModuleSystem/RemoteTaskDownloader.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/Business/UpdateManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

using namespace std::chrono_literals;
using Common::ActionParameters;
using Common::ActionResponse;
using Common::TaskResponseInfo;

ActionResponse ServiceActions::OnRegisterNow(ActionParameters&) {
    KLOG_ENTER();
    KLOG_DBG("About to execute OnDemand Register");
    _coreCommunicationSystem->RegisterAgent();  // false while another registration runs; nothing to do then
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse ServiceActions::SendFiles(ActionParameters& parameters) {
    KLOG_ENTER();
    const bool ran = _uploadRun.Run([&] {
        if (_uploadWait.ShouldWait()) {
            const auto remaining = std::chrono::duration_cast<std::chrono::seconds>(_uploadWait.RemainingWait());
            KLOG_WRN(boost::format("Waiting before retrying inventory upload file. Remaining %1% minutes") %
                     (static_cast<double>(remaining.count()) / 60.0));
            if (_uploadWait.RemainingWait() < _uploadWait.InitialIncremental()) {
                KLOG_INF("Resheduling inventory upload file");
                RunOneShotAction(SEND_FILES, remaining + 5s, &parameters);
            }
            return false;
        }
        std::vector<std::string> extensions;
        if (auto validator = ModuleValidator()) {
            for (const auto& weakModule : validator->GetValidModules()) {
                auto module = weakModule.lock();
                if (!module) continue;
                for (auto& extension : module->GetOutputExtensionFiles()) extensions.push_back(std::move(extension));
            }
        }
        extensions.emplace_back(CORE_OUTPUT_EXTENSION);
        _coreCommunicationSystem->SetFileExtensionListToUpload(std::move(extensions));
        if (_coreCommunicationSystem->SendFilesInOutFolder()) {
            _uploadWait.Reset();
            return true;
        }
        _uploadWait.IncreaseWait();
        return false;
    });
    if (!ran) KLOG_WRN(" already running");
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse ServiceActions::OnSendMessagesInQueue(ActionParameters&) {
    KLOG_ENTER();
    const bool ran = _queueRun.Run([this] {
        if (_coreCommunicationSystem->SendProcessMessagesInQueue()) return true;
        KLOG_ERR("unable to send messages in queue");
        return false;
    });
    if (!ran) KLOG_WRN("already running");
    RetryHeldMessages();
    KLOG_EXIT();
    return ActionResponse();
}

void ServiceActions::RetryHeldMessages() {
    const auto held = _coreCommunicationSystem->HeldProcessMessages();
    if (held == 0) return;
    // One placed flush at a time: the flushes in between (a message queued meanwhile) place none.
    const auto now = Now();
    auto due = _heldRetryDue.load();
    if (now < due || !_heldRetryDue.compare_exchange_strong(due, now + HELD_MESSAGES_RETRY)) return;
    KLOG_WRN(boost::format("%1% messages wait in memory for the database; the queue is sent again in %2% s") % held %
             HELD_MESSAGES_RETRY.count());
    // Kept by the action system in memory, never stored: the database is what is full, and what
    // waits in memory does not outlive the process either.
    RunOneShotAction(SEND_MESSAGES_IN_QUEUE, HELD_MESSAGES_RETRY, nullptr);
}

ActionResponse ServiceActions::DownloadPendingTask(ActionParameters&) {
    KLOG_ENTER();
    std::unique_lock lock(_pendingTaskMutex, std::try_to_lock);
    if (!lock) {
        KLOG_DBG("Get pending task action is already running");
        return ActionResponse();
    }
    const std::shared_ptr<Common::ICommunicationSystem> communication(_communicationSystem);
    const std::shared_ptr<Common::IIdentificationSystem> identification(_identificationSystem);
    Common::RemoteTaskDownloader downloader(communication, AGENT, _actionMapper, identification->GetGuid(), nullptr);
    const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
    for (const auto& schedule : downloader.GetSchedules()) actionSystem->AddScheduledAction(schedule);
    KLOG_EXIT();
    return ActionResponse();
}

void ServiceActions::RetryUpdate(ActionParameters& parameters) {
    RunOneShotAction(UPDATE_AGENT, PERIOD_RETRY_UPDATE_AGENT, &parameters);
}

ActionResponse ServiceActions::OnUpdateAgent(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock lock(_updateMutex, std::try_to_lock);
    if (!lock) {
        KLOG_WRN("already running");
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, "already Runing");
        return ActionResponse();
    }
    bool byUpdateServer =
        !parameters.Exist(PARAMETER_UPDATE_BY_UPDATE_SERVER) || parameters.Get<bool>(PARAMETER_UPDATE_BY_UPDATE_SERVER);
    std::int32_t attempts =
        parameters.Exist(PARAMETER_UPDATE_ATTEMPTS) ? parameters.Get<std::int32_t>(PARAMETER_UPDATE_ATTEMPTS) : 0;

    // The facade stays for the whole run; the update manager reaches it through a weak reference.
    const std::shared_ptr<Common::ICommunicationSystem> communication(_communicationSystem);
    const auto configuration = Configuration();
    const auto& nodes = configuration.communication.serverAddress.Values();
    auto manager = _updateManagers(_communicationSystem, static_cast<std::uint32_t>(configuration.profile),
                                   nodes.empty() ? std::string() : nodes.front());
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);

    Common::InstallStatus result;
    if (byUpdateServer) {
        KLOG_INF("Starting agent update by Renova");
        result = manager->UpdateAgentByRenova();
        ++attempts;
        parameters.Set<std::int32_t>(PARAMETER_UPDATE_ATTEMPTS, attempts);
    } else {
        KLOG_INF("Starting agent update by Dexmon");
        result = manager->UpdateAgentByDexmon();
        attempts = UPDATE_SERVER_ATTEMPTS + 1;
    }
    if (result == Common::INSTALL_UP_TO_DATE && byUpdateServer) {
        KLOG_INF("Agent is up to date by Renova, checking for a newer version by Dexmon");
        result = manager->UpdateAgentByDexmon();
        byUpdateServer = false;
        attempts = UPDATE_SERVER_ATTEMPTS + 1;
    }
    if (manager->VerificationFailed())
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, "Installer verification failed");
    ReactToUpdateResult(result, byUpdateServer, attempts, parameters);
    manager.reset();
    KLOG_EXIT();
    return ActionResponse();
}

void ServiceActions::ReactToUpdateResult(Common::InstallStatus result, bool byUpdateServer, std::int32_t attempts,
                                         ActionParameters& parameters) {
    const bool lastAttempt = attempts > UPDATE_SERVER_ATTEMPTS;
    const auto retrySeconds = PERIOD_RETRY_UPDATE_AGENT.count();
    // Retries through the node from here on.
    const auto switchToNode = [&parameters] { parameters.Set<bool>(PARAMETER_UPDATE_BY_UPDATE_SERVER, false); };
    // The retry of a failure that ends at the last attempt unless the node is still to be asked.
    const auto retryOrSwitch = [&](const boost::format& line, Common::Logger::Level level) {
        if (!lastAttempt || byUpdateServer) {
            if (lastAttempt) switchToNode();
            RetryUpdate(parameters);
            Common::Logger::Write(level, line.str(), __FILE__, __LINE__, "OnUpdateAgent");
        }
    };
    switch (static_cast<int>(result)) {
        case 1:
            KLOG_INF("Debugging. Installer will not be updated");
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
            break;
        case 2:
            retryOrSwitch(
                boost::format("File download failed. Retry in %1% seconds; Attempts [%2%/5]") % retrySeconds % attempts,
                Common::Logger::ERR);
            if (lastAttempt)
                KLOG_ERR(boost::format("File download failed after 5 attempts; Attempts [%1%/5]") % attempts);
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
            break;
        case Common::INSTALL_INSTALLER_FAILED:
            KLOG_ERR("Agent install failed");
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
            break;
        case Common::INSTALL_UPDATING_ON_SERVER:
            retryOrSwitch(boost::format("File updating on server. Retry in %1% seconds; ; Attemps [%2%/5]") %
                              retrySeconds % attempts,
                          Common::Logger::WRN);
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
            break;
        case Common::INSTALL_INSTALLER_SUCCEEDED:
            KLOG_INF("Agent successfully updated");
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
            break;
        case Common::INSTALL_DOWNLOAD_FAILED:
            retryOrSwitch(boost::format("Retry download Agent [%1%/5]") % attempts, Common::Logger::INF);
            KLOG_INF("Unable to download installer file");
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
            break;
        case Common::INSTALL_UP_TO_DATE:
            KLOG_INF("Agent is up to date");
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, "Agent is up to date");
            break;
        case Common::INSTALL_NO_VERSION_ON_SERVER:
            retryOrSwitch(boost::format("Version not found on server. Retry in %1% seconds; Attempts [%2%/5]") %
                              retrySeconds % attempts,
                          Common::Logger::ERR);
            if (lastAttempt)
                KLOG_ERR(boost::format("Version not found on server after 5 attempts; Attempts [%1%/5]") % attempts);
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
            break;
        case Common::INSTALL_STARTING_INSTALLER:
        case Common::INSTALL_INSTALLER_ENDED:
        case 6:
        case Common::INSTALL_INSTALLER_AT_HAND:
        case Common::INSTALL_UNKNOWN_FILE_STATUS:
        case Common::INSTALL_NO_INSTALLER_FILE:
            KLOG_DBG("Process still running");
            break;
        default:  // 0 and anything above 14: the server could not be reached
            KLOG_ERR("Unknown communication error");
            if (!lastAttempt) {
                KLOG_WRN(boost::format("Communication error. Retry in %1% seconds; Attemps [%2%/5]") % retrySeconds %
                         attempts);
                const std::string text =
                    (boost::format("failed to update agent retry in %1% seconds ") % retrySeconds).str();
                SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, text.c_str());
                RetryUpdate(parameters);
            } else {
                switchToNode();
                RetryUpdate(parameters);
                KLOG_DBG("Communication error. The next attempt will be by Dexmon.");
            }
            break;
    }
}

ActionResponse ServiceActions::OnUpdateTrayIconStatus(ActionParameters& parameters) {
    KLOG_ENTER();
    Common::TrayIconInfo info;
    info.show = Configuration().showIcon.value_or(false);
    info.type = GetModuleName(AGENT);
    info.firstIcon = CORE_ICON;
    info.secondIcon = CORE_ICON;
    parameters.Set<std::string>(PARAMETER_MESSAGE, Common::Serialize(info));
    RunOneShotAction(TRAY_ICON_STATUS, 0s, &parameters);
    KLOG_EXIT();
    return ActionResponse();
}

void ServiceActions::UpdateInternalConfiguration() {
    const std::shared_ptr<IConfigurationManager> manager(_configurationManager);
    // The manager's copy and the products it enables, read through its own lock.
    auto configuration = manager->GetCopy();
    if (auto validator = ModuleValidator()) validator->Set(manager->GetActiveProducts());
    {
        std::lock_guard lock(_configurationMutex);
        _configuration = configuration;
    }
    _coreCommunicationSystem->Set(configuration.communication);
    ActionParameters none;
    OnUpdateTrayIconStatus(none);
}

ActionResponse ServiceActions::BroadCastAction(ActionParameters& parameters) {
    KLOG_ENTER();
    std::lock_guard lock(_broadcastMutex);
    ActionResponse response;
    if (!parameters.Exist(PARAMETER_BROADCAST_ACTION_CODE)) {
        constexpr const char* missing = "BroadCastAction Unable to read ActionCode parameter";
        response.SetMessage(std::string(missing));
        KLOG_ERR(missing);
        return response;
    }
    const auto code = parameters.Get<std::uint32_t>(PARAMETER_BROADCAST_ACTION_CODE);
    KLOG_DBG(boost::format("BroadCastActionCode:%d") % code);
    switch (code) {
        case SESSIONS_BROADCAST:
            RunOneShotAction(USER_SESSIONS_CHANGED, 0s, nullptr);
            break;
        case NEW_CONFIGURATION:
            UpdateInternalConfiguration();
            break;
        case GUID_CHANGED: {
            ActionParameters copy(parameters);
            OnGuidChanged(copy);
            break;
        }
        default:
            break;
    }
    if (auto validator = ModuleValidator()) {
        const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
        for (const auto& weakModule : validator->GetValidModules()) {
            auto module = weakModule.lock();
            if (!module) {
                KLOG_ERR("BroadCastAction Unable to send action to a module death ref");
                continue;
            }
            actionSystem->RunActionAsync(module->GetAction(code, ActionParameters(parameters)));
        }
    }
    KLOG_EXIT();
    return response;
}

}  // namespace Korvel::CORE
