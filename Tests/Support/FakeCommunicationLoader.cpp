#include "Tests/Support/FakeCommunicationLoader.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

namespace Korvel::Testing {

using Korvel::Common::CommunicationsInfo;

void FakeCommunicationLoader::Set(const CommunicationsInfo& info) {
    std::lock_guard lock(_mutex);
    _info = info;
    _info.configuredServerAddress = _info.serverAddressInUse;
    const auto row = serverData.find(_info.serverAddressInUse);
    _info.communicationNodeAddress = row != serverData.end() ? row->second.communicationNode : "";
    _info.tenantAlias = row != serverData.end() ? row->second.tenant : "";
}

CommunicationsInfo FakeCommunicationLoader::GetCurrentInfo() {
    std::lock_guard lock(_mutex);
    if (!_info.communicationNodeAddress.empty()) {
        KLOG_DBG((boost::format("server url found %1%") % _info.communicationNodeAddress).str());
        _info.serverAddressInUse = _info.communicationNodeAddress;
    }
    return _info;
}

void FakeNodeSelector::Set(const CommunicationsInfo& info) {
    _info = info;
    if (_info.serverAddress.empty()) {
        KLOG_ERR("There is not node url in Node list");
        return;
    }
    if (_info.serverAddressInUse.empty()) _info.serverAddressInUse = _info.serverAddress.front();
    _loader.Set(_info);
    _info = _loader.GetCurrentInfo();
}

void FakeNodeSelector::SelectNextConserverInList(bool frontIsAlive) {
    if (frontIsAlive || _info.serverAddress.empty()) return;
    const std::string failed = _info.serverAddress.front();
    _info.serverAddress.pop();
    _info.serverAddress.push(failed);
    _info.serverAddressInUse = _info.serverAddress.front();
    _loader.Set(_info);
    _info = _loader.GetCurrentInfo();
    KLOG_INF((boost::format("Select next node of communications: %1%") % _info.serverAddressInUse).str());
}

}  // namespace Korvel::Testing
