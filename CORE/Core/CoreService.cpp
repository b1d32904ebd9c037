#include "CORE/Core/CoreService.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/Business/ICoreModule.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/Core/RegisterManager.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/format.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace Korvel::CORE {

namespace fs = std::filesystem;

namespace {

void Sleep(std::chrono::seconds duration) { Common::Platform::Sleeper().SleepFor(duration); }

Common::ModuleAction Synchronous(Common::ModuleAction action) {
    action.SetSynchronous(true);
    return action;
}

}  // namespace

CoreService::CoreService(std::shared_ptr<CoreFactory> factory) : CoreBase(true, std::move(factory)) {
    KLOG_ENTER();
    InitializeDataBase();
    _configurationManager = _factory->CreateConfigurationManager(_dataBase, std::nullopt);
    _agentConfiguration = std::make_unique<Common::AgentConfigurationInfo>(_configurationManager->GetCopy());
    KLOG_EXIT();
}

CoreService::~CoreService() {
    Stop();
    TearDown();
}

void CoreService::RestrictDataBaseFiles() const {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        const fs::path file = _dataBasePath + suffix;
        if (fs::exists(file, error))
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    }
}

void CoreService::InitializeDataBase() {
    std::ostringstream thread;
    thread << std::this_thread::get_id();
    KLOG_INF(std::string("Loading ") + Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME + ", TH: " + thread.str());
    const fs::path folder = Common::Paths(Common::Paths::Data).AppData();
    _dataBasePath = (folder / Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME).string();
    // The service's database is root-only: made empty with that mode before the engine opens it (the
    // engine gives its "-wal" and "-shm" files the mode of the database file).
    const auto openBoth = [this, &folder] {
        std::error_code error;
        fs::create_directories(folder, error);
        if (!fs::exists(_dataBasePath, error)) std::ofstream(_dataBasePath, std::ios::app | std::ios::binary);
        RestrictDataBaseFiles();
        _dataBase->Open();
        Common::V2::DataBase::OpenDataBase(_dataBasePath);
    };
    _dataBase = std::make_shared<DataBase>(_dataBasePath);
    openBoth();
    if (!Common::V2::DataBase::CheckIntegrity()) {
        KLOG_ERR("Data Base V2 is Corrupt! Some data may be lost!");
        _dataBase->ResetDbFile();
        openBoth();
    }
    if (_dataBase->ChangeJournalMode())
        KLOG_INF("Database journal mode set to WAL");
    else
        KLOG_ERR("Unable to set Database Journal Mode to WAL");
    if (Common::V2::DataBase::ChangeJournalMode())
        KLOG_INF("Database V2 journal mode set to WAL");
    else
        KLOG_ERR("Unable to set Database Journal Mode to WAL");
    if (Common::V2::DataBaseSchema::CreateTables())
        KLOG_INF("Database V2 init tables");
    else
        KLOG_ERR("Unable to create all tables");
    RestrictDataBaseFiles();
    InitializeToken();
}

void CoreService::InitializeToken() {
    Common::AgentData data(_dataBase, "SYSTEM_INFORMATION");
    const auto stored = data.GetOptionalString("Token");
    const auto file = _factory->GetToken();
    if (stored && !stored->empty() && !file) {
        KLOG_INF("About to migrate token from db, this message will be only one time");
        _factory->SetToken(*stored);
        data.DeleteRegistry("Token");
    }
}

bool CoreService::Registered() const { return _registerManager && _registerManager->HasRegisteredBefore(); }

void CoreService::PostStart() {
    KLOG_ENTER();
    SetThreadUnhandleCallback();
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "PostStart");
    SetThreadName("PostStart");
    const std::function<void()> steps[] = {
        [this] { WriteStartDebugMessage(); },
        [this] { MigrateLegacyData(); },
        [this] { CreateModuleDependecies(); },
        [this] { FirstRegisterToConserver(); },
        [this] { StartFileProvider(); },
        [this] { CreateCoreModule(); },
        [this] { RunFirstConfigurationProcess(); },
        [this] { AddCoreModuleToModuleDependencies(); },
        [this] { CreateAndConfigureModules(); },
        [this] { LoadSchedulesInScheduler(); },
        [this] { InitializeCoreModule(); },
        [this] { UpdateInitFlagInDB(); },
        [this] { InitWebSocket(); },
        [this] { StartRestService(); },
        [this] { ValidateCommunication(); },
        [this] { InitializeModules(); },
        [this] { WriteStartedDebugMessage(); },
        [this] { RemoveCronFile(); },
        [this] { CheckFirstConfigurationOnRegisterError(); },
    };
    try {
        for (const auto& step : steps) {
            if (_stopFlag->load()) break;
            step();
        }
        _fullyInitialized = true;
    } catch (const std::exception& error) {
        KLOG_ERR(
            "Unable to start CoreBase as Service in PostStart Method. This Agent is running but won't be doing "
            "anything at all");
        KLOG_ERR(error.what());
    }
    KLOG_EXIT();
}

