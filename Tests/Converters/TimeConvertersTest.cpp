#include "Base/Common/Entities/Configuration/InventoryTiming.h"
#include "Base/Common/Util/DateTimeConverter.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TimeFunctions.h"

#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/optional/optional_io.hpp>

#include <cstdlib>
#include <ctime>

using Korvel::Common::DateTimeConverter;
using Korvel::Common::Logger;
using Korvel::Testing::FindLogLines;
using namespace std::chrono;

namespace {

/// Sets TZ for one test and puts the suite's value back.
class ZoneTest : public ::testing::Test {
protected:
    void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    void SetUp() override {
        Logger::GetInstance()->SetLogFileName();
        Logger::GetInstance()->SetLogLevel("5");
    }
    void TearDown() override { UseZone("UTC0"); }
    std::vector<Korvel::Testing::LogLine> Lines(const std::string& needle) {
        return FindLogLines(root.LogFile(), needle);
    }

    Korvel::Testing::TestRoot root;
};

TEST_F(ZoneTest, IsoTextsInUtc) {
    EXPECT_EQ(DateToISOCombinedUTC(1700000000), "2023-11-14T22:13:20");
    EXPECT_EQ(DateToISOCombinedUTC(0), "1970-01-01T00:00:00");
    EXPECT_EQ(DateToISOCombinedUTC(-1), "1970-01-01T00:00:00");
    const auto warning = Lines("Wrong date for conversion to combined ISO-UTC : -1");
    ASSERT_EQ(warning.size(), 1u);
    EXPECT_EQ(warning[0].level, "WRN");
    EXPECT_EQ(DateToISODateUTC(1700000000), "2023-11-14");
    EXPECT_EQ(DateToISOHourUTC(1700000000), "22:13:20");
    EXPECT_EQ(DateToISODateUTC(-5), "");
    EXPECT_EQ(DateToISOHourUTC(-5), "");
    int seconds = 90;
    EXPECT_EQ(SecondsToMilli(seconds), 90000);
}

TEST_F(ZoneTest, OffsetsAndHours) {
    UseZone("EST+5");
    EXPECT_EQ(GetTimeZone(1700000000), -5 * 3600);
    EXPECT_EQ(ResetHourTimeT(1700000000), 1700000000 - (1700000000 % 3600));
    UseZone("IST-5:30");
    EXPECT_EQ(GetTimeZone(1700000000), 19800);
    // 22:13:20 UTC is 03:43:20 local; the local hour starts at 03:00 local = 21:30 UTC.
    EXPECT_EQ(DateToISOCombinedUTC(ResetHourTimeT(1700000000)), "2023-11-14T21:30:00");
}

TEST_F(ZoneTest, ParsingWithPatterns) {
    EXPECT_EQ(UTCStringToTimePoint("20240102030405", "%Y%m%d%H%M%S"), sys_days{2024y / 1 / 2} + 3h + 4min + 5s);
    EXPECT_EQ(UTCStringToTimePoint("2024-01-02T03:04:05Z", "%Y-%m-%dT%H:%M:%SZ"),
              sys_days{2024y / 1 / 2} + 3h + 4min + 5s);
    UseZone("EST+5");
    EXPECT_EQ(StringToTimePoint("02 Jan 2024 03:04:05", "%d %b %Y %H:%M:%S"), sys_days{2024y / 1 / 2} + 8h + 4min + 5s);
    const std::tm partial = StringToTM("2024-xx", "%Y-%m-%d");
    EXPECT_EQ(partial.tm_year, 124);
    EXPECT_EQ(partial.tm_mon, 0);
    EXPECT_EQ(partial.tm_mday, 0);
}

TEST_F(ZoneTest, NextInventoryRun) {
    const auto start = system_clock::from_time_t(1700000000);
    root.clock->Set(start + 5000s);
    const std::time_t s = 1700000000;
    Korvel::Common::ScheduleInfo schedule;
    schedule.startTime = sys_seconds{seconds{s}};
    schedule.period = 3600s;
    EXPECT_EQ(GetInventoryNextExecution(s + 3700, schedule), start + 7200s);
    EXPECT_EQ(GetInventoryNextExecution(s + 3500, schedule), start + 3600s);
    // Now before the start: the earliest boundary at or after now.
    root.clock->Set(start - 5000s);
    EXPECT_EQ(GetInventoryNextExecution(0, schedule), start - 3600s);
    // No schedule or no usable period: no adjustment instead of a division by zero.
    EXPECT_EQ(GetInventoryNextExecution(s, std::nullopt), system_clock::time_point{});
    schedule.period = 0s;
    EXPECT_EQ(GetInventoryNextExecution(s, schedule), system_clock::time_point{});
    schedule.period = -5s;
    EXPECT_EQ(GetInventoryNextExecution(s, schedule), system_clock::time_point{});
}

TEST_F(ZoneTest, DateTimeConverterUnderEst) {
    UseZone("EST+5");
    DateTimeConverter utc(DateTimeConverter::Utc, "");
    DateTimeConverter local(DateTimeConverter::Local, "");
    EXPECT_EQ(utc.DateStringToISO8601("05/06/2024"), std::string("2024-05-06T05:00:00.0000000+00:00"));
    EXPECT_EQ(local.DateStringToISO8601("0"), std::string("1970-01-01T00:00:00.0000000+00:00"));
    EXPECT_EQ(utc.EpochToISO8601(1500), std::string("1970-01-01T00:00:01.0000000+00:00"));
    EXPECT_EQ(local.EpochToISO8601(1500), std::string("1969-12-31T19:00:01.0000000-05:00"));
    EXPECT_EQ(utc.EpochToFormattedString(1500), std::string("01/01/1970 00:00:01.500"));
    EXPECT_TRUE(utc.EpochToFormattedString(5)->ends_with(".005"));
    EXPECT_EQ(utc.GetCurrentTimezoneOffset(), std::string("-05:00"));
    EXPECT_EQ(utc.GetEffectiveTimezoneOffset(), std::string("+00:00"));
    EXPECT_EQ(local.GetEffectiveTimezoneOffset(), std::string("-05:00"));
    EXPECT_EQ(DateTimeConverter(DateTimeConverter::Custom, "+05:30").GetEffectiveTimezoneOffset(),
              std::string("+05:30"));
    EXPECT_EQ(DateTimeConverter(DateTimeConverter::Custom, "").GetEffectiveTimezoneOffset(), std::string("-05:00"));
    UseZone("NST+3:30");
    EXPECT_EQ(utc.GetCurrentTimezoneOffset(), std::string("-03:30"));
}

TEST_F(ZoneTest, DateTimeConverterCurrentTime) {
    DateTimeConverter utc(DateTimeConverter::Utc, "");
    root.clock->Set(system_clock::time_point{milliseconds(1715000000123)});
    EXPECT_EQ(utc.GetCurrentTimeEpoch(), 1715000000123);
    EXPECT_EQ(utc.GetCurrentTimeISO8601(), std::string("2024-05-06T12:53:20.0000000+00:00"));
}

TEST_F(ZoneTest, DateTimeConverterBadInput) {
    DateTimeConverter utc(DateTimeConverter::Utc, "");
    EXPECT_FALSE(utc.DateStringToISO8601(""));
    EXPECT_EQ(Lines("Received empty input string").size(), 1u);
    EXPECT_FALSE(utc.DateStringToISO8601("12ab"));
    EXPECT_EQ(Lines("Failed to parse structured date string").size(), 1u);
    EXPECT_EQ(Lines("Failed to parse date string: invalid format or data").size(), 1u);
    EXPECT_FALSE(utc.DateStringToISO8601(std::string(20, '9')));
    const auto exception = Lines("Exception while parsing epoch string: ");
    ASSERT_EQ(exception.size(), 1u);
    EXPECT_EQ(exception[0].level, "ERR");
    EXPECT_EQ(Lines("Failed to parse numeric epoch time from date string").size(), 1u);
    // "12 " is not all digits, so it goes to the date parser; the epoch parser alone refuses it.
    EXPECT_FALSE(utc.DateStringToISO8601("12 "));
    EXPECT_EQ(Lines("Failed to parse structured date string").size(), 2u);
}

}  // namespace
