#include "CORE/CommunicationSystem/ConserverTester.h"

#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/IO/HttpDownloader.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

namespace Korvel::CORE {

ConserverTester::ConserverTester() : _pacing(Common::TimedMutexInfoStorage::GetHttpMutex()) {}

ConserverTester::ConserverTester(std::shared_ptr<Common::TimedMutexInfo> pacing) : _pacing(std::move(pacing)) {}

bool ConserverTester::Test(const std::string& url) {
    std::string base = boost::algorithm::trim_copy(url);
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string testUrl = base + "/CommunicationNodeV2/Test";
    try {
        KLOG_DBG("Waiting for HTTP mutex (Test)");
        Common::TimedUniqueGuard guard(_pacing);
        KLOG_DBG("HTTP mutex acquired (Test)");
        const Common::IO::HttpDownloader::Headers headers = {{"X-KORVEL-TENANT-ALIAS", ""},
                                                             {"X_KORVEL_AGENT_VERSION", ::GetAgentVersion()}};
        Common::IO::HttpDownloader(Common::DownloadFileRequestInfo{}).DownloadContent(testUrl, headers);
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("the site %1% is not alive. Error: %2%") % base % error.what());
    }
    return false;
}

}  // namespace Korvel::CORE
