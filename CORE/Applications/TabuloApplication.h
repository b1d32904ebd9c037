#pragma once

#include "CORE/Applications/ApplicationBase.h"
#include "CORE/Core/CoreBase.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// The one-shot asset-inventory mode: one inventory run of the asset-inventory module and the upload
/// of its documents, without the service. Keeps its own log ("TabuloInventory.log" in the service's
/// logs folder) and its own database ("TabuloInventory.dat" in the working folder); the service's
/// database is never opened.
class TabuloApplication : public ApplicationBase, public CoreBase {
public:
    static constexpr const char* LOG_FILE_NAME = "TabuloInventory.log";
    static constexpr const char* DATABASE_FILE_NAME = "TabuloInventory.dat";
    /// The asset-inventory module's inventory action.
    static constexpr unsigned int INVENTORY_ACTION = 1036;

    /// Points the log at the mode's own file and opens the mode's own database.
    explicit TabuloApplication(std::shared_ptr<CoreFactory> factory = std::make_shared<CoreFactory>());
    ~TabuloApplication() override;

    bool OnInit() override;
    /// One inventory run; no event loop runs in this mode. SIGTERM ends the process at once.
    int OnRun() override;
    int OnExit() override;

    /// The inventory run; a second call in the same process returns at once.
    void GenerateTabuloInventory();
    /// Asks the upload client to send the module's documents of the out folder; errors are
    /// swallowed. Always false.
    bool UploadTabuloInvetory();

protected:
    void InitializeDataBase() override;
    void CreateCoreModule() override;
    void PostStart() override;
    Common::ModuleAction::Function ResolveCoreAction(unsigned int actionCode,
                                                     const Common::ActionParameters& parameters) override;

private:
    std::atomic<bool> _ran{false};
    /// The output extensions of the asset-inventory module, the upload's filter.
    std::vector<std::string> _uploadExtensions;
};

/// Sets the process logger's file.
struct LoggerTabuloInventory {
    static void SetLogName(const std::filesystem::path& file);
};

}  // namespace Korvel::CORE
