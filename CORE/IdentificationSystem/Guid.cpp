#include "CORE/IdentificationSystem/Guid.h"

#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <exception>

namespace Korvel::CORE {

std::optional<std::string> Guid::Get() const {
    try {
        const auto file = Common::Paths(Common::Paths::Data).AppData() / FILE_NAME;
        auto content = ReadFile(boost::filesystem::path(file.string()));
        if (!content) {
            KLOG_WRN("GUID file not found");
            return std::nullopt;
        }
        return *content;
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Unable to read the GUID file: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace Korvel::CORE
