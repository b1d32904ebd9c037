#include "CORE/Core/CoreBase.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/Business/ICoreModule.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/Core/RegisterManager.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/ModuleSystem/ModuleManager.h"
#include "CORE/ModuleSystem/ModuleValidator.h"

#include <wx/debug.h>
#include <wx/log.h>
#include <boost/format.hpp>

#include <future>
#include <stdexcept>

namespace Korvel::CORE {

std::atomic<bool> CoreBase::_fullyInitialized{false};

namespace {
/// The asset-inventory module's check whether the user of a session is asked to fill in the survey.
constexpr unsigned int SURVEY_CHECK_ACTION = 1069;
}  // namespace

CoreBase::CoreBase(bool asService, std::shared_ptr<CoreFactory> factory) : _factory(std::move(factory)) {
    // Messages and assertions of the toolkit never open a window or reach a console.
    wxLog::EnableLogging(true);
    wxLog::SetActiveTarget(nullptr);
    wxLog::DontCreateOnDemand();
    wxSetAssertHandler(nullptr);
    if (asService) {
        KLOG_INF("Create CoreBase as Service");
        _codeMode = Common::SERVICE_MODE;
        std::unique_lock guard(_guardMutex, std::try_to_lock);
        if (!guard.owns_lock()) throw std::logic_error("Unable to start CoreSerive twice");
    } else {
        KLOG_INF("Create CoreBase as User");
        _codeMode = Common::USER_MODE;
    }
    KLOG_DBG("Raw Logger Init");
    KLOG_DBG("Log macros Init");
    _stopFlag = std::make_shared<std::atomic<bool>>(false);
}

CoreBase::~CoreBase() { TearDown(); }

bool CoreBase::Start() {
    std::packaged_task<void()> task([this] { PostStart(); });
    _startThread = std::thread(std::move(task));
    return true;
}

bool CoreBase::Stop() {
    KLOG_INF(Common::Logger::CenteredMessage("NUCLIX Agent stopping"));
    _stopFlag->store(true);
    CloseOtherAgentProcess();
    return true;
}

std::shared_ptr<IModuleValidator> CoreBase::Validator() const {
    std::lock_guard lock(_sharedMembersMutex);
    return _moduleValidator;
}

std::shared_ptr<ICoreModule> CoreBase::CoreModule() const {
    std::lock_guard lock(_sharedMembersMutex);
    return _coreModule;
}

void CoreBase::SetValidator(std::shared_ptr<IModuleValidator> validator) {
    std::lock_guard lock(_sharedMembersMutex);
    _moduleValidator = std::move(validator);
}

void CoreBase::WriteStartDebugMessage() {
    KLOG_INF(Common::Logger::CenteredMessage("NUCLIX Agent starting"));
    KLOG_INF(Common::Logger::GetInstance()->GetLogInfo());
}

void CoreBase::WriteStartedDebugMessage() { KLOG_INF(Common::Logger::CenteredMessage("NUCLIX Agent started")); }

void CoreBase::CreateModuleDependecies() {
    KLOG_INF("Create ActionSystem");
    _actionSystem = std::make_shared<ActionSystem>(_dataBase, _stopFlag);
    if (_codeMode == Common::USER_MODE)
        _communicationSystem = _factory->CreateCommunicationSystem(_dataBase, _codeMode, _identificationSystem);
    else
        CreateServiceModuleDependencies();
    KLOG_INF("Create Communication system");
    _communicationSystem->RegisterDeprovisionNotification([this] { HandleServerDeprovisionedAgent(); });
    KLOG_INF("Create ModuleDependecies");
    _moduleDependencies = std::make_shared<Common::ModuleDependencies>(
        _actionSystem, *_agentConfiguration, _dataBase,
        std::weak_ptr<Common::ICommunicationSystem>(_communicationSystem), std::weak_ptr<Common::IModule>(),
        _identificationSystem, _codeMode);
}

void CoreBase::CreateServiceModuleDependencies() {
    KLOG_INF("About to create IdentificationSystem");
    const auto begin = Common::Platform::Clock().SteadyNow();
    _identificationSystem = _factory->CreateIdentificationSystem(
        _dataBase, [this](int change) { OnChangedSystemIdentificationCallback(change); }, _agentConfiguration->profile);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Common::Platform::Clock().SteadyNow() - begin);
    KLOG_INF(boost::format("Time to create IdentificationSystem %d[ms]") % elapsed.count());
    _communicationSystem = _factory->CreateCommunicationSystem(_dataBase, _codeMode, _identificationSystem);
    _registerManager = std::make_unique<RegisterManager>(_communicationSystem, _configurationManager, _dataBase,
                                                         [this](bool accepted) { OnAgentRegisterCallback(accepted); });
    _communicationSystem->Set(_agentConfiguration->communication);
    _communicationSystem->RegisterNewSessionCallback([this](std::uint64_t sessionId) { OnNewUserSession(sessionId); });
}

