#include "CORE/Business/User/GUI/DialogDump.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/Business/User/GUI/LocalizedStrings.h"

#include <wx/window.h>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Korvel::CORE {

namespace {

constexpr const char* DUMP_VARIABLE = "KORVEL_DIALOG_DUMP";

// The class of an object without its namespaces ("RemoteControlDialog", "wxStaticText").
std::string ClassName(const wxWindow& window) {
    const char* mangled = typeid(window).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (const auto last = name.rfind("::"); last != std::string::npos) name.erase(0, last + 2);
    return name;
}

const char* LanguageCode(Lang language) {
    switch (language) {
        case ENGLISH:
            return "en";
        case PORTUGUESE:
            return "pt";
        default:
            return "es";
    }
}

void AddWidgets(wxWindow* window, nlohmann::json& widgets) {
    for (wxWindow* child : window->GetChildren()) {
        const wxRect rect = child->GetScreenRect();
        widgets.push_back({{"class", ClassName(*child)},
                           {"id", child->GetId()},
                           {"label", child->GetLabel().utf8_string()},
                           {"rect", {rect.x, rect.y, rect.width, rect.height}}});
        AddWidgets(child, widgets);
    }
}

}  // namespace

std::string DialogDumpLine(wxWindow* dialog) {
    nlohmann::json widgets = nlohmann::json::array();
    AddWidgets(dialog, widgets);
    const nlohmann::json line{{"dialog", ClassName(*dialog)},
                              {"language", LanguageCode(DetectSystemLanguage())},
                              {"widgets", std::move(widgets)}};
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool AppendDumpLine(const std::filesystem::path& file, const std::string& line) {
    // Without O_NONBLOCK a pipe in the file's place would hold the dialog until someone reads it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat status {};
    const std::string text = line + "\n";
    // One write: lines of several processes appending to the same file stay whole.
    const bool written = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                         ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

void WatchDialogForDump(wxWindow* dialog) {
#ifdef KORVEL_TEST_HOOKS
    const auto file = Common::Platform::EnvironmentVariable(DUMP_VARIABLE);
    if (!file || file->empty()) return;
    dialog->Bind(wxEVT_SHOW, [dialog, path = std::filesystem::path(*file)](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        // After the show handlers ran (the fit and centring of the dialog), on the screen.
        dialog->CallAfter([dialog, path] {
            if (!AppendDumpLine(path, DialogDumpLine(dialog)))
                KLOG_ERR(boost::format("Unable to write the dialog dump %1%") % path.string());
        });
    });
#else
    (void)dialog;
    (void)DUMP_VARIABLE;
#endif
}

}  // namespace Korvel::CORE
