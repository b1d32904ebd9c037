// The peers' request logs are read while the peer appends to them.
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

void Append(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

TEST(PeerLog, ALineStillBeingWrittenIsLeftForTheNextReadAndABrokenWholeLineThrows) {
    Korvel::Testing::TestRoot root;
    const auto log = root.Root() / "requests.jsonl";
    EXPECT_TRUE(Korvel::Testing::ReadJsonLines(log).empty()) << "no log yet";

    // A reader can see the first pages of a long line before the peer's write has reached its end.
    Append(log, "{\"n\": 1}\n\n{\"n\": 2, \"body\": \"" + std::string(5000, 'x'));
    auto lines = Korvel::Testing::ReadJsonLines(log);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].at("n"), 1);

    Append(log, "\"}\n");
    lines = Korvel::Testing::ReadJsonLines(log);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].at("n"), 2);

    Append(log, "{\"n\": 3,\n");
    EXPECT_THROW(Korvel::Testing::ReadJsonLines(log), nlohmann::json::parse_error);
}

}  // namespace
