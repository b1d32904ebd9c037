#include "CORE/Business/User/GUI/CustomFonts.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <wx/font.h>
#include <boost/format.hpp>

namespace Korvel::CORE {

bool LoadCustomFonts() {
    const auto folder = Common::Paths::ExecutablePath() / "resources" / "fonts";
    for (const char* file : {"Lederman-Medium.ttf", "Lederman-Regular.ttf", "Lato-Bold.ttf", "Lato-Regular.ttf"})
        if (!LoadFont(folder, file)) return false;
    return true;
}

bool LoadFont(const std::filesystem::path& folder, const std::string& file) {
    const auto path = folder / file;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        KLOG_ERR(boost::format("Font file does NOT exist: %1%") % path.string());
        return false;
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        KLOG_ERR(boost::format("Font path is not a regular file: %1%") % path.string());
        return false;
    }
    if (!wxFont::AddPrivateFont(wxString::FromUTF8(path.string()))) {
        KLOG_ERR(boost::format("wxWidgets failed to load font: %1%") % path.string());
        return false;
    }
    KLOG_DBG(boost::format("Font loaded successfully: %1%") % path.string());
    return true;
}

}  // namespace Korvel::CORE
