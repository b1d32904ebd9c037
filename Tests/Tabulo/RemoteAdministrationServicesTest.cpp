// The services collector over daemon property lists under the test root, the two collectors that
// deliver nothing here, and the services list (1006). Nothing here starts or stops a service.
#include "Base/Common/Platform/Host/HostProcessTable.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Modules/TABULO/Inventory/RunCommandsSection.h"
#include "Modules/TABULO/Inventory/ServicesSection.h"
#include "Modules/TABULO/Inventory/StoreSoftwareSection.h"
#include "Tests/Tabulo/RemoteAdministrationTesting.h"
#include "Tests/Tabulo/SleepChild.h"

#include <fstream>
#include <optional>

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::ServiceInfo;
using Korvel::Tabulo::ServicesSection;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;

constexpr unsigned int LIST_SERVICES = 1006;

// A property list whose top value is `body`.
std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// A daemon description with a label and a program.
std::string Daemon(const std::string& label, const std::string& program, const std::string& more = "") {
    return Plist("<dict><key>Label</key><string>" + label + "</string><key>Program</key><string>" + program +
                 "</string>" + more + "</dict>");
}

std::vector<std::string> Fields(const ServiceInfo& record) {
    return {record.name.utf8_string(),        record.displayName.utf8_string(), record.command.utf8_string(),
            record.startupMode.utf8_string(), record.state.utf8_string(),       record.description.utf8_string()};
}

std::vector<std::vector<std::string>> Records(const std::list<ServiceInfo>& records) {
    std::vector<std::vector<std::string>> fields;
    for (const auto& record : records) fields.push_back(Fields(record));
    return fields;
}

class RemoteServices : public RemoteAdministrationFixture {
protected:
    static fs::path SystemDaemons() { return Platform::SystemPath("/System/Library/LaunchDaemons"); }
    static fs::path LocalDaemons() { return Platform::SystemPath("/Library/LaunchDaemons"); }

    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // The record of the only daemon property list, none when the collector appends nothing.
    static std::optional<ServiceInfo> Parse(const std::string& text) {
        Write(LocalDaemons() / "one.plist", text);
        std::list<ServiceInfo> records;
        ServicesSection().GetInfo(records);
        EXPECT_LE(records.size(), 1u);
        if (records.empty()) return std::nullopt;
        return records.front();
    }
};

TEST_F(RemoteServices, OnePropertyListGivesItsLabelCommandStartModeAndState) {
    root.processTable->processes = {{0, "kernel_task", "/usr/sbin/d"}, {7, "d", "/usr/sbin/d"}, {8, "", ""}};
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::vector<std::string>> fields;
    };
    const std::vector<Case> cases = {
        {"disabled", Daemon("com.a", "/usr/sbin/a", "<key>Disabled</key><true/>"),
         std::vector<std::string>{"com.a", "com.a", "/usr/sbin/a", "Disabled", "Stopped", ""}},
        {"enabled", Daemon("com.a", "/usr/sbin/a", "<key>Disabled</key><false/>"),
         std::vector<std::string>{"com.a", "com.a", "/usr/sbin/a", "Enabled", "Stopped", ""}},
        {"no Disabled key, running", Daemon("com.d", "/usr/sbin/d"),
         std::vector<std::string>{"com.d", "com.d", "/usr/sbin/d", "Enabled", "Running", ""}},
        {"another form of the path", Daemon("com.d", "/usr/sbin//d"),
         std::vector<std::string>{"com.d", "com.d", "/usr/sbin//d", "Enabled", "Stopped", ""}},
        {"first program argument",
         Plist("<dict><key>Label</key><string>com.b</string><key>ProgramArguments</key><array>"
               "<string>/usr/sbin/d</string><string>-x</string></array></dict>"),
         std::vector<std::string>{"com.b", "com.b", "/usr/sbin/d", "Enabled", "Running", ""}},
        {"no command", Plist("<dict><key>Label</key><string>com.c</string></dict>"),
         std::vector<std::string>{"com.c", "com.c", "", "Enabled", "Stopped", ""}},
        {"empty arguments",
         Plist("<dict><key>Label</key><string>com.c</string><key>ProgramArguments</key><array/></dict>"),
         std::vector<std::string>{"com.c", "com.c", "", "Enabled", "Stopped", ""}},
        {"arguments not an array",
         Plist("<dict><key>Label</key><string>com.c</string><key>ProgramArguments</key><string>/x</string></dict>"),
         std::vector<std::string>{"com.c", "com.c", "", "Enabled", "Stopped", ""}},
        {"no label", Plist("<dict><key>Program</key><string>/usr/sbin/d</string></dict>"), std::nullopt},
        {"label not text", Plist("<dict><key>Label</key><integer>3</integer></dict>"), std::nullopt},
        {"not a dictionary", Plist("<array><string>com.a</string></array>"), std::nullopt},
        {"binary",
         std::string("bplist00\xd1\x01\x02"
                     "QaQb\x08\x0b\x0d",
                     18),
         std::nullopt},
        {"not a property list", "Label = com.a\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto record = Parse(c.text);
        ASSERT_EQ(record.has_value(), c.fields.has_value());
        if (record) {
            EXPECT_EQ(Fields(*record), *c.fields);
        }
    }
    std::list<ServiceInfo> records;
    ServicesSection().ParsePList(records, (LocalDaemons() / "missing.plist").string());
    EXPECT_TRUE(records.empty());
}

