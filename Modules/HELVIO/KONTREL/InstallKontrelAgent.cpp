#include "Modules/HELVIO/KONTREL/InstallKontrelAgent.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/format.hpp>

namespace Korvel::Helvio {

std::string InstallKontrelAgent::GetUrl() const {
    const auto settings = Korvel::Common::V2::DataBase::GetKontrelInfo();
    if (!settings) {
        KLOG_WRN("Agent configuration cannot be accessed");
        return {};
    }
    const Korvel::Common::URIHandler uri(settings->downloadUrl);
    if (uri.HasPort()) return (boost::format("%1%://%2%:%3%") % uri.GetScheme() % uri.GetHost() % uri.GetPort()).str();
    return (boost::format("%1%://%2%") % uri.GetScheme() % uri.GetHost()).str();
}

}  // namespace Korvel::Helvio
