#include "CORE/Applications/User/ApplicationBase.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/Applications/ApplicationEntry.h"

// The user program's one application class; RunAs creates the object before the toolkit starts,
// so the toolkit's factory is never used.
wxIMPLEMENT_APP_NO_MAIN(Korvel::CORE::ApplicationBase);

namespace Korvel::CORE {

ApplicationBase::ApplicationBase() {
    SetLiveApplication(this);
    KLOG_DET(">>ApplicationBase::ApplicationBase");
    KLOG_DET("<<ApplicationBase::ApplicationBase");
}

ApplicationBase::~ApplicationBase() {
    SetLiveApplication(nullptr);
    KLOG_DET(">>");
    KLOG_DET("<<ApplicationBase::~ApplicationBase");
}

int ApplicationBase::Entry(int, char**) { return RunToolkitEntry(); }

void ApplicationBase::OnUnhandledException() { LogUnhandledException(); }

}  // namespace Korvel::CORE
