#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

namespace Korvel::Tabulo {

/// Watches the installed-software keys for changes (service only). This platform has no such keys:
/// every operation throws std::runtime_error("not implemented yet"), and nothing calls them.
class SoftwareChangesChecker : public Korvel::Common::ActionPerformerBase {
public:
    /// Registers nothing.
    SoftwareChangesChecker(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                           ActionMap& map);

    void StartRegistryCheck();
    void WaitForKeyChange();
    void CloseHandlers();
    void OpenUserKeys();
    void OpenSystemKeys();
    void CreateEventHandlers();
    void CreateLastEventHandler();

private:
    std::atomic<bool> _running{false};
    ActionMapper _mapper;
    std::promise<void> _stopPromise;
    std::future<void> _stopFuture;
    std::mutex _mutex;
};

}  // namespace Korvel::Tabulo
