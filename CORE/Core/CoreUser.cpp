#include "CORE/Core/CoreUser.h"

#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/AgentProcessFunctions.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/SignalHandling.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/Business/ConfigurationManagerUser.h"
#include "CORE/Business/ICoreModule.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/format.hpp>
#include <boost/serialization/string.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace Korvel::CORE {

namespace fs = std::filesystem;

namespace {

constexpr const char* CORE_ICON = "core.ico";
constexpr const char* PARAMETER_NAME = "message";
constexpr unsigned int INITIALIZE_ACTION = 32012;
constexpr unsigned int TRAY_ICON_ACTION = 32028;
const char* const BANNER = "=====================================================================================";

}  // namespace

CoreUser::CoreUser(std::string configuration, std::shared_ptr<CoreFactory> factory)
    : CoreBase(false, std::move(factory)) {
    InitializeDataBase();
    _configurationManager = std::make_shared<ConfigurationManagerUser>(std::move(configuration));
    _agentConfiguration = std::make_unique<Common::AgentConfigurationInfo>(_configurationManager->GetCopy());
}

CoreUser::~CoreUser() {
    Stop();
    TearDown();
}

std::string CoreUser::GetConnectionString() const { return ":memory:"; }

void CoreUser::InitializeDataBase() {
    // The user's own database beside the user's folders, with the modules' tables (the service's
    // database is root-only and never opened here).
    const fs::path folder = Common::Paths(Common::Paths::Data).UserDir();
    const fs::path file = folder / Common::SQLiteNames::SQLITE_CURRENT_DATABASE_NAME;
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::exists(file, error)) std::ofstream(file, std::ios::app | std::ios::binary);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    Common::V2::DataBase::OpenDataBase(file.string());
    if (!Common::V2::DataBaseSchema::CreateTables()) KLOG_ERR("Unable to create all tables");
    _dataBase = std::make_shared<DataBase>(GetConnectionString());
    _dataBase->Open();
}

void CoreUser::PostStart() {
    SetThreadUnhandleCallback();
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "CoreUser::PostStart");
    SetThreadName("CoreUser::PostStart");
    KLOG_DBG(">>");
    const std::function<void()> steps[] = {
        [this] { WriteStartDebugMessage(); },    [this] { CreateModuleDependecies(); },
        [this] { CreateCoreModule(); },          [this] { AddCoreModuleToModuleDependencies(); },
        [this] { CreateAndConfigureModules(); }, [this] { LoadSchedulesInScheduler(); },
        [this] { UpdateInitFlagInDB(); },        [this] { SendInitActionToModules(); },
        [this] { CreateFirstTimeActions(); },    [this] { OnUpdateTrayIconStatus(); },
        [this] { WriteStartedDebugMessage(); },
    };
    try {
        for (const auto& step : steps) {
            if (_stopFlag->load()) break;
            step();
        }
        _fullyInitialized = true;
    } catch (const std::exception& error) {
        KLOG_ERR(
            "Unable to start CoreBase as User in PostStart Method! This Agent is running but won't be doing "
            "anything at all");
        KLOG_ERR(error.what());
    }
    KLOG_DBG("<<");
}

Common::ModuleAction::Function CoreUser::ResolveCoreAction(unsigned int actionCode,
                                                           const Common::ActionParameters& parameters) {
    const auto module = CoreModule();
    if (!module) return {};
    return module->GetAction(actionCode, parameters).GetFunction();
}

void CoreUser::WriteStartedDebugMessage() {
    KLOG_INF(BANNER);
    KLOG_INF("=                            NUCLIX User started                                     =");
    KLOG_INF(BANNER);
}

void CoreUser::CreateAndConfigureModules() {
    const auto validator = CreateModuleSystem();
    SetValidator(validator);
    KLOG_INF("PostStart: Update ModuleValidator in CoreModule transfer the ownership");
    if (const auto module = CoreModule()) module->SetModuleValidator(validator);
}

void CoreUser::SendInitActionToModules() {
    const auto validator = Validator();
    for (const ProductCodes code : {TABULO, METERIX}) {
        const Common::ActionParameters parameters;
        const std::string name = GetModuleName(code);
        KLOG_DBG(boost::format("About to validate module %1%") % name);
        bool done = false;
        int failed = 0;
        while (!done && failed < MODULE_ATTEMPTS) {
            Common::Platform::Sleeper().SleepFor(MODULE_ATTEMPT_SLEEP);
            KLOG_DBG(boost::format("Attempt %1%. %2%") % (failed + 1) % name);
            const auto module = validator ? validator->GetLoadedModule(code).lock() : nullptr;
            if (module) {
                KLOG_DBG(boost::format("About to init module %1%") % name);
                (void)_actionSystem->RunAction(module->GetAction(INITIALIZE_ACTION, parameters));
                done = true;
            } else {
                ++failed;
            }
        }
        if (!done) {
            KLOG_ERR(boost::format("No module available %1%!") % name);
            KLOG_ERR("About to kill user process");
            // The handler ends the process from the main loop, a moment later: no later step
            // of the sequence may start meanwhile (a tray icon, "started").
            _stopFlag->store(true);
            std::raise(SIGTERM);
            return;
        }
    }
}

void CoreUser::CreateFirstTimeActions() {
    Common::AgentData data(_dataBase, "DATA");
    if (!data.GetOptionalInt64("CORE/IsCoreInitSometime")) {
        data.SetInt64("CORE/IsCoreInitSometime", 1);
        KLOG_INF("CoreUser Internal Tasks created, this should happend only the first time");
    } else {
        KLOG_INF("CoreUser Internal Task already created ");
    }
}

void CoreUser::OnUpdateTrayIconStatus() {
    Common::TrayIconInfo icon;
    icon.type = GetModuleName(AGENT);
    icon.firstIcon = CORE_ICON;
    icon.secondIcon = CORE_ICON;
    const auto showIcon = _configurationManager->GetCopy().showIcon;
    if (!showIcon) {
        KLOG_WRN("By agent profile the icon is not displayed.");
        return;
    }
    icon.show = *showIcon;
    icon.tooltip = "Korvel Agent " + GetAgentVersion();
    KLOG_VER(boost::format("Icon ToolTipMessage - %1%") % icon.tooltip);
    Common::ActionParameters parameters;
    parameters.Set(PARAMETER_NAME, wxString::FromUTF8(Common::Serialize(icon)));
    const auto module = CoreModule();
    if (!module) return;
    _actionSystem->RunActionAsync(module->GetAction(TRAY_ICON_ACTION, parameters));
}

}  // namespace Korvel::CORE