TEST_F(RemoteServices, OnlyThePlainFilesOfTheTwoFoldersAreReadTheSystemFolderFirst) {
    Write(SystemDaemons() / "x.plist.bak", Daemon("com.same", "/System/same"));
    Write(SystemDaemons() / ".hidden.plist", Daemon("com.hidden", "/h"));
    Write(SystemDaemons() / "README", Daemon("com.readme", "/r"));
    Write(SystemDaemons() / "sub" / "c.plist", Daemon("com.sub", "/s"));
    Write(SystemDaemons() / "deeper.plist" / "d.plist", Daemon("com.folder", "/f"));
    Write(LocalDaemons() / "same.plist", Daemon("com.same", "/Library/same", "<key>Disabled</key><true/>"));
    Write(LocalDaemons() / "broken.plist", "<plist><dict><key>Label</key>");

    ServiceInfo earlier;
    earlier.name = "kept";
    std::list<ServiceInfo> records{earlier};
    ServicesSection().GetInfo(records);
    EXPECT_EQ(Records(records), (std::vector<std::vector<std::string>>{
                                    {"kept", "", "", "", "", ""},
                                    {"com.same", "com.same", "/System/same", "Enabled", "Stopped", ""},
                                    {"com.same", "com.same", "/Library/same", "Disabled", "Stopped", ""}}));

    // A missing folder contributes nothing and raises nothing.
    fs::remove_all(SystemDaemons());
    records.clear();
    ServicesSection().GetInfo(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().command, "/Library/same");
    fs::remove_all(LocalDaemons());
    records.clear();
    ServicesSection().GetInfo(records);
    EXPECT_TRUE(records.empty());
}

TEST_F(RemoteServices, OverTheHostProcessTableOnlyTheExactPathOfARunningProgramIsRunning) {
    auto services = Platform::Current();
    services.processTable = std::make_shared<Platform::Host::HostProcessTable>();
    Platform::Replace(std::move(services));
    SleepChild child;
    Write(LocalDaemons() / "usr.plist", Daemon("com.usr", "/usr/bin/sleep"));
    // Debian's /bin is /usr/bin through a link: the same file under another path.
    Write(LocalDaemons() / "bin.plist", Daemon("com.bin", "/bin/sleep"));

    std::list<ServiceInfo> records;
    ServicesSection().GetInfo(records);
    std::map<std::string, std::string> states;
    for (const auto& record : records) states[record.name.utf8_string()] = record.state.utf8_string();
    EXPECT_EQ(states, (std::map<std::string, std::string>{{"com.bin", "Stopped"}, {"com.usr", "Running"}}));
}

TEST_F(RemoteServices, StartUpCommandsAndStoreApplicationsAreNotCollectedHere) {
    Korvel::Tabulo::RunCommandInfo command;
    command.name = "kept";
    std::list<Korvel::Tabulo::RunCommandInfo> commands{command};
    Korvel::Tabulo::RunCommandsSection().GetInfo(commands);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front(), command);

    Korvel::Tabulo::StoreSoftwareInfo application;
    application.programId = "kept";
    std::vector<Korvel::Tabulo::StoreSoftwareInfo> applications{application};
    Korvel::Tabulo::StoreSoftwareSection().GetInfo(applications);
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications.front(), application);

    EXPECT_EQ(Levels("Not implemented"), std::vector<std::string>{"WRN"});
    EXPECT_EQ(Levels("Store software (MSIX/APPX) inventory is Windows only"), std::vector<std::string>{"DET"});
}

TEST_F(RemoteServices, TheServicesListHasOneRowOfSixCellsPerDaemon) {
    const Rows titles = {{"Name", "DisplayName", "PathName", "Status", "StartMode", "StartName", "Description"}};
    const auto empty = Run(LIST_SERVICES, Task());
    EXPECT_TRUE(empty.GetTable().HasTitles());
    EXPECT_EQ(Cells(empty), titles);

    root.processTable->processes = {{31, "d", "/usr/sbin/d"}};
    Write(LocalDaemons() / "d.plist", Daemon("com.d", "/usr/sbin/d", "<key>Disabled</key><true/>"));
    Write(SystemDaemons() / "e.plist", Daemon("com.\xC3\xA9", "/usr/sbin/e"));
    Rows expected = titles;
    expected.push_back({"com.\xC3\xA9", "com.\xC3\xA9", "/usr/sbin/e", "Stopped", "Enabled", ""});
    expected.push_back({"com.d", "com.d", "/usr/sbin/d", "Running", "Disabled", ""});
    const auto response = Run(LIST_SERVICES, Task());
    EXPECT_EQ(Cells(response), expected);
    EXPECT_FALSE(response.GetMessage().has_value());
    EXPECT_TRUE(Statuses().empty());
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

}  // namespace
