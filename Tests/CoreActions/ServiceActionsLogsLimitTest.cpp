#include "Tests/CoreActions/LogCollectionFixture.h"

#include <fstream>
#include <random>

namespace {

using Korvel::CORE::ServiceActions;
using Korvel::Testing::LogCollectionTest;

// The real limit: a folder whose archive comes out one MiB above 150 MiB is dropped after the zip.
TEST_F(LogCollectionTest, AnArchiveOverOneHundredAndFiftyMebibytesIsDropped) {
    const auto folder = Diagnosis();
    std::filesystem::create_directories(folder);
    std::mt19937_64 random(11);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB that does not compress
    for (int file = 0; file < 3; ++file) {
        std::ofstream out(folder / ("HOST" + std::to_string(file) + ".jsontabulo"), std::ios::binary);
        for (int mebibyte = 0; mebibyte < (file == 2 ? 51 : 50); ++mebibyte) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    Collect(ServiceActions::SEND_AGENT_LOGS, "R8", "DiagnosisRequest");
    const auto results = Results("R8");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], "7:");
    EXPECT_EQ(results[1].rfind("8:Compressed file size (", 0), 0u) << results[1];
    EXPECT_NE(results[1].find(" bytes) exceeds the 150 MB limit"), std::string::npos) << results[1];
    const auto size = std::stoull(results[1].substr(std::string("8:Compressed file size (").size()));
    EXPECT_GT(size, ServiceActions::ARCHIVE_SIZE_LIMIT);
    EXPECT_LT(size, ServiceActions::ARCHIVE_SIZE_LIMIT + 2 * 1024 * 1024);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    EXPECT_EQ(communication->Uploads(), 0u);
}

}  // namespace
