#include "Base/Common/Mac/DiskSpaceValidation.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "Base/Common/Mac/UserIdentify.h"
#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Platform/Host/HostFacts.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace {

using namespace Korvel::Common;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::TestRoot;

class HostFactsTest : public testing::Test {
protected:
    void SetUp() override { Logger::GetInstance()->SetLogNameAndLevel(); }
    TestRoot root;
};

TEST_F(HostFactsTest, HostNamePrefersComputerNameThenNodeNameWithoutDomain) {
    root.commandRunner->Answer("scutil --get ComputerName", "Alice's MacBook\n");
    EXPECT_EQ(HostInfoProvider::GetHostName(), "Alice's MacBook");

    root.commandRunner->Answer("scutil --get ComputerName", "", 1);
    root.hostFacts->nodeName = "build-7.corp.example";
    EXPECT_EQ(HostInfoProvider::GetHostName(), "build-7");
    EXPECT_EQ(HostInfoProvider::RemoveDomainString("plain"), "plain");
}

TEST_F(HostFactsTest, FreeSpaceMustExceedTheDownload) {
    root.hostFacts->freeSpace["."] = 5000;
    DiskSpaceValidation validation;
    EXPECT_FALSE(validation.ValidateFreeSpace(5000));
    EXPECT_TRUE(validation.ValidateFreeSpace(4999));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Free: 5000 << Total: ").size(), 2u);

    root.hostFacts->freeSpace[root.Root() / "downloads"] = 10;
    EXPECT_FALSE(validation.ValidateFreeSpace(10, root.Root() / "downloads" / "pkg"));
    EXPECT_FALSE(validation.ValidateFreeSpace(1, "/no/answer/here"));
    EXPECT_EQ(FindLogLines(root.LogFile(), "statfs failed").size(), 1u);
}

TEST_F(HostFactsTest, VerifyAgentLooksUnderTheSystemRoot) {
    VerifyAgent verify;
    EXPECT_FALSE(verify.Verify());
    std::filesystem::create_directories(root.Root() / "Applications" / "Kontrel Workstation.app");
    EXPECT_TRUE(verify.Verify());
}

TEST_F(HostFactsTest, UserIdentifyGivesSessionAndName) {
    root.userDirectory->effectiveUid = 501;
    root.userDirectory->users.push_back({"alice", 501, 20, "/Users/alice"});
    UserInfo info;
    UserIdentify().Get(info);
    EXPECT_EQ(info.sessionId, 4200);
    EXPECT_EQ(info.userName, "alice");
}

TEST(HostDiskSpace, MatchesStatvfs) {
    struct statvfs info {};
    ASSERT_EQ(statvfs("/tmp", &info), 0);
    const auto space = Platform::Host::HostFacts().DiskSpaceOf("/tmp");
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->total, static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize);
    // Free space moves while the machine works; the formula is what matters.
    EXPECT_NEAR(static_cast<double>(space->available), static_cast<double>(info.f_bavail) * info.f_frsize, 64e6);
}

}  // namespace
