#include "CORE/DataAccess/Private/StatementCache.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <utility>

namespace Korvel::CORE {

StatementCache::StatementCache(std::size_t capacity) : _capacity(capacity) {}

StatementCache::~StatementCache() { Clear(); }

bool StatementCache::Reusable(std::string_view text) {
    static constexpr std::array<std::string_view, 9> KEYWORDS = {"SELECT", "INSERT", "UPDATE",   "DELETE", "REPLACE",
                                                                 "BEGIN",  "COMMIT", "ROLLBACK", "END"};
    std::size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    std::size_t end = begin;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view word = text.substr(begin, end - begin);
    for (const auto keyword : KEYWORDS) {
        if (keyword.size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(word[i])) == keyword[i];
        if (same) return true;
    }
    return false;
}

sqlite3_stmt* StatementCache::Take(std::string_view text) {
    std::lock_guard lock(_mutex);
    const auto found = _byText.find(text);
    if (found == _byText.end()) return nullptr;
    return std::exchange(found->second->statement, nullptr);
}

void StatementCache::Keep(std::string_view text, sqlite3_stmt* statement) {
    if (statement == nullptr) return;
    // A statement stopped before its end holds a read of the file until it is reset.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    sqlite3_stmt* surplus = nullptr;
    {
        std::lock_guard lock(_mutex);
        const auto found = _byText.find(text);
        if (found == _byText.end()) {
            _entries.push_front(Entry{std::string(text), statement});
            _byText.emplace(_entries.front().text, _entries.begin());
            EvictBeyondCapacity();
            return;
        }
        auto& entry = *found->second;
        if (entry.statement == nullptr)
            entry.statement = statement;
        else
            surplus = statement;
        _entries.splice(_entries.begin(), _entries, found->second);
    }
    sqlite3_finalize(surplus);
}

void StatementCache::EvictBeyondCapacity() {
    while (_entries.size() > _capacity) {
        auto& last = _entries.back();
        sqlite3_finalize(last.statement);  // a taken one comes back later as a new entry
        _byText.erase(last.text);
        _entries.pop_back();
    }
}

void StatementCache::Clear() {
    std::lock_guard lock(_mutex);
    for (auto& entry : _entries) sqlite3_finalize(entry.statement);
    _byText.clear();
    _entries.clear();
}

std::size_t StatementCache::Size() const {
    std::lock_guard lock(_mutex);
    std::size_t kept = 0;
    for (const auto& entry : _entries)
        if (entry.statement != nullptr) ++kept;
    return kept;
}

}  // namespace Korvel::CORE
