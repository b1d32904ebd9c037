#pragma once

#include "Base/Common/Platform/IEventQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// One entry of the tray icon's menu.
struct TrayMenu {
    TrayMenu(std::string text, const std::function<void()>& action);

    std::string text;
    /// Not read on this platform.
    bool disabled = false;
    /// Not read on this platform.
    bool checked = false;
    std::function<void()> action;
    /// Empty: the entry has no sub-menu.
    std::unique_ptr<TrayMenu> subMenu;
};

/// The status-bar icon with its menu, fed by the application's event queue. On this platform no
/// icon is shown, so the menu is never offered.
class Tray {
public:
    /// Keeps the three and initialises the icon.
    Tray(std::unique_ptr<TrayMenu> menu, const std::string& icon, const std::string& tooltip,
         std::shared_ptr<Common::Platform::IEventQueue> events = Common::Platform::HostEventQueue());

    /// Nothing to do on this platform.
    void TrayInit();
    /// Nothing to do on this platform.
    void TrayUpdate();
    /// Nothing to do on this platform.
    void Stop();
    /// One step of the event pump (waiting for an event with `wait`); always true.
    bool TrayLoop(bool wait);
    /// Logs that this platform has no such signal.
    void SendExitSignal();

    const TrayMenu& Menu() const { return *_menu; }
    const std::string& Icon() const { return _icon; }
    const std::string& Tooltip() const { return _tooltip; }

private:
    std::unique_ptr<TrayMenu> _menu;
    std::string _icon;
    std::string _tooltip;
    std::shared_ptr<Common::Platform::IEventQueue> _events;
};

/// The port used when none (or 0) is asked for.
inline constexpr std::uint64_t DEFAULT_TRAY_ICON_PORT = 9026;

/// "port" and "file" from "--port=" and "--file=" (UTF-8; the last of each wins).
std::map<std::string, std::string> GetIconParameters(const std::vector<std::wstring>& arguments);
/// The description file; empty when none was given.
std::string GetTrayIconFile(const std::map<std::string, std::string>& parameters);
/// The port as a decimal number, 0 when none was given; throws std::invalid_argument for a text that
/// does not begin with a number and std::out_of_range for one beyond the type.
std::uint64_t GetTrayIconPort(const std::map<std::string, std::string>& parameters);
/// Writes the decimal process id, without a line end, to `file` + ".pid". The file may sit in a
/// folder other users write to: a link or anything but a regular file owned by this user is left as
/// it is, and nothing is written (as when the file cannot be written at all).
void SaveTrayIconPid(const std::string& file);
/// The menu entry with `text` whose action opens the agent's local page on `port` in the browser.
std::unique_ptr<TrayMenu> MakeTrayMenu(const std::string& text, std::uint64_t port);
/// The tray-icon process: records its pid beside the description file, reads the description and
/// pumps events for ever. Returns -1 when no description file is named; throws when the port or the
/// description cannot be read.
int LaunchIconMac(const std::vector<std::wstring>& arguments,
                  std::shared_ptr<Common::Platform::IEventQueue> events = Common::Platform::HostEventQueue());

}  // namespace Korvel::CORE
