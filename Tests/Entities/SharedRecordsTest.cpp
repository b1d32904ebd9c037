#include "Base/Common/Entities/TrayIconInfo.h"
#include "Tests/Support/MockCommunicationIPC.h"
#include "Tests/Support/MockDataBase.h"

#include <gtest/gtest.h>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>

#include <sstream>

namespace {

using Korvel::Common::TrayIconInfo;

static_assert(!std::is_abstract_v<Korvel::Testing::MockCommunicationIPC>);
static_assert(!std::is_abstract_v<Korvel::Testing::MockDataBase>);

TEST(TrayIconInfoTest, TextArchiveCarriesTheFieldsInOrderAndReadsBack) {
    const TrayIconInfo info{true, "Agent", "core.ico", "core2.ico", "Korvel Agent 9.25"};
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        archive << info;
    }
    const std::string text = out.str();
    const auto at = [&](const std::string& piece) { return text.find(piece); };
    EXPECT_LT(at(" 1 5 Agent"), at("8 core.ico"));
    EXPECT_LT(at("8 core.ico"), at("9 core2.ico"));
    EXPECT_LT(at("9 core2.ico"), at("17 Korvel Agent 9.25"));

    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    TrayIconInfo read;
    archive >> read;
    EXPECT_EQ(read, info);
    EXPECT_EQ(TrayIconInfo(), (TrayIconInfo{false, "", "", "", ""}));
}

}  // namespace
