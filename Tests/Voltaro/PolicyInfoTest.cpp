#include "Base/Common/Util/PtreeFunctions.h"
#include "Modules/VOLTARO/Entities/PolicyInfo.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <sstream>

namespace {

using Korvel::Testing::ReadFixture;
using Korvel::Voltaro::ActionInfo;
using Korvel::Voltaro::PolicyInfo;
using Korvel::Voltaro::ScheduleInfo;

ScheduleInfo Entry(std::uint8_t day, std::uint8_t hour, std::int32_t plan) {
    ScheduleInfo entry;
    entry.weekday = day;
    entry.hour = hour;
    entry.planId = plan;
    return entry;
}

PolicyInfo Read(const std::string& fixture) {
    std::istringstream stream(ReadFixture("voltaro/policy/" + fixture));
    return PolicyInfo(stream);
}

using Korvel::Testing::VoltaroShellTest;

struct PolicyCase {
    std::string fixture;
    std::int32_t id;
    std::int32_t version;
    std::size_t plans;
    bool forbiddenPrograms;
    bool restrictions;
    std::vector<std::string> logged;     ///< messages that must be there
    std::vector<std::string> notLogged;  ///< messages that must not
};

class PolicyFileTest : public Korvel::Testing::VoltaroShellFixture, public testing::WithParamInterface<PolicyCase> {};

TEST_P(PolicyFileTest, ReadsWhatItCanAndLogsTheRest) {
    const auto& c = GetParam();
    const PolicyInfo policy = Read(c.fixture);
    EXPECT_EQ(policy.id, c.id);
    EXPECT_EQ(policy.version, c.version);
    EXPECT_EQ(policy.energyPlans.size(), c.plans);
    EXPECT_EQ(policy.forbiddenPrograms != nullptr, c.forbiddenPrograms);
    EXPECT_EQ(policy.restrictions != nullptr, c.restrictions);
    for (const auto& text : c.logged) EXPECT_FALSE(Messages(text).empty()) << text;
    for (const auto& text : c.notLogged) EXPECT_TRUE(Messages(text).empty()) << text;
}

const std::string kNoEnergy = "There are no energy policies for this machine";
const std::string kNoSoftware = "There are no Software policies for this machine";
const std::string kNoRestrictions = "There are no device Restrictions  policies for this machine";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PolicyFileTest,
    testing::Values(PolicyCase{"full.json",
                               7,
                               3,
                               2,
                               true,
                               true,
                               {"Invalid policy file structure"},
                               {kNoEnergy, kNoSoftware, kNoRestrictions, "Cannot", "invalid structure!"}},
                    PolicyCase{"no-settings.json",
                               5,
                               2,
                               0,
                               false,
                               false,
                               {kNoEnergy, kNoSoftware, kNoRestrictions, "<< received empty energy plans..."},
                               {"Cannot", "Invalid"}},
                    PolicyCase{
                        "empty-sections.json", 6, 1, 0, false, false, {kNoEnergy, kNoSoftware, kNoRestrictions}, {}},
                    // An id too wide for its field counts as unreadable, as does a version that is not a number.
                    PolicyCase{"no-application.json",
                               1,
                               1,
                               0,
                               true,
                               false,
                               {"The forbiddenPrograms section contains an invalid structure, finishing...", kNoEnergy,
                                kNoRestrictions},
                               {kNoSoftware}},
                    PolicyCase{"not-json.json",
                               0,
                               0,
                               0,
                               false,
                               false,
                               {"Cannot read the policy file "},
                               {kNoEnergy, kNoSoftware, kNoRestrictions}},
                    PolicyCase{"broken-plan.json",
                               8,
                               1,
                               3,
                               false,
                               false,
                               {"The policies file contains an invalid structure! finishing..."},
                               {}}),
    [](const testing::TestParamInfo<PolicyCase>& info) {
        std::string name = info.param.fixture.substr(0, info.param.fixture.find('.'));
        std::erase(name, '-');
        return name;
    });

