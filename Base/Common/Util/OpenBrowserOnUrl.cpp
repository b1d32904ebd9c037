#include "Base/Common/Util/OpenBrowserOnUrl.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

void OpenBrowserOnUrl(const std::string& url) {
    namespace Platform = Korvel::Common::Platform;
    if (!Platform::CommandRunner().Start(Platform::CommandLine{"open", {url}, std::nullopt, std::nullopt}))
        KLOG_ERR("Unable to start the browser");
}
