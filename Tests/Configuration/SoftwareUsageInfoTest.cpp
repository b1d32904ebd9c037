// The metering settings and the programs they meter.
#include "Base/Common/Entities/Configuration/SoftwareUsageInfo.h"
#include "Tests/Support/TestData.h"

#include <gtest/gtest.h>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace {

using boost::property_tree::ptree;
using Korvel::Common::SoftwareIdentificationInfo;
using Korvel::Common::SoftwareUsageInfo;

SoftwareUsageInfo Read(const std::string& text) {
    SoftwareUsageInfo usage;
    usage = Korvel::Testing::ParseJson(text);
    return usage;
}

std::string Print(const SoftwareUsageInfo& usage) {
    std::ostringstream out;
    out << usage;
    return out.str();
}

TEST(SoftwareUsageInfo, DaysKeepTheDefaultOnlyWhenMissing) {
    EXPECT_EQ(Read(R"({})").days, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Read(R"({"days":[]})").days.empty());
    EXPECT_EQ(Read(R"({"days":[1,300,"x",5]})").days, (std::vector<std::uint8_t>{1, 5}));
}

TEST(SoftwareUsageInfo, NumbersAreReadAsEightBitDecimals) {
    const auto usage = Read(R"({"type":300,"startHour":23,"stopHour":"7","idleDetection":"1"})");
    EXPECT_EQ(static_cast<std::uint32_t>(usage.type), 0u);
    EXPECT_EQ(usage.startHour, 23);
    EXPECT_EQ(usage.stopHour, 7);
    EXPECT_TRUE(usage.idleDetection);
    EXPECT_NE(Print(usage).find(R"("startHour":"23")"), std::string::npos);
    EXPECT_EQ(static_cast<std::uint32_t>(Read(R"({"type":2})").type), 2u);
}

TEST(SoftwareUsageInfo, IdleTimeStaysUnlessGiven) {
    const auto usage = Read(R"({})");
    EXPECT_EQ(usage.idleTime, std::chrono::minutes(1440));
    EXPECT_NE(Print(usage).find(R"("idleTime":"1440")"), std::string::npos);
    EXPECT_EQ(Read(R"({"idleTime":30})").idleTime, std::chrono::minutes(30));
    EXPECT_EQ(Read(R"({"idleTime":"-30"})").idleTime, std::chrono::minutes(1440));
}

TEST(SoftwareUsageInfo, SoftwareListReplacesEveryField) {
    const auto usage =
        Read(R"({"softwareList":[{"product":"a","version":"1","exeFileName":"a.exe"},{"product":"b"}]})");
    ASSERT_EQ(usage.softwareList.size(), 2u);
    EXPECT_EQ(usage.softwareList[0], SoftwareIdentificationInfo("a", "1", "a.exe"));
    EXPECT_EQ(usage.softwareList[1], SoftwareIdentificationInfo("b", "", ""));
}

TEST(SoftwareUsageInfo, PrintsInKeyOrderAndReadsBack) {
    SoftwareUsageInfo usage;
    EXPECT_EQ(Print(usage), R"({"days":["0","1","2","3","4","5","6"],"startHour":"0","stopHour":"0","type":"0",)"
                            R"("idleDetection":"false","idleTime":"1440","softwareList":""})");
    EXPECT_TRUE(Read(Print(usage)).softwareList.empty());
    usage.softwareList.emplace_back("p", "2.0", "p.app");
    usage.idleTime.reset();
    const auto printed = Print(usage);
    EXPECT_EQ(printed.find("idleTime"), std::string::npos);
    EXPECT_NE(printed.find(R"("softwareList":[{"product":"p","version":"2.0","exeFileName":"p.app"}])"),
              std::string::npos);
    auto again = Read(printed);
    again.idleTime.reset();  // a missing idle time is left as it is: the default
    EXPECT_EQ(again, usage);
}

}  // namespace
