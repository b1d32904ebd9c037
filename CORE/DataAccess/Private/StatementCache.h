#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace Korvel::CORE {

/// Prepared statements of one connection, kept by their text so that a sentence run again skips
/// its preparation. A statement is taken out while it runs and given back after, so no two threads
/// ever use one statement; a second user of the same text meanwhile prepares its own. Bounded: the
/// least recently given back beyond the capacity is finalized. Every kept statement must be
/// finalized (Clear) before its connection closes.
class StatementCache {
public:
    static constexpr std::size_t DEFAULT_CAPACITY = 64;

    explicit StatementCache(std::size_t capacity = DEFAULT_CAPACITY);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    /// True for texts whose statement may be kept: plain reads, writes and transaction control.
    /// Pragmas and schema statements are prepared anew each time (a pragma's answer or an "IF NOT
    /// EXISTS" may be settled when the statement is prepared).
    static bool Reusable(std::string_view text);

    /// The kept statement of this text, taken out of the cache (reset, no bindings); null when none.
    sqlite3_stmt* Take(std::string_view text);
    /// Gives a statement of this text back: reset, bindings cleared and kept, or finalized when
    /// one is kept for the text already.
    void Keep(std::string_view text, sqlite3_stmt* statement);
    /// Finalizes every kept statement.
    void Clear();
    /// The number of statements kept now.
    std::size_t Size() const;

private:
    struct Entry {
        std::string text;
        sqlite3_stmt* statement = nullptr;  // null while taken out
    };
    void EvictBeyondCapacity();

    const std::size_t _capacity;
    mutable std::mutex _mutex;
    std::list<Entry> _entries;                                                 // most recently given back first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> _byText;  // views into _entries
};

}  // namespace Korvel::CORE
