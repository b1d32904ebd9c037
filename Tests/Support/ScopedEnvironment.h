#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Korvel::Testing {

/// An environment variable set for a scope, its earlier value (or its absence) restored after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

/// TZ set for a scope (by default a zone with daylight-saving time), the C library told of it at
/// both ends.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone = "EST5EDT,M3.2.0,M11.1.0") {
        _zone.emplace("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone() {
        _zone.reset();
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedVariable> _zone;
};

}  // namespace Korvel::Testing
