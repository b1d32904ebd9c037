#include "CORE/CommunicationSystem/IPC/AccountLogPace.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Korvel::CORE {

AccountLogPace::AccountLogPace(std::chrono::milliseconds window, std::size_t limit) : _window(window), _limit(limit) {}

void AccountLogPace::Report(Key key, std::size_t leftOut, std::chrono::milliseconds length) {
    const std::string account = key < 0 ? std::string("an unknown sender") : "uid " + std::to_string(key);
    KLOG_WRN(boost::format("IPC: %1% more records of %2% were refused in %3% s and left out of the log") % leftOut %
             account % std::chrono::duration_cast<std::chrono::seconds>(length).count());
}

bool AccountLogPace::Admit(std::optional<std::uint32_t> uid) {
    const Key key = uid ? static_cast<Key>(*uid) : -1;
    const auto now = Common::Platform::Clock().Now();
    std::size_t ended = 0;  // left out in the account's last window, reported outside the lock
    bool admitted = false;
    {
        std::lock_guard lock(_mutex);
        auto [found, fresh] = _accounts.try_emplace(key, Window{now});
        Window& window = found->second;
        if (!fresh && (now - window.start >= _window || now < window.start)) {
            ended = window.leftOut;
            window = Window{now};
        }
        admitted = window.logged < _limit;
        ++(admitted ? window.logged : window.leftOut);
    }
    if (ended > 0) Report(key, ended, _window);
    return admitted;
}

void AccountLogPace::ReportLeftOut() {
    const auto now = Common::Platform::Clock().Now();
    std::vector<std::pair<Key, std::size_t>> ended;
    {
        std::lock_guard lock(_mutex);
        for (auto account = _accounts.begin(); account != _accounts.end();) {
            const Window& window = account->second;
            if (now - window.start < _window && now >= window.start) {
                ++account;
                continue;
            }
            if (window.leftOut > 0) ended.emplace_back(account->first, window.leftOut);
            account = _accounts.erase(account);
        }
    }
    for (const auto& [key, leftOut] : ended) Report(key, leftOut, _window);
}

}  // namespace Korvel::CORE
