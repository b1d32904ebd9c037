#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace Korvel::CORE {

/// How often the records one local account sends to the service may leave lines in the log when
/// they are refused: the first `limit` of each window are logged, the others only counted, and one
/// line tells the count once the window is over. Every account may send to the service, and the
/// log keeps a fixed number of bytes: without a bound, one account could rotate away the service's
/// own lines. Safe to use from several threads.
class AccountLogPace {
public:
    /// Records logged per account and window.
    static constexpr std::size_t DEFAULT_LIMIT = 10;

    explicit AccountLogPace(std::chrono::milliseconds window, std::size_t limit = DEFAULT_LIMIT);

    /// Whether the lines of one more record of `uid` (empty: a sender the kernel did not name) are
    /// written; when not, the record is counted. Reports the account's last window first when it
    /// is over.
    bool Admit(std::optional<std::uint32_t> uid);
    /// Writes the count of every account whose window is over and had records left out.
    void ReportLeftOut();

private:
    struct Window {
        std::chrono::system_clock::time_point start;
        std::size_t logged = 0;
        std::size_t leftOut = 0;
    };
    using Key = std::int64_t;

    static void Report(Key key, std::size_t leftOut, std::chrono::milliseconds length);

    const std::chrono::milliseconds _window;
    const std::size_t _limit;
    std::mutex _mutex;
    std::map<Key, Window> _accounts;
};

}  // namespace Korvel::CORE
