// The machine facts (computer name, DNS search domain, SMB preferences, the latest login) and the
// video cards of the registry's accelerators with the system_profiler fallbacks; the pipelines
// also once through a real shell over stand-in tools.

#include "Base/Common/Util/CommandRunner.h"
#include "Modules/TABULO/Inventory/SystemSection.h"
#include "Modules/TABULO/Inventory/VideoSection.h"
#include "Tests/Support/FakeLoginRecords.h"
#include "Tests/Tabulo/CollectorsTesting.h"

#include <filesystem>

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::SystemInfo;
using Korvel::Tabulo::SystemSection;
using Korvel::Tabulo::VideoInfo;
using Korvel::Tabulo::VideoSection;

class SystemSectionTest : public CollectorTest {
protected:
    void AnswerTools(const std::string& name, const std::string& domain, const std::string& workgroup,
                     const std::string& description) {
        root.commandRunner->Answer("scutil --get ComputerName", name);
        root.commandRunner->Answer(SystemSection::DOMAIN_COMMAND, domain);
        root.commandRunner->Answer(SystemSection::WORKGROUP_COMMAND, workgroup);
        root.commandRunner->Answer(SystemSection::DESCRIPTION_COMMAND, description);
    }
};

TEST_F(SystemSectionTest, TheToolsFillTheTextsAndTheLatestLoginTheUser) {
    const auto logins = FakeLoginRecords::Install();
    logins->records = {
        {7, 1, "A", "console", "", 100}, {7, 2, "B", "ttys000", "", 200}, {8, 3, "C", "ttys001", "", 200}};
    AnswerTools("Studio-7\n", "example.test\n", "WORKGROUP\n", "Caf\xc3\xa9 \xff\n");
    SystemInfo info;
    info.server = "untouched";
    info.deviceType = 2;
    SystemSection().GetInfo(info);
    EXPECT_EQ(U8(info.hostName), "Studio-7");
    EXPECT_EQ(U8(info.domain), "example.test");
    EXPECT_EQ(U8(info.workgroup), "WORKGROUP");
    // Text that is not UTF-8 is kept, a character per byte.
    EXPECT_EQ(info.serverDescription, wxString(L"Caf\u00c3\u00a9 \u00ff"));
    EXPECT_EQ(U8(info.userName), "B");
    EXPECT_EQ(U8(info.server), "untouched");
    EXPECT_EQ(info.deviceType, 2);
}

TEST_F(SystemSectionTest, NoLoginRecordsLeaveTheUserAndEmptyToolsGiveEmptyTexts) {
    FakeLoginRecords::Install();
    root.hostFacts->nodeName = "lab-host.example.test";
    AnswerTools("", "", "", "");
    SystemInfo info;
    info.userName = "earlier";
    info.domain = "earlier";
    SystemSection().GetInfo(info);
    EXPECT_EQ(U8(info.hostName), "lab-host");
    EXPECT_EQ(U8(info.domain), "");
    EXPECT_EQ(U8(info.userName), "earlier");
}

