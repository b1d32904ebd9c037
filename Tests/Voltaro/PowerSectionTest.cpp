#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "Modules/VOLTARO/Inventory/PowerSection.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <wx/debug.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <random>
#include <sstream>

namespace {

using namespace Korvel::Voltaro;
using std::chrono::seconds;

using PlanMap = std::map<int, std::map<int, int>>;

/// Monday 2024-01-01 00:00 UTC.
constexpr std::int64_t MONDAY = 1704067200;
constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t MINUTE = 60;
constexpr const char* CET = "CET-1CEST,M3.5.0,M10.5.0/3";

StatusInfo Row(int status, std::int64_t date) {
    StatusInfo row;
    row.status = status;
    row.date = date;
    return row;
}

PlanMap EveryHour(int weekday, int plan) {
    PlanMap map;
    for (int hour = 0; hour < 24; ++hour) map[weekday][hour] = plan;
    return map;
}

/// (start, on, off, sleep, plan) of each hour of a day.
struct Hour {
    std::int64_t start;
    float on, off, sleep;
    std::int64_t plan;
    bool operator==(const Hour&) const = default;
};

std::vector<Hour> Hours(const DailyHistoryInfo& day) {
    std::vector<Hour> hours;
    for (const auto& hour : day.hours) hours.push_back({hour.date, hour.on, hour.off, hour.sleep, hour.planId});
    return hours;
}

void PrintTo(const Hour& hour, std::ostream* out) {
    *out << "{" << hour.start << " on " << hour.on << " off " << hour.off << " sleep " << hour.sleep << " plan "
         << hour.plan << "}";
}

class PowerSectionTest : public Korvel::Testing::VoltaroShellFixture {
protected:
    PowerSectionTest() {
        const char* previous = std::getenv("TZ");
        _hadZone = previous != nullptr;
        if (_hadZone) _zone = previous;
        Zone("UTC0");
    }
    ~PowerSectionTest() override {
        if (_hadZone)
            setenv("TZ", _zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void Zone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    void Now(std::int64_t seconds) {
        root.clock->Set(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
    }
    std::vector<DailyHistoryInfo> Energy(PlanMap plan, long lastRequest, std::vector<StatusInfo> track) {
        return PowerSection(std::move(plan)).GetEnergyInfo(lastRequest, track);
    }

private:
    bool _hadZone = false;
    std::string _zone;
};

TEST_F(PowerSectionTest, AnEmptyTrackGivesNoDay) {
    Now(MONDAY + 5 * HOUR);
    EXPECT_TRUE(Energy(EveryHour(1, 7), MONDAY, {}).empty());
    EXPECT_EQ(Levels("There are not data for power track"), (std::vector<std::string>{"ERR"}));
}

TEST_F(PowerSectionTest, AChangeSplitsItsHourAndTheLastRowLastsToNow) {
    Now(MONDAY + 12 * HOUR + 30 * MINUTE);
    PlanMap plan{{1, {{10, 5}, {11, 6}, {12, 7}}}};
    // Out of order on purpose: the track is sorted first.
    const auto days = Energy(plan, MONDAY + 10 * HOUR + 20 * MINUTE,
                             {Row(3, MONDAY + 10 * HOUR + 45 * MINUTE), Row(2, MONDAY + 10 * HOUR)});
    ASSERT_EQ(days.size(), 1u);
    // The first day starts at the request's hour but is valued at midnight.
    EXPECT_EQ(days[0].date, MONDAY);
    EXPECT_EQ(Hours(days[0]), (std::vector<Hour>{{MONDAY + 10 * HOUR, 45, 15, 0, 5},
                                                 {MONDAY + 11 * HOUR, 0, 60, 0, 6},
                                                 {MONDAY + 12 * HOUR, 0, 30, 0, 7}}));
}

TEST_F(PowerSectionTest, WithoutALastRequestTheDaysStartAtTheTrack) {
    // -1 is the store's "no request on record"; no date of the date library may be made from it.
    static int assertions = 0;
    assertions = 0;
    struct CountedAssertions {
        wxAssertHandler_t previous = wxSetAssertHandler(
            [](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++assertions; });
        ~CountedAssertions() { wxSetAssertHandler(previous); }
    };
    {
        const CountedAssertions counting;
        Now(MONDAY + 12 * HOUR + 30 * MINUTE);
        for (const long lastRequest : {-1L, -1000L * 86400}) {
            const auto days =
                Energy(EveryHour(1, 7), lastRequest, {Row(3, MONDAY + 12 * HOUR), Row(2, MONDAY + 11 * HOUR)});
            ASSERT_EQ(days.size(), 1u) << lastRequest;
            EXPECT_EQ(days[0].date, MONDAY);
            EXPECT_EQ(Hours(days[0]),
                      (std::vector<Hour>{{MONDAY + 11 * HOUR, 60, 0, 0, 7}, {MONDAY + 12 * HOUR, 0, 30, 0, 7}}))
                << lastRequest;
        }
    }
    EXPECT_EQ(assertions, 0);
}

TEST_F(PowerSectionTest, AnUnplannedHourHasNoRecordButItsDayStays) {
    Now(MONDAY + 26 * HOUR);
    const auto days = Energy({{1, {{23, 9}}}}, MONDAY + 10 * HOUR, {Row(2, MONDAY + 10 * HOUR)});
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(Hours(days[0]), (std::vector<Hour>{{MONDAY + 23 * HOUR, 60, 0, 0, 9}}));
    EXPECT_EQ(days[1].date, MONDAY + 24 * HOUR);
    EXPECT_TRUE(days[1].hours.empty());
}

TEST_F(PowerSectionTest, UnknownCodesCountAsOn) {
    Now(MONDAY + 11 * HOUR);
    const auto days = Energy({{1, {{10, 1}}}}, MONDAY + 10 * HOUR,
                             {Row(1, MONDAY + 10 * HOUR), Row(4, MONDAY + 10 * HOUR + 20 * MINUTE),
                              Row(9, MONDAY + 10 * HOUR + 40 * MINUTE)});
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(Hours(days[0]), (std::vector<Hour>{{MONDAY + 10 * HOUR, 40, 0, 20, 1}}));
}

TEST_F(PowerSectionTest, ADayOfTheClockChangeHasItsLocalHours) {
    Zone(CET);
    // Sunday 2024-03-31: local midnight is 23:00 UTC the day before; the day has 23 hours.
    const std::int64_t spring = 1711839600;
    Now(spring + 23 * HOUR);
    auto days = Energy(EveryHour(0, 3), spring, {Row(2, spring)});
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days[0].date, spring);
    ASSERT_EQ(days[0].hours.size(), 23u);
    for (const auto& hour : days[0].hours) EXPECT_EQ(hour.on, 60);

    // Sunday 2024-10-27: 25 hours, the local hour 2 twice; the current hour only up to now.
    const std::int64_t autumn = 1729980000;
    Now(autumn + 25 * HOUR - 30 * MINUTE);
    PlanMap byHour;
    for (int hour = 0; hour < 24; ++hour) byHour[0][hour] = hour;
    days = Energy(byHour, autumn, {Row(3, autumn)});
    ASSERT_EQ(days.size(), 1u);
    ASSERT_EQ(days[0].hours.size(), 25u);
    EXPECT_EQ(days[0].hours[2].planId, 2);
    EXPECT_EQ(days[0].hours[3].planId, 2);
    EXPECT_EQ(days[0].hours[3].date - days[0].hours[2].date, HOUR);
    EXPECT_EQ(days[0].hours[24].off, 30);
    EXPECT_EQ(days[0].hours[23].off, 60);
}

/// A 30-day track with a change a minute, and the plan of power_sweep.py's generator.
struct Generated {
    long lastRequest;
    std::int64_t now;
    PlanMap plan;
    std::vector<StatusInfo> track;
};

Generated Generate(std::int64_t start, int days) {
    Generated generated{static_cast<long>(start + 20 * MINUTE), start + days * 86400 + 17 * MINUTE, {}, {}};
    for (int day = 0; day < 7; ++day)
        for (int hour = 0; hour < 24; ++hour)
            if ((day + hour) % 5 != 0) generated.plan[day][hour] = 100 + day * 24 + hour;
    std::mt19937 random(7);
    for (int minute = 0; minute < days * 1440; ++minute)
        generated.track.push_back(Row(1 + static_cast<int>(random() % 4), start + minute * MINUTE));
    return generated;
}

std::string Document(const Generated& generated) {
    std::ostringstream out;
    out << R"({"lastRequest":)" << generated.lastRequest << R"(,"now":)" << generated.now << R"(,"plan":{)";
    const char* daySeparator = "";
    for (const auto& [day, hours] : generated.plan) {
        out << daySeparator << '"' << day << R"(":{)";
        const char* hourSeparator = "";
        for (const auto& [hour, plan] : hours) {
            out << hourSeparator << '"' << hour << "\":" << plan;
            hourSeparator = ",";
        }
        out << '}';
        daySeparator = ",";
    }
    out << R"(},"track":[)";
    for (std::size_t i = 0; i < generated.track.size(); ++i)
        out << (i ? "," : "") << '[' << generated.track[i].status << ',' << generated.track[i].date << ']';
    out << "]}";
    return out.str();
}

struct ZoneCase {
    std::string name;
    std::string zone;
    std::int64_t start;
};

class PowerSectionSweepTest : public PowerSectionTest, public testing::WithParamInterface<ZoneCase> {};

TEST_P(PowerSectionSweepTest, ThirtyDaysGiveTheMinutesOfASweepLine) {
    Zone(GetParam().zone.c_str());
    Korvel::Testing::LogAtLevel(4);
    const Generated generated = Generate(GetParam().start, 30);
    Now(generated.now);
    auto track = generated.track;
    const auto days = PowerSection(generated.plan).GetEnergyInfo(generated.lastRequest, track);

    const auto input = root.Root() / "sweep.json";
    Korvel::Testing::WriteFile(input, Document(generated));
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto result = runner.Run({"python3", {VOLTARO_SWEEP_SCRIPT, input.string()}}, seconds(90));
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream text("{\"days\":" + result.output + "}");
    boost::property_tree::ptree reference;
    boost::property_tree::read_json(text, reference);

    const auto& referenceDays = reference.get_child("days");
    ASSERT_EQ(days.size(), referenceDays.size());
    std::size_t index = 0;
    std::size_t hoursCompared = 0;
    for (const auto& [unused, referenceDay] : referenceDays) {
        const auto& day = days[index++];
        EXPECT_EQ(day.date, referenceDay.get<std::int64_t>("date"));
        std::vector<Hour> expected;
        for (const auto& [none, hour] : referenceDay.get_child("hours")) {
            std::vector<double> values;
            for (const auto& [nothing, value] : hour) values.push_back(value.get_value<double>());
            expected.push_back({static_cast<std::int64_t>(values[0]), static_cast<float>(values[1]),
                                static_cast<float>(values[2]), static_cast<float>(values[3]),
                                static_cast<std::int64_t>(values[4])});
        }
        EXPECT_EQ(Hours(day), expected) << "day " << day.date;
        hoursCompared += expected.size();
    }
    EXPECT_GT(hoursCompared, 500u);
}

INSTANTIATE_TEST_SUITE_P(Zones, PowerSectionSweepTest,
                         testing::Values(ZoneCase{"Utc", "UTC0", MONDAY},
                                         ZoneCase{"CentralEuropeOverTheSpringChange", CET, 1710457200},
                                         ZoneCase{"CentralEuropeOverTheAutumnChange", CET, 1728770400}),
                         [](const testing::TestParamInfo<ZoneCase>& info) { return info.param.name; });

}  // namespace
