#include "CORE/Applications/ServiceApplication.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/Core/CoreService.h"

namespace Korvel::CORE {

ServiceApplication::ServiceApplication(std::shared_ptr<CoreFactory> factory) : _factory(std::move(factory)) {}

ServiceApplication::~ServiceApplication() { _core.reset(); }

bool ServiceApplication::OnInit() {
    _core = std::make_unique<CoreService>(_factory);
    wxAppConsoleBase::OnInit();
    KLOG_INF("Starting Korvel NUCLIX Agent");
    return _core->Start();
}

void ServiceApplication::PowerEvent(int event) {
    if (_core) _core->OnPowerEvent(event);
}

void ServiceApplication::Shutdown() {
    if (_core) _core->Win32OnShutdown();
}

void ServiceApplication::SessionChange(SessionChangeDescriptionBase& description) {
    if (_core) _core->OnSessionChange(description);
}

void ServiceApplication::HardwareChanged() {
    if (_core) _core->OnHardwareChanged();
}

void ServiceApplication::Stop() { _core.reset(); }

}  // namespace Korvel::CORE