void CoreService::MigrateLegacyData() { _dataBase->MigrateLegacyData(); }

void CoreService::FirstRegisterToConserver() {
    _registerManager->Start();
    const auto profileId = _factory->GetStoredProfileId(*_configurationManager);
    const auto start = Common::Platform::Clock().Now();
    while (!_stopFlag->load() && !Registered() && !_pendingDeprovision) {
        Sleep(FIRST_REGISTER_CHECK_SLEEP);
        if (profileId && Common::Platform::Clock().Now() - start > FIRTS_REGISTER_TIMEOUT) {
            KLOG_WRN("Stop waiting first register to conserver");
            break;
        }
    }
    if (_pendingDeprovision) KLOG_WRN("FirstRegisterToConserver exited due to pending deprovision");
}

void CoreService::StartFileProvider() { _communicationSystem->StartFileProvider(); }

void CoreService::RunFirstConfigurationProcess() { FirstConfigurationProcess(); }

bool CoreService::FirstConfigurationProcess() {
    const auto action = Synchronous(CoreModule()->GetAction(512, Common::ActionParameters()));
    KLOG_INF("PostStart: About to launch UpdateConfigurationProcess");
    const int tries = Registered() ? 30 : 1;
    bool succeeded = false;
    for (int attempt = 1; attempt <= tries && !succeeded && !_stopFlag->load(); ++attempt) {
        auto response = _actionSystem->RunAction(action);
        const auto& rows = response.GetTable().GetRows();
        if (!rows.empty() && !rows.front().empty()) {
            const auto* value = boost::get<bool>(&rows.front().front());
            succeeded = value != nullptr && *value;
        }
        if (!succeeded) {
            KLOG_INF(boost::format("Unable to get initial configuration file (Agent Profile), try [ %1% / %2% ], "
                                   "Retrying in %3% seconds") %
                     attempt % tries % DOWNLOAD_PROFILE_RETRY_SLEEP.count());
            Sleep(DOWNLOAD_PROFILE_RETRY_SLEEP);
        }
    }
    if (!succeeded) {
        KLOG_ERR(
            "This agent will start without configuration. The initial configuration (Agent profile) could not "
            "be downloaded");
        KLOG_DBG("Check permissions in the download directories, both agent and conserver");
    }
    return succeeded;
}

void CoreService::CreateAndConfigureModules() {
    const auto validator = CreateModuleSystem();
    SetValidator(validator);
    if (_pendingDeprovision) {
        _pendingDeprovision = false;
        _actionSystem->Start();
        _actionSystem->ForceSchedulesLoaded();
        HandleServerDeprovisionedAgent();
    }
    _communicationSystem->SetFileExtensionListToUpload(GetExtensionListForModules(validator->GetValidModules()));
    KLOG_INF("PostStart: Update ModuleValidator in CoreModule transfer the ownership");
    CoreModule()->SetModuleValidator(validator);
}

std::vector<std::string> CoreService::GetExtensionListForModules(
    const std::vector<std::weak_ptr<Common::IModule>>& modules) {
    std::vector<std::string> extensions;
    for (const auto& weak : modules)
        if (const auto module = weak.lock()) {
            const auto own = module->GetOutputExtensionFiles();
            extensions.insert(extensions.end(), own.begin(), own.end());
        }
    return extensions;
}

void CoreService::InitializeCoreModule() {
    _actionSystem->RunAction(Synchronous(CoreModule()->GetAction(32012, Common::ActionParameters())));
}

void CoreService::InitWebSocket() {
    _communicationSystem->InitWebSocket(_actionSystem, Validator(), std::weak_ptr<Common::IModule>(CoreModule()),
                                        _identificationSystem);
}

