// Whole inventory runs on the fixture Mac: the total run's files (reference, archive, outbox and
// diagnosis copy), the document's device, configuration and section lines, an incremental
// sequence with every reason to send a total document instead, the failures that must not send
// anything, and computer names that are no plain file names.

#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/HostFileName.h"
#include "Modules/TABULO/TabuloInventory.h"
#include "Tests/Support/SmallFileSystem.h"
#include "Tests/Tabulo/TabuloInventoryTesting.h"

#include <boost/property_tree/json_parser.hpp>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

namespace fs = std::filesystem;
using Korvel::Tabulo::TabuloInventory;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::FixtureFirstInventory;
using Korvel::Testing::SmallFileSystem;
using Korvel::Testing::WriteFile;
using Tree = boost::property_tree::ptree;

Tree Parsed(const std::string& text) {
    std::istringstream in(text);
    Tree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

// A text field of the first element of a list section.
std::string First(const Tree& document, const std::string& section, const std::string& field) {
    const auto& list = document.get_child(section);
    return list.empty() ? std::string("(none)") : list.front().second.get<std::string>(field, "");
}

constexpr std::int64_t NOW = 1718000000;

class TabuloInventoryTest : public Korvel::Testing::TabuloInventoryFixture {
protected:
    TabuloInventoryTest() { root.clock->Set(std::chrono::system_clock::time_point(std::chrono::seconds(NOW))); }

    void Run(bool incremental) {
        TabuloInventory(factory.database, identification, Korvel::Common::TabuloConfigurationInfo(),
                        Korvel::Common::CommunicationsInfo(), 42, std::chrono::milliseconds(50))
            .GenerateInventory(incremental);
        root.clock->Advance(std::chrono::seconds(10));
    }
    std::vector<std::string> Levels(const std::string& text) const {
        std::vector<std::string> levels;
        for (const auto& line : FindLogLines(root.LogFile(), text)) levels.push_back(line.level);
        return levels;
    }
    static std::string Name(std::int64_t time, bool incremental = false) {
        return "Studio-7.jsontabulo-" + std::to_string(time) + (incremental ? "-incremental" : "") + ".jsontabulo";
    }
    // The document of the outbox file sent at `time`.
    Tree Sent(std::int64_t time, bool incremental = false) {
        return Parsed(Opened(Out() / Name(time, incremental), "Studio-7.jsontabulo").second);
    }
    void AddPrinter() {
        WriteFile(Korvel::Common::Platform::SystemPath("/etc/cups/printers.conf"),
                  "<Printer Office_PS>\nInfo Front desk\nDeviceURI ipp://192.0.2.7/ipp/print\n</Printer>\n");
    }
};

TEST_F(TabuloInventoryTest, ATotalRunKeepsTheReferenceAndSendsTheEncryptedArchive) {
    WriteFile(Out() / "Studio-7.jsontabulo-1.jsontabulo", "old");
    WriteFile(Out() / "nested" / "other.JSONTABULO", "old");
    WriteFile(Out() / "keep.xml", "kept");
    Run(false);

    const std::string reference = Read(Data("Studio-7.jsontabulo"));
    EXPECT_EQ(reference.rfind("{\"agentConfiguration\":{\"agentVersion\":", 0), 0u);  // the compact form
    EXPECT_EQ(reference.find_first_of("\n\t"), std::string::npos);
    // The reference and the archive hold the document in the clear: only their owner reads them.
    for (const auto& plain : {Data("Studio-7.jsontabulo"), Temp("Studio-7tabulo.zip")}) {
        struct stat status {};
        ASSERT_EQ(::stat(plain.c_str(), &status), 0) << plain;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << plain;
    }

    EXPECT_EQ(OutFiles(), (std::set<std::string>{"keep.xml", Name(NOW)}));
    const auto [archive, entry] = Opened(Out() / Name(NOW), "Studio-7.jsontabulo");
    EXPECT_EQ(entry, reference);
    EXPECT_EQ(archive, Read(Temp("Studio-7tabulo.zip")));
    EXPECT_EQ(Read(Temp("Diagnosis") / Name(NOW)), Read(Out() / Name(NOW)));
    EXPECT_FALSE(fs::exists(Temp("Studio-7-incremental.jsontabulo")));

    const Tree document = Parsed(reference);
    EXPECT_EQ(document.size(), 28u);
    EXPECT_EQ(document.get<std::string>("device.guid"), GUID);
    EXPECT_EQ(document.get<std::string>("device.name"), "Studio-7");
    EXPECT_EQ(document.get<std::string>("device.alias"), "Studio-7");
    EXPECT_EQ(document.get<std::string>("device.domain"), "example.test");
    EXPECT_EQ(document.get<std::int64_t>("device.assetDate"), NOW * 1000);
    EXPECT_EQ(document.get<int>("device.type"), 1);
    EXPECT_EQ(document.get<std::string>("features"), "null");
    EXPECT_EQ(document.get<std::string>("location"), "null");
    EXPECT_EQ(document.get<int>("agentConfiguration.profileId"), 42);
    EXPECT_EQ(document.get<std::string>("agentConfiguration.agentVersion"), GetAgentVersion());
    EXPECT_EQ(document.get<std::string>("bios.manufacturer"), "Apple Inc.");
    EXPECT_EQ(First(document, "boards", "name"), "PCIe Slot 1");
    EXPECT_EQ(document.get_child("videoCards").size(), 2u);
    EXPECT_EQ(First(document, "memorySlot", "bank"), "BANK 0");
    EXPECT_EQ(First(document, "portConnectors", "erd"), "USB-C 1");
    EXPECT_EQ(First(document, "processorSlot", "model"), "Example M2");
    EXPECT_EQ(First(document, "networkAdapter", "name"), "en0");
    EXPECT_EQ(First(document, "disk", "pnpDeviceId"), "disk0");
    EXPECT_EQ(document.get<std::string>("os.name"), "macOS");
    EXPECT_FALSE(document.get_child("software").empty());
    EXPECT_EQ(FindLogLines(root.LogFile(), GUID).size(), 0u);  // the GUID is never logged

    std::vector<std::string> retrieved;
    for (const auto& line : FindLogLines(root.LogFile(), "Retrieving")) {
        EXPECT_EQ(line.level, "DBG");
        retrieved.push_back(line.message);
    }
    const std::vector<std::string> order = {"network adapters",
                                            "setup",
                                            "operating system",
                                            "system",
                                            "Users Information",
                                            "memory",
                                            "cdrom",
                                            "configuration",
                                            "device",
                                            "hardware",
                                            "feature",
                                            "Geolocation",
                                            "local user",
                                            "keyboard",
                                            "monitor",
                                            "network drives",
                                            "printer",
                                            "run command",
                                            "service",
                                            "shared resources",
                                            "bios",
                                            "boardslots",
                                            "video",
                                            "software registered",
                                            "store software",
                                            "physical disk",
                                            "processor"};
    ASSERT_EQ(retrieved.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_NE(retrieved[i].find(order[i]), std::string::npos) << i;
}

TEST_F(TabuloInventoryTest, TheDeviceTypeComesFromTheOperatingSystemType) {
    for (const auto& [type, code] : std::vector<std::pair<std::string, int>>{
             {"LAPTOP", 1}, {"Server", 2}, {"workstation", 0}, {"Desktop", 0}, {"", 0}}) {
        SCOPED_TRACE(type);
        ON_CALL(*identification, GetFirstInventory()).WillByDefault(testing::Return(FixtureFirstInventory(type)));
        Run(false);
        EXPECT_EQ(Parsed(Read(Data("Studio-7.jsontabulo"))).get<int>("device.type"), code);
    }
}

TEST_F(TabuloInventoryTest, AnIncrementalSequenceSendsChangesOnlyAndOtherwiseATotal) {
    const std::string fallback = TabuloInventory::FALLBACK;
    const auto reference = Data("Studio-7.jsontabulo");

    Run(true);  // no reference yet
    EXPECT_EQ(Levels("The JSON file at the specified location '" + reference.string() + "' does not exist"),
              std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels(fallback), std::vector<std::string>{"WRN"});
    EXPECT_EQ(OutFiles(), std::set<std::string>{Name(NOW)});

    AddPrinter();
    Run(true);
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(NOW), Name(NOW + 10, true)}));
    const Tree changes = Sent(NOW + 10, true);
    EXPECT_EQ(First(changes.get_child("create"), "printer", "name"), "Office_PS");
    EXPECT_EQ(First(Parsed(Read(reference)), "printer", "name"), "Office_PS");
    EXPECT_EQ(Levels(fallback).size(), 1u);

    Run(true);  // nothing changed
    EXPECT_EQ(Levels("No new updates. TABULO incremental inventory will not be sent"), std::vector<std::string>{"INF"});
    EXPECT_EQ(Levels(fallback).size(), 2u);
    EXPECT_EQ(OutFiles(), std::set<std::string>{Name(NOW + 20)});
    EXPECT_EQ(First(Sent(NOW + 20), "printer", "name"), "Office_PS");

    struct Bad {
        const char* what;
        std::string text;
        std::string logged;
    };
    json::JSON withoutStore = json::JSON::Make(json::JSON::Class::Object);
    const json::JSON full = json::JSON::Load(Read(reference));
    for (const auto& [key, value] : full.ObjectRange())
        if (key != "storeSoftware") withoutStore[key] = value;
    const Bad bad[] = {
        {"garbage", "{", "due to a JSON parsing error"},
        {"cut", Read(reference).substr(0, 40), "due to a JSON parsing error"},
        {"no store software", withoutStore.strUgly(), "due to an error: "},
        {"empty", "", "' is empty"},
        {"nested 300,000 deep", std::string(300000, '['), "due to a JSON parsing error"},
    };
    std::int64_t time = NOW + 30;
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        const std::size_t before = Levels(b.logged).size();
        WriteFile(reference, b.text);
        Run(true);
        EXPECT_EQ(Levels(b.logged).size(), before + 1);
        EXPECT_EQ(OutFiles(), std::set<std::string>{Name(time)});
        EXPECT_EQ(Parsed(Read(reference)).size(), 28u);  // repaired
        time += 10;
    }
}