TEST_F(VoltaroShellTest, AFullPolicyNumbersItsActionsAndHangsEveryEntryOnItsPlan) {
    const PolicyInfo policy = Read("full.json");
    EXPECT_EQ(policy.name, "Office hours");
    EXPECT_EQ(policy.platform, "MAC");
    EXPECT_EQ(policy.creationDate, 1700000000000u);
    EXPECT_EQ(policy.updateDate, 1700000600000u);
    ASSERT_EQ(policy.energyPlans.size(), 2u);
    const auto& day = policy.energyPlans[0];
    EXPECT_EQ(day.id, 11u);
    EXPECT_EQ(day.description, "Working day");
    EXPECT_EQ(day.policyId, 7);
    ASSERT_EQ(day.actions.size(), 3u);
    struct Expected {
        std::int32_t type, behavior;
        std::uint16_t wait;
        std::string message;
    };
    const std::vector<Expected> expected = {{1, 0, 10, "Screen off"}, {5, 1, 0, "Bye"}, {7, -1, 65535, ""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(day.actions[i].id, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(day.actions[i].planId, 11);
        EXPECT_EQ(day.actions[i].actionType, expected[i].type) << i;
        EXPECT_EQ(day.actions[i].behavior, expected[i].behavior) << i;
        EXPECT_EQ(day.actions[i].waitTime, expected[i].wait) << i;
        EXPECT_EQ(day.actions[i].message, expected[i].message) << i;
    }
    // " Monday " is Monday, an unknown day Sunday; "hour" is a number; every entry takes the plan's id.
    EXPECT_EQ(day.schedule, (std::vector<ScheduleInfo>{Entry(1, 15, 11), Entry(0, 8, 11), Entry(6, 0, 11)}));
    const auto& night = policy.energyPlans[1];
    ASSERT_EQ(night.actions.size(), 1u);
    // Without "waitTime": the type and behaviour read before it stay.
    EXPECT_EQ(night.actions[0].actionType, 8);
    EXPECT_EQ(night.actions[0].behavior, 1);
    EXPECT_EQ(night.actions[0].message, "");
    // An hour wider than its field reads as 0.
    EXPECT_EQ(night.schedule, (std::vector<ScheduleInfo>{Entry(0, 0, 12)}));

    ASSERT_NE(policy.forbiddenPrograms, nullptr);
    EXPECT_EQ(policy.forbiddenPrograms->message, "Not allowed");
    ASSERT_EQ(policy.forbiddenPrograms->applications.size(), 3u);
    EXPECT_EQ(policy.forbiddenPrograms->applications[0].exeFileName, "notepad*");
    EXPECT_EQ(policy.forbiddenPrograms->applications[0].path, "C:\\Windows");
    EXPECT_EQ(policy.forbiddenPrograms->applications[1].exeFileName, "");
    EXPECT_EQ(policy.forbiddenPrograms->applications[2].exeFileName, "game.exe");
    ASSERT_NE(policy.restrictions, nullptr);
    EXPECT_FALSE(policy.restrictions->allowUsb);
}

TEST_F(VoltaroShellTest, APolicyIsWrittenBackWithTextFormsAndUnderUsbStorage) {
    const PolicyInfo read = Read("full.json");
    const PolicyInfo policy = read;  // a copy carries its sections
    const auto tree = static_cast<boost::property_tree::ptree>(policy);
    EXPECT_EQ(tree.get<std::string>("settings.usbStorage.allow"), "false");
    EXPECT_FALSE(tree.get_child_optional("settings.restrictions"));
    EXPECT_EQ(Serialize(tree.get_child("settings.usbStorage")), R"({"allow":"false"})");
    const auto& actions = tree.get_child("settings.energy.energyPlan").front().second.get_child("energyAction");
    std::vector<std::string> behaviors, types;
    for (const auto& [key, action] : actions) {
        behaviors.push_back(action.get<std::string>("behavior"));
        types.push_back(action.get<std::string>("actionType"));
    }
    EXPECT_EQ(behaviors, (std::vector<std::string>{"ByInactivity", "ByExecution", "UnknownBehavior"}));
    EXPECT_EQ(types, (std::vector<std::string>{"TurnOffDisplay", "Shutdown", "Hibernate"}));
    std::ostringstream entry;
    entry << policy.energyPlans[0].schedule[0];
    EXPECT_EQ(entry.str(), R"({"day":"1","hour":"15","planId":"11"})");
    // The indented text form reads back as the same policy.
    std::stringstream text;
    text << policy;
    std::istringstream again(text.str());
    EXPECT_EQ(PolicyInfo(again).name, "Office hours");
}

TEST(VoltaroPolicyTexts, CodesAndTextsMapExactly) {
    EXPECT_EQ(ActionInfo::GetAction("Shutdown"), 5);
    EXPECT_EQ(ActionInfo::GetAction("shutdown"), 0);
    EXPECT_EQ(ActionInfo::GetAction("Hibernate"), 7);
    EXPECT_EQ(ActionInfo::GetActionString(42), "UnknownAction");
    EXPECT_EQ(ActionInfo::GetBehavior("ByExecution"), 1);
    EXPECT_EQ(ActionInfo::GetBehavior("Other"), -1);
    EXPECT_EQ(ActionInfo::GetBehaviorString(-1), "UnknownBehavior");
    EXPECT_EQ(ActionInfo::GetBehaviorString(2), "UnknownBehavior");
    EXPECT_EQ(ScheduleInfo::GetDay("  WEDNESDAY\t"), 3);
    EXPECT_EQ(ScheduleInfo::GetDay(""), 0);
}

}  // namespace
