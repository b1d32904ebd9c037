#include "Base/Common/Util/DateTimeConverter.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace Korvel::Common {

DateTimeConverter::DateTimeConverter(TimezoneMode mode, std::string const& customOffset)
    : _mode(mode), _customOffset(customOffset) {}

std::string DateTimeConverter::IsoForm(const std::tm& time, bool utc) const {
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &time);
    return std::string(stamp) + ".0000000" +
           (utc ? std::string("+00:00") : GetCurrentTimezoneOffset().value_or("+00:00"));
}

boost::optional<std::string> DateTimeConverter::EpochToISO8601(long long milliseconds) const {
    try {
        const std::chrono::system_clock::time_point instant{std::chrono::milliseconds(milliseconds)};
        const std::time_t seconds =
            std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(instant));
        const bool utc = _mode != Local;
        const auto time = GetTimeStructure(seconds, utc);
        if (!time) {
            KLOG_DBG("Failed to retrieve valid time structure for conversion");
            return boost::none;
        }
        return IsoForm(*time, utc);
    } catch (const std::exception& e) {
        KLOG_ERR(
            (boost::format("Failed to convert epoch milliseconds to ISO 8601 format. Error: %1%") % e.what()).str());
        return boost::none;
    }
}

boost::optional<std::string> DateTimeConverter::EpochToFormattedString(long long milliseconds) const {
    try {
        const std::chrono::system_clock::time_point instant{std::chrono::milliseconds(milliseconds)};
        const std::time_t seconds =
            std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(instant));
        const auto time = GetTimeStructure(seconds, _mode != Local);
        if (!time) {
            KLOG_DBG("Failed to obtain local time structure from time_t");
            return boost::none;
        }
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", &*time);
        char fraction[32];
        std::snprintf(fraction, sizeof fraction, ".%03lld", milliseconds % MILLISECONDS_PER_SECOND);
        return std::string(stamp) + fraction;
    } catch (const std::exception& e) {
        KLOG_ERR((boost::format("Failed to format epoch timestamp to string. Error: %1%") % e.what()).str());
        return boost::none;
    }
}

boost::optional<std::string> DateTimeConverter::DateStringToISO8601(std::string const& text) const {
    try {
        if (text.empty()) {
            KLOG_DBG("Received empty input string");
            return boost::none;
        }
        std::time_t seconds = 0;
        if (IsNumericString(text)) {
            const auto epoch = ParseEpochString(text);
            if (!epoch) {
                KLOG_DBG("Failed to parse numeric epoch time from date string");
                return boost::none;
            }
            seconds = static_cast<std::time_t>(*epoch);
        } else {
            auto date = ParseDateString(text);
            if (!date) {
                KLOG_DBG("Failed to parse structured date string");
                return boost::none;
            }
            seconds = std::mktime(&*date);
            if (seconds == static_cast<std::time_t>(-1)) {
                KLOG_DBG("invalid time");
                return boost::none;
            }
        }
        std::tm utc{};
        if (gmtime_r(&seconds, &utc) == nullptr) {
            KLOG_DBG("Failed to convert time_t to UTC");
            return boost::none;
        }
        return IsoForm(utc, true);
    } catch (const std::exception& e) {
        KLOG_ERR((boost::format("Failed to convert date string to ISO 8601 format. Error: %1%") % e.what()).str());
        return boost::none;
    }
}

boost::optional<std::string> DateTimeConverter::GetCurrentTimeISO8601() const {
    return EpochToISO8601(GetCurrentTimeEpoch());
}

long long DateTimeConverter::GetCurrentTimeEpoch() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Platform::Clock().Now().time_since_epoch()).count();
}

boost::optional<std::string> DateTimeConverter::GetCurrentTimezoneOffset() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(Platform::Clock().Now());
    std::tm local{};
    std::tm utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    utc.tm_isdst = 0;
    const long long difference =
        static_cast<long long>(std::mktime(&local)) - static_cast<long long>(std::mktime(&utc));
    const long long hours = difference / 3600;
    const long long minutes = (difference % 3600) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld", difference < 0 ? "-" : "+", std::llabs(hours),
                  std::llabs(minutes));
    return std::string(text);
}

boost::optional<std::string> DateTimeConverter::GetEffectiveTimezoneOffset() const {
    switch (_mode) {
        case Local:
            return GetCurrentTimezoneOffset();
        case Utc:
            return std::string("+00:00");
        case Custom:
            return _customOffset.empty() ? GetCurrentTimezoneOffset() : boost::optional<std::string>(_customOffset);
    }
    return GetCurrentTimezoneOffset();
}

boost::optional<std::tm> DateTimeConverter::GetTimeStructure(std::time_t seconds, bool utc) const {
    std::tm time{};
    if ((utc ? gmtime_r(&seconds, &time) : localtime_r(&seconds, &time)) == nullptr) {
        KLOG_DBG("Failed to retrieve time structure");
        return boost::none;
    }
    return time;
}

bool DateTimeConverter::IsNumericString(std::string const& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

boost::optional<long long> DateTimeConverter::ParseEpochString(std::string const& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 10);
        if (used != text.size()) {
            KLOG_DBG("Empty epoch string received");
            return boost::none;
        }
        return value;
    } catch (const std::exception& e) {
        KLOG_ERR((boost::format("Exception while parsing epoch string: %1%") % e.what()).str());
        return boost::none;
    }
}

boost::optional<std::tm> DateTimeConverter::ParseDateString(std::string const& text) {
    try {
        std::tm date{};
        std::istringstream in(text);
        in >> std::get_time(&date, "%m/%d/%Y");
        if (in.fail()) {
            KLOG_DBG("Failed to parse date string: invalid format or data");
            return boost::none;
        }
        date.tm_isdst = 0;
        return date;
    } catch (const std::exception& e) {
        KLOG_ERR((boost::format("Exception while parsing date string: %1%") % e.what()).str());
        return boost::none;
    }
}

}  // namespace Korvel::Common