TEST_F(TabuloInventoryTest, FailuresSendNothingAndThrow) {
    WriteFile(Out() / "waiting.jsontabulo", "earlier");
    const auto material = root.cipherMaterial->material;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* logged;
    };
    const Case cases[] = {
        {"working file is a folder", [this] { fs::create_directories(Temp("Studio-7.jsontabulo")); },
         "Failed to open the output file"},
        {"no cipher material", [this] { root.cipherMaterial->material.reset(); }, "Unable to Encrypt"},
        {"a collector throws",
         [this] { root.commandRunner->Answer(Korvel::Tabulo::BoardSlotsSection::BRIDGE_COMMAND, "<plist><arr"); },
         "Unable to generate tabulo inventory: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_THROW(Run(false), std::runtime_error);
        EXPECT_EQ(Levels(c.logged).at(0), "ERR");
        EXPECT_EQ(OutFiles(), std::set<std::string>{"waiting.jsontabulo"});
        fs::remove_all(root.ServiceDir("temp"));
        fs::remove_all(root.ServiceDir("data"));
        root.cipherMaterial->material = material;
    }
    EXPECT_FALSE(fs::exists(Temp("Studio-7tabulo.zip")));
}

// The reference is this run's document only once that document is in the outbox: after a run that
// sent nothing, the next incremental run still reports what changed since the last one sent.
TEST_F(TabuloInventoryTest, ARunThatSendsNothingKeepsTheReferenceForTheNextIncrementalRun) {
    Run(false);
    const std::string sentReference = Read(Data("Studio-7.jsontabulo"));
    AddPrinter();
    const auto material = root.cipherMaterial->material;
    root.cipherMaterial->material.reset();
    EXPECT_THROW(Run(true), std::runtime_error);
    EXPECT_EQ(Levels("Unable to Encrypt").at(0), "ERR");
    EXPECT_EQ(OutFiles(), std::set<std::string>{Name(NOW)});
    EXPECT_TRUE(Read(Data("Studio-7.jsontabulo")) == sentReference) << "the reference was replaced";
    EXPECT_FALSE(fs::exists(Data("Studio-7-pending.jsontabulo")));

    root.cipherMaterial->material = material;
    Run(true);
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(NOW), Name(NOW + 10, true)}));
    EXPECT_EQ(First(Sent(NOW + 10, true).get_child("create"), "printer", "name"), "Office_PS");
    EXPECT_EQ(First(Parsed(Read(Data("Studio-7.jsontabulo"))), "printer", "name"), "Office_PS");
    EXPECT_FALSE(fs::exists(Data("Studio-7-pending.jsontabulo")));
}

