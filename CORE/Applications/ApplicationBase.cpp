#include "CORE/Applications/ApplicationBase.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/Applications/ApplicationEntry.h"

// The application class is known to the toolkit, which has no main of its own here: RunAs creates
// the object before the toolkit starts, so the toolkit's factory is never used.
wxIMPLEMENT_APP_NO_MAIN(Korvel::CORE::ApplicationBase);

namespace Korvel::CORE {

ApplicationBase::ApplicationBase() { SetLiveApplication(this); }

ApplicationBase::~ApplicationBase() {
    SetLiveApplication(nullptr);
    KLOG_INF(">>");
    KLOG_INF("<<");
}

int ApplicationBase::Entry(int, char**) { return RunToolkitEntry(); }

void ApplicationBase::OnApplicationClose(wxCommandEvent&) { ExitMainLoop(); }

void ApplicationBase::sigterm(int signal) { ExitOnSigterm(signal); }

void ApplicationBase::OnUnhandledException() { LogUnhandledException(); }

}  // namespace Korvel::CORE
