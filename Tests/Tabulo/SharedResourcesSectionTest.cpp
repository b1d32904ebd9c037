// The shared-folder collector over dscl's listing and readings: argument vectors without a shell,
// values on the line after their attribute, and failed readings.

#include "Modules/TABULO/Inventory/CSharedResourcesSection.h"
#include "Tests/Tabulo/CollectorsTesting.h"

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::CSharedResourcesSection;
using Korvel::Tabulo::SharedResourceInfo;

class SharedResourcesSectionTest : public CollectorTest {
protected:
    std::list<SharedResourceInfo> Collect() {
        std::list<SharedResourceInfo> shares;
        CSharedResourcesSection().GetInfo(shares);
        return shares;
    }
};

TEST_F(SharedResourcesSectionTest, EverySharePointIsReadWithItsNameAsOneArgument) {
    auto& tools = *root.commandRunner;
    tools.AnswerWithFixture("dscl . -list /SharePoints", "tools/dscl/list-SharePoints.txt");
    tools.AnswerWithFixture("dscl . -read /SharePoints/Team Docs", "tools/dscl/read-Team-Docs.txt");
    tools.Answer("dscl . -read /SharePoints/Public", "", 56);
    const auto shares = Collect();

    const auto lines = tools.CommandLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) EXPECT_EQ(line.program, "dscl");
    EXPECT_EQ(lines[0].arguments, (std::vector<std::string>{".", "-list", "/SharePoints"}));
    EXPECT_EQ(lines[1].arguments, (std::vector<std::string>{".", "-read", "/SharePoints/Team Docs"}));
    EXPECT_EQ(lines[2].arguments, (std::vector<std::string>{".", "-read", "/SharePoints/Public"}));

    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(Json(shares.front()),
              R"({"description":" Team Docs","name":"Team Docs","path":" /Users/alice/Team Docs",)"
              R"("permissions":null,"type":"Shared Folder"})");
    // A reading that failed: the home placeholder and no description.
    EXPECT_EQ(U8(shares.back().name), "Public");
    EXPECT_EQ(U8(shares.back().path), "$HOME");
    EXPECT_TRUE(shares.back().description.empty());
    EXPECT_EQ(U8(shares.back().type), "Shared Folder");
}

TEST_F(SharedResourcesSectionTest, ReadingsOfOneSharePoint) {
    const struct {
        const char* name;
        std::string reading;
        const char* path;
        const char* description;
    } cases[] = {
        {"value on the marker's line", "dsAttrTypeNative:directory_path: /Shares/x\nRecordName: X\n", " /Shares/x",
         " X"},
        {"a later line replaces", "RecordName: A\nRecordName: B\n", "$HOME", " B"},
        {"name marker twice on a line", "RecordName: A RecordName:B\n", "$HOME", " A B"},
        {"path wins over name on one line", "dsAttrTypeNative:directory_path: /p RecordName: q\n", " /p RecordName: q",
         ""},
        {"binary bytes", "RecordName: \xff\xfe\n", "$HOME", " \xc3\xbf\xc3\xbe"},
        {"nothing", "", "$HOME", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto share = CSharedResourcesSection::ParseShare("s", entry.reading);
        EXPECT_EQ(U8(share.path), entry.path);
        EXPECT_EQ(U8(share.description), entry.description);
        EXPECT_TRUE(share.permissions.empty());
    }
}

TEST_F(SharedResourcesSectionTest, AFailedOrEmptyListingGivesNoRecord) {
    root.commandRunner->Answer("dscl . -list /SharePoints", "", 127);
    EXPECT_TRUE(Collect().empty());
    root.commandRunner->Answer("dscl . -list /SharePoints", "\n\n");
    EXPECT_TRUE(Collect().empty());
    EXPECT_EQ(root.commandRunner->CommandLines().size(), 2u);
}

}  // namespace