// A total document replaces the waiting ones only once it is in the outbox itself: with the out
// folder on another file system the move fails (EXDEV) and the waiting document stays.
TEST_F(TabuloInventoryTest, AMoveThatFailsKeepsTheWaitingDocuments) {
    Run(false);
    const std::string sentReference = Read(Data("Studio-7.jsontabulo"));
    AddPrinter();
    SmallFileSystem out(Out(), 1 << 20);
    WriteFile(Out() / "Studio-7.jsontabulo-5.jsontabulo", "waiting");
    EXPECT_THROW(Run(false), std::runtime_error);
    EXPECT_EQ(Levels(" error moving the file: Studio-7.jsontabulo the error was: Invalid cross-device link"),
              std::vector<std::string>{"ERR"});
    EXPECT_EQ(OutFiles(), std::set<std::string>{"Studio-7.jsontabulo-5.jsontabulo"});
    EXPECT_EQ(Read(Out() / "Studio-7.jsontabulo-5.jsontabulo"), "waiting");
    EXPECT_TRUE(Read(Data("Studio-7.jsontabulo")) == sentReference) << "the reference was replaced";
}

// No room in the temp folder while the document is written: the run fails, leaves no cut or empty
// document and keeps the reference; with room again the next incremental run sends the changes.
TEST_F(TabuloInventoryTest, ADocumentThatCannotBeWrittenFailsTheRunAndLeavesNoFile) {
    Run(false);
    const std::string sentReference = Read(Data("Studio-7.jsontabulo"));
    AddPrinter();
    {
        SmallFileSystem temp(root.ServiceDir("temp"), 64 * 1024);
        temp.Fill();
        EXPECT_THROW(Run(true), std::runtime_error);
        EXPECT_EQ(Levels("Failed to open the output file").at(0), "ERR");
        EXPECT_FALSE(fs::exists(Temp("Studio-7.jsontabulo")));
        EXPECT_FALSE(fs::exists(Temp("Studio-7-incremental.jsontabulo")));
        EXPECT_EQ(OutFiles(), std::set<std::string>{Name(NOW)});
        EXPECT_TRUE(Read(Data("Studio-7.jsontabulo")) == sentReference) << "the reference was replaced";
    }
    Run(true);
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(NOW), Name(NOW + 10, true)}));
    EXPECT_EQ(First(Sent(NOW + 10, true).get_child("create"), "printer", "name"), "Office_PS");
}

