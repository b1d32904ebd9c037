#include "CORE/CommunicationSystem/IPC/AccountLogPace.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <string>
#include <vector>

namespace Korvel::CORE {

AccountLogPace::AccountLogPace(std::chrono::milliseconds window, std::size_t limit) : _window(window), _limit(limit) {}

void AccountLogPace::Report(Key key, const Window& window, std::chrono::milliseconds length) {
    const std::string account = key < 0 ? std::string("an unknown sender") : "uid " + std::to_string(key);
    KLOG_WRN(boost::format("IPC: %1% more records of %2% were refused in %3% s and left out of the log") %
             window.leftOut % account % std::chrono::duration_cast<std::chrono::seconds>(length).count());
}

bool AccountLogPace::Admit(std::optional<std::uint32_t> uid) {
    const Key key = uid ? static_cast<Key>(*uid) : -1;
    const auto now = Common::Platform::Clock().Now();
    std::lock_guard lock(_mutex);
    auto [found, fresh] = _accounts.try_emplace(key, Window{now});
    Window& window = found->second;
    if (!fresh && (now - window.start >= _window || now < window.start)) {
        if (window.leftOut > 0) Report(key, window, _window);
        window = Window{now};
    }
    if (window.logged < _limit) {
        ++window.logged;
        return true;
    }
    ++window.leftOut;
    return false;
}

void AccountLogPace::ReportLeftOut() {
    const auto now = Common::Platform::Clock().Now();
    std::lock_guard lock(_mutex);
    for (auto account = _accounts.begin(); account != _accounts.end();) {
        const Window& window = account->second;
        if (now - window.start < _window && now >= window.start) {
            ++account;
            continue;
        }
        if (window.leftOut > 0) Report(account->first, window, _window);
        account = _accounts.erase(account);
    }
}

}  // namespace Korvel::CORE