void CoreService::StartRestService() {
    _communicationSystem->StartRestService(_actionSystem, Validator(), std::weak_ptr<Common::IModule>(CoreModule()),
                                           _identificationSystem);
}

void CoreService::ValidateCommunication() {
    _actionSystem->RunAction(Synchronous(CoreModule()->GetAction(521, Common::ActionParameters())));
}

void CoreService::InitializeModules() {
    Common::ActionParameters parameters;
    parameters.Set<std::uint32_t>("BroadCastActionCode", 32012);
    _actionSystem->RunActionAsync(CoreModule()->GetAction(32010, parameters));
}

void CoreService::RemoveCronFile() const { KLOG_DBG("This OS is not Linux so, nothing to do..."); }

void CoreService::CheckFirstConfigurationOnRegisterError() {
    if (Registered()) return;
    KLOG_DBG("Agent is not register, wait to configuration processs ");
    while (!Registered() && !_stopFlag->load()) Sleep(FIRST_REGISTER_CHECK_SLEEP);
    if (_stopFlag->load()) {
        KLOG_INF("Register is aborted");
        return;
    }
    while (!FirstConfigurationProcess() && !_stopFlag->load()) Sleep(FIRST_CONFIGURATION_SLEEP);
}

Common::ModuleAction::Function CoreService::ResolveCoreAction(unsigned int actionCode,
                                                              const Common::ActionParameters& parameters) {
    const auto coreModule = CoreModule();
    if (!coreModule) return {};
    return coreModule->GetAction(actionCode, parameters).GetFunction();
}

void CoreService::StartWebService() { _communicationSystem->StartWebService(_configurationManager); }

void CoreService::LaunchCoreActions() {
    _actionSystem->RunActionAsync(CoreModule()->GetAction(32029, Common::ActionParameters()));
}

bool CoreService::BroadcastToModules(const Common::ActionParameters& parameters, const char* notReady) {
    const auto coreModule = CoreModule();
    if (!_actionSystem || !coreModule) {
        KLOG_INF(notReady);
        return false;
    }
    _actionSystem->RunActionAsync(coreModule->GetAction(32010, parameters));
    return true;
}

void CoreService::OnPowerEvent(int event) {
    Common::ActionParameters parameters;
    parameters.Set<std::uint32_t>("BroadCastActionCode", 32008);
    parameters.Set<std::int32_t>("PowerEvent", event);
    BroadcastToModules(parameters, "Power event caught without CoreBase Module or Action System instanced");
}

void CoreService::Win32OnShutdown() {
    Common::ActionParameters parameters;
    parameters.Set<std::uint32_t>("BroadCastActionCode", 32009);
    BroadcastToModules(parameters, "Power event caught without CoreBase Module or Action System instanced");
}

void CoreService::OnSessionChange(SessionChangeDescriptionBase& description) {
    const char* notReady = "Session event caught without CoreBase Module or Action System instanced";
    const auto coreModule = CoreModule();
    if (!_actionSystem || !coreModule) {
        KLOG_INF(notReady);
        return;
    }
    if (description.eventDatum == -1) {
        KLOG_INF(boost::format("Session event caught %1% not valid ") % description.eventType);
        return;
    }
    KLOG_INF(boost::format("Session event caught %1% valid ") % description.eventType);
    Common::ActionParameters parameters;
    parameters.Set<std::uint32_t>("BroadCastActionCode", 32014);
    parameters.Set<std::uint32_t>("SessionEventType", description.eventType);
    parameters.Set<std::int32_t>("SessionEventData", description.eventDatum);
    if (description.eventType != 6) return;
    KLOG_INF("Session event Logon");
    _actionSystem->RunActionAsync(coreModule->GetAction(32010, parameters));
    _actionSystem->RunActionAsync(coreModule->GetAction(32014, parameters));
}

void CoreService::OnHardwareChanged() {
    Common::ActionParameters parameters;
    parameters.Set<std::uint32_t>("BroadCastActionCode", 32022);
    if (!_actionSystem || !CoreModule()) {
        KLOG_INF("Hardware changes caught without CoreBase Module or Action System instanced");
        return;
    }
    KLOG_INF("Hardware changes detected... generating HW/SW inventory");
    BroadcastToModules(parameters, "Hardware changes caught without CoreBase Module or Action System instanced");
}

}  // namespace Korvel::CORE
