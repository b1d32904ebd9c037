#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

namespace {

using namespace Korvel::Common;
using ActionSystemTypes::VariantProperty;

class ActionValueTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogFileName(); }
    std::vector<std::string> Lines() const { return Korvel::Testing::ReadLogLines(root.LogFile()); }
    Korvel::Testing::TestRoot root;
};

TEST_F(ActionValueTest, TextFormsOfEveryKind) {
    const std::vector<std::pair<VariantProperty, std::string>> cases{
        {VariantProperty(true), "1"},
        {VariantProperty(false), "0"},
        {VariantProperty(std::uint32_t{4294967295u}), "4294967295"},
        {VariantProperty(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {VariantProperty(std::int32_t{-7}), "-7"},
        {VariantProperty(std::int64_t{-9223372036854775807ll - 1}), "-9223372036854775808"},
        {VariantProperty(1.5f), "1.500000"},
        {VariantProperty(1e-7), "0.000000"},
        {VariantProperty(1e30f), "1000000015047466219876688855040.000000"},
        {VariantProperty(wxString::FromUTF8("caf\xc3\xa9")), "caf\xc3\xa9"},
        {VariantProperty(AgentConfigurationInfo{}), "Invalid value or serialization not supported"},
        {VariantProperty(std::string("bytes")), "Invalid value or serialization not supported"},
        {VariantProperty(ActionTimePoint{}), "Invalid value or serialization not supported"},
    };
    for (std::size_t kind = 0; kind < cases.size(); ++kind)
        EXPECT_EQ(VariantPropertyToString(cases[kind].first), cases[kind].second) << "case " << kind;
}

TEST_F(ActionValueTest, KindNumbersFollowTheAlternatives) {
    EXPECT_EQ(VariantProperty().which(), 0);
    EXPECT_FALSE(boost::get<bool>(VariantProperty()));
    EXPECT_EQ(VariantProperty(std::uint32_t{1}).which(), ActionSystemTypes::UnsignedInt);
    EXPECT_EQ(VariantProperty(std::int64_t{1}).which(), ActionSystemTypes::Long);
    EXPECT_EQ(VariantProperty(wxString("x")).which(), ActionSystemTypes::WideString);
    EXPECT_EQ(VariantProperty(std::string("x")).which(), ActionSystemTypes::ByteString);
    EXPECT_EQ(VariantProperty(ActionTimePoint{}).which(), ActionSystemTypes::TimePoint);
}

TEST_F(ActionValueTest, GetOfAnAbsentNameInsertsFalseAndThrows) {
    ActionParameters parameters;
    EXPECT_THROW(parameters.Get<unsigned>("missing"), boost::bad_get);
    EXPECT_TRUE(parameters.Exist("missing"));
    EXPECT_FALSE(parameters.Get<bool>("missing"));
}

TEST_F(ActionValueTest, SetReplacesWhateverKindWasThere) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>("n", 5);
    parameters.Set<std::string>("n", "text");
    EXPECT_THROW(parameters.Get<unsigned>("n"), boost::bad_get);
    EXPECT_EQ(parameters.Get<std::string>("n"), "text");
    ActionParameters copy = parameters;
    copy.Set<std::string>("n", "other");
    EXPECT_EQ(parameters.Get<std::string>("n"), "text");
}

TEST_F(ActionValueTest, SetFromStrStringReadsTheTextForms) {
    ActionParameters parameters;
    parameters.SetFromStrString("b", ActionSystemTypes::Bool, "2");
    parameters.SetFromStrString("u", ActionSystemTypes::UnsignedInt, " 42 ");
    parameters.SetFromStrString("ul", ActionSystemTypes::UnsignedLong, "18446744073709551615");
    parameters.SetFromStrString("i", ActionSystemTypes::Int, "-5");
    parameters.SetFromStrString("l", ActionSystemTypes::Long, "+7");
    parameters.SetFromStrString("f", ActionSystemTypes::Float, "3.500000");
    parameters.SetFromStrString("d", ActionSystemTypes::Double, "0x10");
    parameters.SetFromStrString("w", ActionSystemTypes::WideString, "caf\xc3\xa9");
    EXPECT_TRUE(parameters.Get<bool>("b"));
    EXPECT_EQ(parameters.Get<std::uint32_t>("u"), 42u);
    EXPECT_EQ(parameters.Get<std::uint64_t>("ul"), 18446744073709551615ull);
    EXPECT_EQ(parameters.Get<std::int32_t>("i"), -5);
    EXPECT_EQ(parameters.Get<std::int64_t>("l"), 7);
    EXPECT_EQ(parameters.Get<float>("f"), 3.5f);
    EXPECT_EQ(parameters.Get<double>("d"), 16.0);
    EXPECT_EQ(parameters.Get<wxString>("w"), wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ActionValueTest, WideTextSurvivesTheRoundTripInTheCLocale) {
    ActionParameters parameters;
    const wxString text = wxString::FromUTF8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
    parameters.SetFromStrString("w", ActionSystemTypes::WideString, VariantPropertyToString(VariantProperty(text)));
    EXPECT_EQ(parameters.Get<wxString>("w"), text);
}

TEST_F(ActionValueTest, BadTextsSetNothingAndLogTheError) {
    struct Case {
        std::uint32_t kind;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {ActionSystemTypes::UnsignedInt, "12x", "Failed to parse int64_t parameter '12x'. Error: ExtraCharacters"},
        {ActionSystemTypes::Bool, "true", "Failed to parse boolean parameter 'true'. Error: InvalidFormat"},
        {ActionSystemTypes::Int, "2147483648", "Failed to parse int64_t parameter '2147483648'. Error: OutOfRange"},
        {ActionSystemTypes::UnsignedLong, "-1", "Failed to parse int64_t parameter '-1'. Error: InvalidFormat"},
        {ActionSystemTypes::Float, "1e300", "Failed to parse float parameter '1e300'. Error: OutOfRange"},
        {ActionSystemTypes::Double, "nan", "Failed to parse float parameter 'nan'. Error: InfiniteOrNaN"},
        {ActionSystemTypes::Double, "1.5x", "Failed to parse float parameter '1.5x'. Error: ExtraCharacters"},
        {ActionSystemTypes::Double, "inf", "Failed to parse float parameter 'inf'. Error: InfiniteOrNaN"},
        {ActionSystemTypes::Double, "1e999999", "Failed to parse float parameter '1e999999'. Error: InvalidFormat"},
        {ActionSystemTypes::Float, " ", "Failed to parse float parameter ' '. Error: InvalidFormat"},
    };
    for (const auto& c : cases) {
        ActionParameters parameters;
        parameters.SetFromStrString("p", c.kind, c.text);
        EXPECT_FALSE(parameters.Exist("p")) << c.text;
        const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), c.message);
        ASSERT_EQ(lines.size(), 1u) << c.message;
        EXPECT_EQ(lines[0].level, "ERR");
    }
}

TEST_F(ActionValueTest, KindsWithoutTextFormAreIgnoredSilently) {
    ActionParameters parameters;
    // 263 is 256 + 7: only the whole number names a kind, not its low byte.
    for (std::uint32_t kind : {8u, 9u, 10u, 11u, 200u, 256u, 263u, 0xFFFFFFFFu})
        parameters.SetFromStrString("p", kind, "Invalid value or serialization not supported");
    EXPECT_FALSE(parameters.Exist("p"));
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