// The pipelines through the host's shell, with scutil and system_profiler stand-ins on PATH.
TEST_F(SystemSectionTest, ThePipelinesRunThroughTheShell) {
    const std::filesystem::path tools = root.Root() / "tools";
    WriteFile(tools / "scutil",
              "#!/bin/sh\n"
              "[ \"$1\" = --get ] && { echo Studio-7; exit 0; }\n"
              "cat \"$SCUTIL_DNS\"\n");
    WriteFile(tools / "system_profiler",
              "#!/bin/sh\n"
              "printf 'Graphics/Displays:\\n\\n    Radeon:\\n\\n      Chipset Model: Radeon Pro\\n"
              "      Vendor: Example (0x1234)\\n'\n");
    WriteFile(tools / "defaults", "#!/bin/sh\necho 'not set' >&2\nexit 1\n");
    for (const char* tool : {"scutil", "system_profiler", "defaults"})
        std::filesystem::permissions(tools / tool, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
    root.UseHostCommandRunner();

    const auto dns = root.Root() / "dns.txt";
    WriteFile(dns,
              "DNS configuration\n\nresolver #1\n  search domain[0] : corp.example.test\n"
              "  nameserver[0] : 192.0.2.1\n\nresolver #2\n  search domain[0] : corp.example.test\n");
    setenv("SCUTIL_DNS", dns.c_str(), 1);
    SystemInfo info;
    SystemSection().GetInfo(info);
    EXPECT_EQ(U8(info.hostName), "Studio-7");
    EXPECT_EQ(U8(info.domain), "corp.example.test");
    EXPECT_EQ(U8(info.workgroup), "");

    WriteFile(dns,
              "resolver #1\n  search domain[0] : corp.example.test\nresolver #2\n"
              "  search domain[0] : lab.example.test\n");
    SystemSection().GetInfo(info);
    EXPECT_EQ(U8(info.domain), "corp.example.test\nlab.example.test");

    EXPECT_EQ(
        Korvel::Common::CommandRunner::ExecCommand(VideoSection::ReportLine(VideoSection::DISPLAYS_REPORT, "Vendor")),
        " Example (0x1234)");
    setenv("PATH", path.c_str(), 1);
    unsetenv("SCUTIL_DNS");
}

class VideoSectionTest : public CollectorTest {
protected:
    VideoSectionTest() {
        using V = VideoSection;
        auto& tools = *root.commandRunner;
        tools.Answer(V::ReportLine(V::DISPLAYS_REPORT, "Vendor"), " Intel");
        tools.Answer(V::ReportLine(V::DISPLAYS_REPORT, "Chipset Model"), " Intel Iris Plus Graphics");
        tools.Answer(V::ReportLine(V::HARDWARE_REPORT, "Version"), " MacBookPro16,1");
        tools.Answer(V::ReportLine(V::HARDWARE_REPORT, "EFI Driver Version"), " 01.00");
    }
};

TEST_F(VideoSectionTest, EachQualifyingAcceleratorGivesACardInRegistryOrder) {
    root.registry->Load(FixturePath("ioreg/video_accelerators.json"));
    std::list<VideoInfo> cards(1);
    VideoSection().GetInfo(cards);
    ASSERT_EQ(cards.size(), 3u);
    const VideoInfo& amd = *std::next(cards.begin());
    EXPECT_EQ(U8(amd.driverName), "com.apple.AMDRadeonX6000");
    EXPECT_EQ(U8(amd.dac), "IOPCIDevice");
    EXPECT_EQ(amd.size, 8589934592u);
    EXPECT_EQ(U8(amd.chipset), "AMD Radeon Pro 5500M");
    EXPECT_EQ(U8(amd.name), "AMD Radeon Pro 5500M");
    EXPECT_EQ(U8(amd.manufacturer), "\x02\x10");  // control characters, kept as they are
    EXPECT_EQ(U8(amd.versionBios), " MacBookPro16,1");
    EXPECT_EQ(U8(amd.version), " 01.00");
    const VideoInfo& intel = cards.back();
    EXPECT_EQ(intel.size, 0u);
    EXPECT_EQ(U8(intel.manufacturer), " Intel");  // vendor bytes that are not UTF-8
    EXPECT_EQ(U8(intel.chipset), " Intel Iris Plus Graphics");
    EXPECT_EQ(U8(intel.name), " Intel Iris Plus Graphics");
    EXPECT_TRUE(root.registry->Outstanding().empty());
    EXPECT_TRUE(root.registry->Problems().empty());
}

TEST_F(VideoSectionTest, AMemorySizeThatIsNoNumberOfMegabytesIsUnknown) {
    // Text, a floating number, a negative number, one too large to count in bytes, and data.
    root.registry->Load(FixturePath("ioreg/video_memory_not_a_number.json"));
    std::list<VideoInfo> cards;
    VideoSection().GetInfo(cards);
    ASSERT_EQ(cards.size(), 5u);
    for (const VideoInfo& card : cards) EXPECT_EQ(card.size, 0u) << U8(card.name);
}

TEST_F(VideoSectionTest, NoAcceleratorLeavesTheList) {
    std::list<VideoInfo> cards;
    VideoSection().GetInfo(cards);
    EXPECT_TRUE(cards.empty());
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

}  // namespace