// Only a regular file is a reference: a FIFO, a folder or a link in its place reads as none.
TEST_F(TabuloInventoryTest, OnlyARegularFileIsAReference) {
    fs::create_directories(Data("folder.jsontabulo") / "inside");
    ASSERT_EQ(::mkfifo(Data("fifo.jsontabulo").c_str(), 0600), 0);
    WriteFile(Data("good.jsontabulo"), "{}");
    fs::create_symlink(Data("good.jsontabulo"), Data("link.jsontabulo"));
    WriteFile(Data("empty.jsontabulo"), "");
    struct Case {
        const char* name;
        bool reference;
        const char* logged;
    };
    const Case cases[] = {
        {"fifo.jsontabulo", false, "' is not a regular file"},
        {"folder.jsontabulo", false, "' is not a regular file"},
        {"link.jsontabulo", false, "' is not a regular file"},
        {"empty.jsontabulo", false, "' is empty"},
        {"good.jsontabulo", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabuloInventory::CheckJsonFile(Data(c.name)), c.reference);
        const auto lines = Levels("The JSON file at the specified location '" + Data(c.name).string() + "'");
        if (c.logged == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"ERR"});
            EXPECT_EQ(Levels(Data(c.name).string() + c.logged).size(), 1u);
        }
    }
    EXPECT_TRUE(Levels("Error checking").empty());
}