void CoreBase::UpdateModuleDependenciesConfiguration() {
    _agentConfiguration = std::make_unique<Common::AgentConfigurationInfo>(_configurationManager->GetCopy());
    if (_moduleDependencies) _moduleDependencies->configuration = *_agentConfiguration;
}

std::shared_ptr<IModuleValidator> CoreBase::CreateModuleSystem() {
    KLOG_DBG("Create ModuleValidator using ModuleManager and weakConfg");
    UpdateModuleDependenciesConfiguration();
    auto validator = std::make_shared<ModuleValidator>(std::make_unique<ModuleManager>(_moduleDependencies));
    validator->Set(_configurationManager->GetActiveProducts());
    return validator;
}

void CoreBase::CreateCoreModule() {
    KLOG_INF("Create core module this is the main module in the system");
    auto module = _factory->CreateCoreModule(_moduleDependencies, _codeMode, _configurationManager);
    {
        std::lock_guard lock(_sharedMembersMutex);
        _coreModule = module;
    }
    module->InitalizeActions(std::weak_ptr<Common::IModule>(module), _communicationSystem);
}

void CoreBase::AddCoreModuleToModuleDependencies() {
    _moduleDependencies->coreModule = std::weak_ptr<Common::IModule>(_coreModule);
}

void CoreBase::LoadSchedulesInScheduler() {
    _actionSystem->LoadSchedulesInScheduler(
        [this](std::uint32_t code, Common::ActionParameters& parameters) { return ActionResolver(code, parameters); });
}

Common::ModuleAction::Function CoreBase::ActionResolver(unsigned int actionCode, Common::ActionParameters& parameters) {
    KLOG_DBG(boost::format("Resolving bound function for action code %d") % actionCode);
    Common::ModuleAction::Function function;
    if (actionCode >= 1000) {
        const auto validator = Validator();
        for (const auto& weak :
             validator ? validator->GetValidModules() : std::vector<std::weak_ptr<Common::IModule>>{}) {
            const auto module = weak.lock();
            if (!module) continue;
            const std::string name = GetModuleName(module->GetProductCode());
            auto action = module->GetAction(actionCode, parameters);
            if (action.GetFunction()) {
                function = action.GetFunction();
                KLOG_DBG(boost::format("action code %d is for Module %s") % actionCode % name);
                break;
            }
            KLOG_DET(boost::format("%d actionCode not found in %s module") % actionCode % name);
        }
    }
    // Codes below 1000 are the core's; a higher code no plug-in answers may still be one of the core's
    // common actions (a dated pushed task, a planned housekeeping action).
    if (!function) {
        function = ResolveCoreAction(actionCode, parameters);
        if (function) KLOG_DBG(boost::format("action code %d is for CORE") % actionCode);
    }
    if (!function) KLOG_ERR(boost::format("Unable to load schedule for ActionCode %d") % actionCode);
    return function;
}

void CoreBase::UpdateInitFlagInDB() {
    Common::AgentData data(_dataBase, "DATA");
    data.SetDateTime("CORE_INIT", Common::Platform::Clock().Now());
}

void CoreBase::OnChangedSystemIdentificationCallback(int change) {
    switch (change) {
        case static_cast<int>(IdentificationChange::SmBiosChanged):
            KLOG_INF("System identifier changed, SmBios Changed");
            break;
        case static_cast<int>(IdentificationChange::IdUpdated):
            KLOG_INF("System identifier changed, IdUpdated");
            if (const auto coreModule = CoreModule(); coreModule && _actionSystem) {
                Common::ActionParameters parameters;
                parameters.Set<std::uint32_t>("BroadCastActionCode", 32031);
                _actionSystem->RunActionAsync(coreModule->GetAction(32010, parameters));
            }
            break;
        case static_cast<int>(IdentificationChange::HardwareHashChanged): {
            KLOG_INF("System identifier changed, Hardware Hash Changed");
            const auto folder = Common::Paths(Common::Paths::Data).AppData();
            const std::string name = Common::HostInfoProvider::GetHostName() + ".jsontabulo";
            if (Common::RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), name))
                KLOG_DBG(boost::format("inventory was remove of path %1%") % (folder / name).string());
            RestartDataBase();
        }
        case static_cast<int>(IdentificationChange::TokenChanged):
            KLOG_INF("System identifier changed, Token Changed");
            break;
        default:
            break;
    }
}

