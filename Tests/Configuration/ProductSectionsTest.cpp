// The product sections of the configuration profile and their shared schedule and survey records.
#include "Base/Common/Entities/Configuration/DelvarConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/HelvioConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/MeterixConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/PatchroConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/ScheduleInfo.h"
#include "Base/Common/Entities/Configuration/SurveyInfo.h"
#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/VoltaroConfigurationInfo.h"
#include "Tests/Support/TestData.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace {

using boost::property_tree::ptree;
using namespace Korvel::Common;
using Korvel::Testing::ParseJson;

template <typename T>
T ReadSection(const std::string& text) {
    T section;
    section = ParseJson(text);
    return section;
}

template <typename T>
std::string Print(const T& record) {
    std::ostringstream out;
    out << record;
    return out.str();
}

TEST(ProductSections, HelvioProxyPortDefaultsOnlyWithAProxyAddress) {
    const auto addressOnly = ReadSection<HelvioConfigurationInfo>(R"({"proxyIPAddress":"10.0.0.1"})");
    EXPECT_EQ(addressOnly.proxyPort, 3128);
    EXPECT_EQ(Print(addressOnly), R"({"showIcon":"false","proxyIPAddress":"10.0.0.1","proxyPort":"3128"})");
    EXPECT_EQ(ReadSection<HelvioConfigurationInfo>(R"({"proxyIPAddress":"a","proxyPort":8080})").proxyPort, 8080);
    EXPECT_FALSE(ReadSection<HelvioConfigurationInfo>(R"({})").proxyPort.has_value());
    // An unconvertible port is no port, so the default takes its place.
    EXPECT_EQ(ReadSection<HelvioConfigurationInfo>(R"({"proxyIPAddress":"a","proxyPort":"x"})").proxyPort, 3128);
    const HelvioConfigurationInfo constructed(ParseJson(R"({"showIcon":true,"portKontrel":"5050"})"));
    EXPECT_TRUE(constructed.showIcon);
    EXPECT_EQ(constructed.portKontrel, 5050);
    EXPECT_THROW(ReadSection<HelvioConfigurationInfo>(R"({"showIcon":"maybe"})"), boost::property_tree::ptree_bad_data);
}

TEST(ProductSections, SchedulePrintsStringsAndReadsBadPeriodsAsZero) {
    const auto schedule = ReadSection<ScheduleInfo>(R"({"period":3600,"startTime":1700000000})");
    EXPECT_EQ(schedule.period, std::chrono::hours(1));
    EXPECT_EQ(schedule.startTime.time_since_epoch(), std::chrono::seconds(1700000000));
    EXPECT_EQ(Print(schedule), R"({"period":"3600","startTime":"1700000000"})");
    const auto bad = ReadSection<ScheduleInfo>(R"({"period":"soon","startTime":"-3"})");
    EXPECT_EQ(bad.period.count(), 0);
    EXPECT_EQ(bad.startTime.time_since_epoch().count(), 0);
    EXPECT_EQ(ReadSection<ScheduleInfo>(R"({"period":2147483648})").period.count(), 0);
}

TEST(ProductSections, MeterixAlwaysHoldsUsageSettings) {
    const auto meterix = ReadSection<MeterixConfigurationInfo>(R"({})");
    EXPECT_FALSE(meterix.inventory.has_value());
    ASSERT_TRUE(meterix.softwareUsageConfig.has_value());
    EXPECT_EQ(*meterix.softwareUsageConfig, SoftwareUsageInfo());
    EXPECT_NE(Print(meterix).find(R"({"softwareUsageConfig":{)"), std::string::npos);
    EXPECT_TRUE(
        ReadSection<MeterixConfigurationInfo>(R"({"softwareUsageConfig":null})").softwareUsageConfig.has_value());
}

TEST(ProductSections, PatchroRoundTripsDespiteItsWritingOrder) {
    const auto patchro = ReadSection<PatchroConfigurationInfo>(
        R"({"patchroInventoryLogon":1,"inventory":{"period":1},"synchronization":{"period":2}})");
    const auto printed = Print(patchro);
    EXPECT_LT(printed.find("synchronization"), printed.find("inventory\""));
    EXPECT_EQ(ReadSection<PatchroConfigurationInfo>(printed), patchro);
    EXPECT_TRUE(patchro.patchroInventoryLogon);
}

TEST(ProductSections, SurveyReadsTrueFlagsAndPrintsAllThree) {
    const auto survey = ReadSection<SurveyInfo>(R"({"desktop":true})");
    EXPECT_TRUE(survey.desktop);
    EXPECT_FALSE(survey.server || survey.laptop);
    EXPECT_EQ(Print(survey), R"({"desktop":"true","server":"false","laptop":"false"})");
    EXPECT_THROW(ReadSection<SurveyInfo>(R"({"server":"x"})"), boost::property_tree::ptree_bad_data);
}

TEST(ProductSections, TabuloListsPrintEmptyAndReadBackEmpty) {
    const auto tabulo = ReadSection<TabuloConfigurationInfo>(R"({"excludedPaths":["/a","/b"]})");
    const auto printed = Print(tabulo);
    EXPECT_EQ(printed, R"({"tabuloInventoryLogon":"false","excludedFiles":"","excludedPaths":["\/a","\/b"],)"
                       R"("executablesToScan":"","extensionToScan":""})");
    const auto again = ReadSection<TabuloConfigurationInfo>(printed);
    EXPECT_EQ(again, tabulo);
    EXPECT_TRUE(again.excludedFiles.empty());
    EXPECT_EQ(again.excludedPaths, (std::vector<std::string>{"/a", "/b"}));
}

TEST(ProductSections, EmptySectionsPrintAsEmptyStringsInsideTheDocument) {
    // At the top level the writer always prints an object.
    EXPECT_EQ(Print(DelvarConfigurationInfo()), "{}");
    ptree document;
    document.add_child("delvar", static_cast<ptree>(DelvarConfigurationInfo()));
    document.add_child("voltaro", static_cast<ptree>(VoltaroConfigurationInfo()));
    std::ostringstream out;
    boost::property_tree::write_json(out, document, false);
    EXPECT_EQ(out.str(), "{\"delvar\":\"\",\"voltaro\":\"\"}\n");
    const auto delvar = ReadSection<DelvarConfigurationInfo>(R"({"synchronization":{"period":60}})");
    EXPECT_EQ(Print(delvar), R"({"synchronization":{"period":"60","startTime":"0"}})");
}

TEST(ProductSections, PrintingTwiceGivesTheSameText) {
    const std::string text =
        R"({"tabuloInventoryLogon":true,"extensionToScan":["exe"],"filrexInventory":{"period":5}})";
    const auto first = ReadSection<TabuloConfigurationInfo>(text);
    const auto second = ReadSection<TabuloConfigurationInfo>(text);
    EXPECT_EQ(Print(first), Print(second));
    EXPECT_EQ(Print(first), Print(first));
    const auto helvio =
        ReadSection<HelvioConfigurationInfo>(R"({"proxyIPAddress":"h","proxyUser":"u","proxyPassword":"p"})");
    EXPECT_EQ(Print(helvio), Print(HelvioConfigurationInfo(ParseJson(Print(helvio)))));
}

}  // namespace
