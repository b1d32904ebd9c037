#include "CORE/Applications/TrayIcon.h"

#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/OpenBrowserOnUrl.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/StringFunctions.h"
#include "Base/Common/Util/TextArchive.h"
#include "CORE/Applications/ServiceArguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

const std::wstring PORT_PREFIX = L"--port=";
const std::wstring FILE_PREFIX = L"--file=";

/// The description file's text, refused unread when it is longer than an archive of it can be.
std::string ReadDescription(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Unable to open the tray icon description " + file);
    std::string text(Common::TEXT_ARCHIVE_MAX_LENGTH + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

TrayMenu::TrayMenu(std::string text, const std::function<void()>& action) : text(std::move(text)), action(action) {}

Tray::Tray(std::unique_ptr<TrayMenu> menu, const std::string& icon, const std::string& tooltip,
           std::shared_ptr<Common::Platform::IEventQueue> events)
    : _menu(std::move(menu)), _icon(icon), _tooltip(tooltip), _events(std::move(events)) {
    TrayInit();
}

void Tray::TrayInit() {}

void Tray::TrayUpdate() {}

void Tray::Stop() {}

bool Tray::TrayLoop(bool wait) {
    _events->DispatchNext(wait);
    return true;
}

void Tray::SendExitSignal() { KLOG_INF("Not implemented for this platform"); }

std::map<std::string, std::string> GetIconParameters(const std::vector<std::wstring>& arguments) {
    std::map<std::string, std::string> parameters;
    for (const auto& argument : arguments) {
        if (HasValueAfter(argument, PORT_PREFIX))
            parameters["port"] = WstringToUtf8_Deprecated(argument.substr(PORT_PREFIX.size()));
        else if (HasValueAfter(argument, FILE_PREFIX))
            parameters["file"] = WstringToUtf8_Deprecated(argument.substr(FILE_PREFIX.size()));
    }
    return parameters;
}

std::string GetTrayIconFile(const std::map<std::string, std::string>& parameters) {
    const auto found = parameters.find("file");
    return found != parameters.end() ? found->second : std::string();
}

std::uint64_t GetTrayIconPort(const std::map<std::string, std::string>& parameters) {
    const auto found = parameters.find("port");
    return found != parameters.end() ? std::stoul(found->second) : 0;
}

void SaveTrayIconPid(const std::string& file) {
    const std::string pidFile = file + ".pid";
    // No O_TRUNC before the checks: a planted file of someone else keeps its content.
    const int descriptor = ::open(pidFile.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    struct stat status {};
    const bool own = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                     status.st_uid == Common::Platform::UserDirectory().EffectiveUserId();
    if (own && ::ftruncate(descriptor, 0) == 0) {
        const std::string pid = std::to_string(GetPID());
        WriteWhole(descriptor, pid.data(), pid.size());
    }
    ::close(descriptor);
}

std::unique_ptr<TrayMenu> MakeTrayMenu(const std::string& text, std::uint64_t port) {
    // Only the fixed address and the number: nothing of the arguments or the file reaches the tool.
    const std::string url = "http://localhost:" + std::to_string(port);
    return std::make_unique<TrayMenu>(text, [url] { OpenBrowserOnUrl(url); });
}

int LaunchIconMac(const std::vector<std::wstring>& arguments, std::shared_ptr<Common::Platform::IEventQueue> events) {
    const auto parameters = GetIconParameters(arguments);
    const std::string file = GetTrayIconFile(parameters);
    std::uint64_t port = GetTrayIconPort(parameters);
    if (file.empty()) {
        KLOG_ERR("Can't parse the file, Tray Icon could not be launched");
        return -1;
    }
    if (port == 0) {
        KLOG_ERR("Can't parse the requested port, using default value");
        port = DEFAULT_TRAY_ICON_PORT;
    }
    SaveTrayIconPid(file);
    const auto description = Common::Deserialize<Common::TrayIconInfo>(ReadDescription(file));
    Tray tray(MakeTrayMenu(description.tooltip, port), description.firstIcon, "Agent", std::move(events));
    for (;;) tray.TrayLoop(true);
}

}  // namespace Korvel::CORE