// A FIFO where the reference belongs would hold an incremental run in its open for ever: the run
// sends a total document instead, and its own document becomes the reference.
TEST_F(TabuloInventoryTest, AFifoInPlaceOfTheReferenceGivesATotalDocument) {
    fs::create_directories(Data(""));
    const fs::path reference = Data("Studio-7.jsontabulo");
    ASSERT_EQ(::mkfifo(reference.c_str(), 0600), 0);
    auto run = std::async(std::launch::async, [this] { Run(true); });
    const bool inTime = run.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // A run held in the open is let go by a writer that closes at once, so that the test ends.
    for (int tries = 0; !inTime && tries < 600; ++tries) {
        const int writer = ::open(reference.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
        if (run.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
    }
    run.get();
    EXPECT_TRUE(inTime) << "the run waited in the reference's open";
    EXPECT_EQ(Levels("The JSON file at the specified location '" + reference.string() + "' is not a regular file"),
              std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels(TabuloInventory::FALLBACK), std::vector<std::string>{"WRN"});
    EXPECT_EQ(OutFiles(), std::set<std::string>{Name(NOW)});
    EXPECT_EQ(Sent(NOW).size(), 28u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(reference)));
    EXPECT_EQ(Parsed(Read(reference)).size(), 28u);
}

TEST_F(TabuloInventoryTest, AnIncrementalFileThatCannotBeWrittenTurnsTheRunTotal) {
    Run(false);
    AddPrinter();
    fs::create_directories(Temp("Studio-7-incremental.jsontabulo"));
    Run(true);
    EXPECT_EQ(Levels(TabuloInventory::FALLBACK), std::vector<std::string>{"WRN"});
    EXPECT_EQ(OutFiles(), std::set<std::string>{Name(NOW + 10)});
    EXPECT_EQ(Sent(NOW + 10).size(), 28u);
}

TEST_F(TabuloInventoryTest, ComputerNamesBecomeFileNamesInsideTheirFolders) {
    struct Case {
        std::string host;
        std::string file;
        std::string alias;
    };
    const Case cases[] = {
        {"lab/pc", "lab_pc", "lab/pc"},
        {"O'Neil", "O'Neil", "O_Neil"},
        {"Jos\xc3\xa9", "Jos\xc3\xa9", "Jose"},
        {"", "unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        root.commandRunner->Answer("scutil --get ComputerName", c.host);
        root.hostFacts->nodeName = "";
        Run(false);
        const Tree document = Parsed(Read(Data(c.file + ".jsontabulo")));
        EXPECT_EQ(document.get<std::string>("device.name"), c.host);
        EXPECT_EQ(document.get<std::string>("device.alias"), c.alias);
        EXPECT_TRUE(fs::exists(Temp(c.file + "tabulo.zip")));
        EXPECT_EQ(OutFiles().size(), 1u);
        EXPECT_EQ(OutFiles().begin()->rfind(c.file + ".jsontabulo-", 0), 0u);
    }
    EXPECT_EQ(Korvel::Common::HostFileName(std::string("a\0b/c", 5)), "a_b_c");
}

TEST_F(TabuloInventoryTest, AReleasedIdentificationSystemMakesNoRun) {
    std::weak_ptr<Korvel::Common::IIdentificationSystem> gone;
    {
        auto temporary = std::make_shared<testing::NiceMock<Korvel::Testing::MockIdentificationSystem>>();
        gone = temporary;
    }
    EXPECT_THROW(TabuloInventory(factory.database, gone, Korvel::Common::TabuloConfigurationInfo(),
                                 Korvel::Common::CommunicationsInfo(), 42),
                 std::bad_weak_ptr);
}

}  // namespace
