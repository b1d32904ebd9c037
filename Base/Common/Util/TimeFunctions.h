#pragma once

#include <chrono>
#include <ctime>
#include <string>

/// "%Y-%m-%dT%T" in UTC; a negative time gives the text of time 0 and a WRN line.
std::string DateToISOCombinedUTC(std::time_t time);
/// "%Y-%m-%d" in UTC; empty (and a WRN line) for a negative time.
std::string DateToISODateUTC(std::time_t time);
/// "%T" in UTC; empty (and a WRN line) for a negative time.
std::string DateToISOHourUTC(std::time_t time);

/// The local offset from UTC at `time` in seconds, positive east of Greenwich.
std::time_t GetTimeZone(std::time_t time);
/// Seconds to milliseconds.
long long SecondsToMilli(int& seconds);
/// The start of the local hour that holds `time`.
std::time_t ResetHourTimeT(std::time_t time);

/// The calendar fields that `pattern` (std::get_time directives) reads from `text`; unread fields are 0.
std::tm StringToTM(const std::string& text, const std::string& pattern);
/// The text read with `pattern` as local standard time.
std::chrono::system_clock::time_point StringToTimePoint(const std::string& text, const std::string& pattern);
/// The text read with `pattern` as UTC.
std::chrono::system_clock::time_point UTCStringToTimePoint(const std::string& text, const std::string& pattern);