void CoreBase::RestartDataBase() {
    try {
        if (_dataBase && _dataBase->ResetDbFile())
            KLOG_INF("Successful reset DataBase file.");
        else
            KLOG_ERR("Error restarting DataBase file");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to close and restart DataBase ex: %s") % error.what());
    }
    KLOG_INF("The service will restart.");
    // Pool, clock and registration threads still run: static objects must not be destroyed under them.
    QuickExitCurrentProcess(1);
}

void CoreBase::OnAgentRegisterCallback(bool accepted) {
    KLOG_ENTER();
    if (accepted) {
        KLOG_INF("Register accepted by server, Starting ActionSystem");
        if (const auto actionSystem = _actionSystem) {
            actionSystem->Start();
            if (_fullyInitialized) LoadSchedulesInScheduler();
        }
    } else {
        KLOG_ERR("Register refused by server");
    }
    KLOG_EXIT();
}

void CoreBase::HandleServerDeprovisionedAgent() {
    KLOG_INF("HTTP 410 received, server has deprovisioned this agent. Triggering uninstall");
    const auto validator = Validator();
    if (!validator) {
        KLOG_WRN("System not fully initialized on 410, stopping register loop and deferring uninstall");
        _pendingDeprovision = true;
        return;
    }
    const auto module = validator->GetValidModule(TABULO).lock();
    if (!module) return;
    KLOG_INF("TABULO module is valid, dispatching UninstallAgentWithCheck");
    Common::ActionParameters parameters;
    if (_identificationSystem)
        parameters.Set<wxString>("Guid", wxString::FromUTF8(_identificationSystem->GetGuid().c_str()));
    const auto action = module->GetAction(1070, parameters);
    if (_actionSystem)
        _actionSystem->RunActionAsync(action);
    else
        KLOG_ERR("ActionSystem: Uninstallation is not possible");
}

void CoreBase::OnNewUserSession(std::uint64_t sessionId) {
    const auto validator = Validator();
    const auto module = validator ? validator->GetValidModule(TABULO).lock() : nullptr;
    const auto actionSystem = _actionSystem;
    if (!module || !actionSystem) {
        KLOG_DBG(boost::format("New user session %1%: no survey check, the inventory module is not valid") % sessionId);
        return;
    }
    Common::ActionParameters parameters;
    parameters.Set<std::uint64_t>("SessionEventData", sessionId);
    const auto action = module->GetAction(SURVEY_CHECK_ACTION, parameters);
    if (!action.GetFunction()) {
        KLOG_DBG(boost::format("New user session %1%: the inventory module has no survey check") % sessionId);
        return;
    }
    KLOG_INF(boost::format("New user session %1%: survey check requested") % sessionId);
    actionSystem->RunActionAsync(action);
}

void CoreBase::TearDown() {
    if (_tornDown) return;
    _tornDown = true;
    KLOG_ENTER();
    try {
        SetThreadUnhandleCallback();
        _stopFlag->store(true);
        KLOG_INF("about to stop action system");
        if (_actionSystem) _actionSystem->Stop();
        KLOG_INF("join post start thread");
        if (_startThread.joinable()) _startThread.join();
        KLOG_INF("about to stop register module");
        if (_registerManager) {
            _registerManager->Stop();
            _registerManager.reset();
        }
        // Each manager goes after its line; the validator and the core module leave under their lock.
        const auto release = [](const char* name, auto& member) {
            KLOG_INF(boost::format("reset %1% use_count %2%") % name % member.use_count());
            member.reset();
        };
        const auto take = [this](auto& member) {
            std::lock_guard lock(_sharedMembersMutex);
            return std::move(member);
        };
        auto coreModule = take(_coreModule);
        release("core module", coreModule);
        release("dataBase", _dataBase);
        release("communication system", _communicationSystem);
        release("modulesDependencies", _moduleDependencies);
        auto validator = take(_moduleValidator);
        release("moduleValidator", validator);
        release("_identificationSystem", _identificationSystem);
        release("actionSystem", _actionSystem);
    } catch (const std::exception&) {
        KLOG_ERR("Unable to close COREBase");
        if (_startThread.joinable()) _startThread.join();
    }
    KLOG_INF(Common::Logger::CenteredMessage("NUCLIX Agent stoppped"));
    KLOG_EXIT();
}

}  // namespace Korvel::CORE
