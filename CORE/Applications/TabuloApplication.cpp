#include "CORE/Applications/TabuloApplication.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "CORE/Business/IConfigurationManager.h"
#include "CORE/CommunicationSystem/Client/IClientManager.h"
#include "CORE/DataAccess/DataBase.h"
#include "CORE/ModuleSystem/ModuleManager.h"

#include <csignal>
#include <stdexcept>

namespace Korvel::CORE {

void LoggerTabuloInventory::SetLogName(const std::filesystem::path& file) { Common::Logger::SetLogName(file); }

TabuloApplication::TabuloApplication(std::shared_ptr<CoreFactory> factory) : CoreBase(false, std::move(factory)) {
    LoggerTabuloInventory::SetLogName(Common::Paths(Common::Paths::Logs, false).AppData() / LOG_FILE_NAME);
    InitializeDataBase();
}

TabuloApplication::~TabuloApplication() { TearDown(); }

void TabuloApplication::InitializeDataBase() {
    // Both layers on the mode's own file, with the modules' tables there.
    _dataBase = std::make_shared<DataBase>(DATABASE_FILE_NAME);
    _dataBase->Open();
    Common::V2::DataBase::OpenDataBase(DATABASE_FILE_NAME);
    if (!Common::V2::DataBaseSchema::CreateTables()) KLOG_ERR("Unable to create all tables");
}

bool TabuloApplication::OnInit() {
    if (wxAppConsoleBase::OnInit()) KLOG_INF("Starting Korvel NUCLIX Agent TabuloInventory mode");
    return true;
}

int TabuloApplication::OnRun() {
    // No event loop runs here, so a deferred handler could never act: SIGTERM ends the run at once.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    GenerateTabuloInventory();
    return 0;
}

int TabuloApplication::OnExit() { return 0; }

void TabuloApplication::GenerateTabuloInventory() {
    if (_ran.exchange(true)) {
        KLOG_DBG("Another instance is working, out");
        return;
    }
    std::unique_ptr<ModuleManager> loader;
    try {
        _configurationManager = _factory->CreateConfigurationManager(_dataBase, std::nullopt);
        _agentConfiguration = std::make_unique<Common::AgentConfigurationInfo>(_configurationManager->GetCopy());
        CreateModuleDependecies();
        // The communication system stays a user one (a service one would open a second service side
        // of the IPC queues), but the modules register their inventory actions only for the service.
        _moduleDependencies->codeMode = Common::SERVICE_MODE;
        _actionSystem->Start();
        _actionSystem->ForceSchedulesLoaded();
        loader = std::make_unique<ModuleManager>(_moduleDependencies);
        {
            const auto module = loader->GetModuleObject(TABULO).lock();
            if (!module) throw std::runtime_error("TABULO(1) module is not loaded");
            auto action = module->GetAction(INVENTORY_ACTION, Common::ActionParameters());
            action.SetSynchronous(true);
            _actionSystem->RunAction(action);
            KLOG_DBG("INVENTORY IS ON FILE SYSTEM");
            _uploadExtensions = module->GetOutputExtensionFiles();
        }
        UploadTabuloInvetory();
    } catch (const std::exception& error) {
        KLOG_DBG("Error generating TabuloInventory");
        KLOG_DBG(error.what());
    } catch (...) {
        KLOG_DBG("Error generating TabuloInventory");
    }
    loader.reset();
}

bool TabuloApplication::UploadTabuloInvetory() {
    try {
        const auto client = _factory->CreateUploadClient(_dataBase, _agentConfiguration->communication);
        client->SetFileExtensionListToUpload(_uploadExtensions);
        client->SendFilesInOutFolder();
    } catch (...) {
        // The run has ended either way; nobody reads the result.
    }
    return false;
}

void TabuloApplication::CreateCoreModule() { KLOG_INF("NOT IMPLEMENTED"); }

void TabuloApplication::PostStart() {}

Common::ModuleAction::Function TabuloApplication::ResolveCoreAction(unsigned int, const Common::ActionParameters&) {
    return {};
}

}  // namespace Korvel::CORE
