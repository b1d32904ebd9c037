#include "Modules/TABULO/SoftwareChangesChecker.h"

#include <stdexcept>

namespace Korvel::Tabulo {

namespace {
[[noreturn]] void NotImplemented() { throw std::runtime_error("not implemented yet"); }
}  // namespace

SoftwareChangesChecker::SoftwareChangesChecker(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                               const ActionMapper& mapper, ActionMap& /*map*/)
    : ActionPerformerBase(TABULO, mapper, std::move(dependencies)),
      _mapper(mapper),
      _stopFuture(_stopPromise.get_future()) {}

void SoftwareChangesChecker::StartRegistryCheck() { NotImplemented(); }
void SoftwareChangesChecker::WaitForKeyChange() { NotImplemented(); }
void SoftwareChangesChecker::CloseHandlers() { NotImplemented(); }
void SoftwareChangesChecker::OpenUserKeys() { NotImplemented(); }
void SoftwareChangesChecker::OpenSystemKeys() { NotImplemented(); }
void SoftwareChangesChecker::CreateEventHandlers() { NotImplemented(); }
void SoftwareChangesChecker::CreateLastEventHandler() { NotImplemented(); }

}  // namespace Korvel::Tabulo
