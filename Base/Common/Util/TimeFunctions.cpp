#include "Base/Common/Util/TimeFunctions.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <iomanip>
#include <sstream>

namespace {

std::string FormatUTC(std::time_t time, const char* pattern) {
    std::tm fields{};
    if (gmtime_r(&time, &fields) == nullptr) return {};
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &fields);
    return std::string(text, length);
}

}  // namespace

std::string DateToISOCombinedUTC(std::time_t time) {
    if (time < 0) {
        KLOG_WRN((boost::format("Wrong date for conversion to combined ISO-UTC : %1%") % time).str());
        time = 0;
    }
    return FormatUTC(time, "%Y-%m-%dT%T");
}

std::string DateToISODateUTC(std::time_t time) {
    if (time < 0) {
        KLOG_WRN((boost::format("Wrong date for conversion to date ISO-UTC : %1%") % time).str());
        return {};
    }
    return FormatUTC(time, "%Y-%m-%d");
}

std::string DateToISOHourUTC(std::time_t time) {
    if (time < 0) {
        KLOG_WRN((boost::format("Wrong date for conversion to hour ISO-UTC : %1%") % time).str());
        return {};
    }
    return FormatUTC(time, "%T");
}

std::time_t GetTimeZone(std::time_t time) {
    std::tm local{};
    std::tm utc{};
    localtime_r(&time, &local);
    gmtime_r(&time, &utc);
    local.tm_isdst = -1;
    utc.tm_isdst = -1;
    return std::mktime(&local) - std::mktime(&utc);
}

long long SecondsToMilli(int& seconds) { return static_cast<long long>(seconds) * 1000; }

std::time_t ResetHourTimeT(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    local.tm_min = 0;
    local.tm_sec = 0;
    return std::mktime(&local);
}

std::tm StringToTM(const std::string& text, const std::string& pattern) {
    std::tm fields{};
    std::istringstream in(text);
    in >> std::get_time(&fields, pattern.c_str());
    return fields;
}

std::chrono::system_clock::time_point StringToTimePoint(const std::string& text, const std::string& pattern) {
    std::tm fields = StringToTM(text, pattern);
    fields.tm_isdst = 0;
    return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

std::chrono::system_clock::time_point UTCStringToTimePoint(const std::string& text, const std::string& pattern) {
    std::tm fields = StringToTM(text, pattern);
    return std::chrono::system_clock::from_time_t(timegm(&fields));
}
