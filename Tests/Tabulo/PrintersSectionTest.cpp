// The printer collector over printing-system files under the test root: queue sections, the
// driver of each queue's PPD file, and hostile configuration text.

#include "Base/Common/Platform/Platform.h"
#include "Modules/TABULO/Inventory/PrintersSection.h"
#include "Tests/Tabulo/CollectorsTesting.h"

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::PrinterInfo;
using Korvel::Tabulo::PrintersSection;

class PrintersSectionTest : public CollectorTest {
protected:
    void WriteConfiguration(const std::string& text) {
        WriteFile(Korvel::Common::Platform::SystemPath("/etc/cups/printers.conf"), text);
    }
    void WritePpd(const std::string& queue, const std::string& text) {
        WriteFile(Korvel::Common::Platform::SystemPath("/etc/cups/ppd/") / (queue + ".ppd"), text);
    }
    std::list<PrinterInfo> Collect() {
        std::list<PrinterInfo> printers;
        PrintersSection().GetInfo(printers);
        return printers;
    }
    // The queues of a configuration text, each driver being "driver of " and the queue name.
    static std::list<PrinterInfo> Parse(const std::string& text) {
        std::list<PrinterInfo> printers;
        PrintersSection::ParseQueues(
            text, [](const wxString& name) { return "driver of " + name; }, printers);
        return printers;
    }
};

TEST_F(PrintersSectionTest, AQueueSectionGivesItsNamePortDescriptionMakerAndDriver) {
    WriteConfiguration(
        "# Printer configuration file for CUPS v2.4.2\n"
        "<Printer Office_PS>\n"
        "PrinterId 1\n"
        "UUID urn:uuid:0d1c7f2a-5b3e-3a4f-6b7c-8d9e0f1a2b3c\n"
        "Info Front desk\n"
        "DeviceURI ipp://192.0.2.7/ipp/print\n"
        "MakeModel Generic PostScript Printer\n"
        "State Idle\n"
        "</Printer>\n");
    WritePpd("Office_PS",
             "*PPD-Adobe: \"4.3\"\n"
             "*% a comment line\n"
             "*FormatVersion: \"4.3\"\n"
             "*PCFileName: \"GENPS.PPD\"\n"
             "*Manufacturer: \"Generic\"\n");
    std::list<PrinterInfo> printers;
    printers.emplace_back();
    PrintersSection().GetInfo(printers);
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(Json(printers.back()),
              R"({"description":" Front desk","driverName":"GENPS.PPD","manufacturer":"Generic",)"
              R"("name":"Office_PS","port":"ipp://192.0.2.7/ipp/print"})");
}

TEST_F(PrintersSectionTest, SectionsCommentsAndRepeatedKeywords) {
    const auto printers = Parse(
        "<DefaultPrinter Lobby>\n"
        "Info Ground\n"
        "Info floor #2\n"
        "#Info skipped\n"
        "MakeModel HP LaserJet 4\n"
        "</DefaultPrinter>\n"
        "<Printer Second>\n"
        "DeviceURI usb://Acme/Laser\n"
        "</Printer>\n"
        "<Printer Unclosed>\n"
        "Info never reported\n");
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(U8(printers.front().name), "Lobby");
    EXPECT_EQ(U8(printers.front().description), " Ground floor #2");
    EXPECT_EQ(U8(printers.front().manufacturer), "HP");
    EXPECT_EQ(U8(printers.front().driverName), "driver of Lobby");
    // A new section starts from an empty record.
    EXPECT_EQ(U8(printers.back().name), "Second");
    EXPECT_EQ(U8(printers.back().port), "usb://Acme/Laser");
    EXPECT_TRUE(printers.back().description.empty() && printers.back().manufacturer.empty());
}

TEST_F(PrintersSectionTest, HostileConfigurationTextGivesTheRecordsItHolds) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> descriptions;
    } cases[] = {
        {"delimiters only", "> > >\n \r\n>>\n<Printer A>\n</Printer>\n", {"A"}, {""}},
        {"opening without a name", "<Printer\nInfo x\n</Printer>\n", {""}, {" x"}},
        // One line for the reader: "Info" takes the rest of it, the closing keyword included.
        {"carriage-return line ends", "<Printer CR>\rInfo a b\r</Printer>\r", {}, {}},
        {"carriage returns before line feeds", "<Printer CR>\r\nInfo a b\r\n</Printer>\r\n", {"CR"}, {" a b"}},
        {"empty tokens inside a line", "<Printer  E>\nInfo  two  blanks\n</Printer>\n", {""}, {"  two  blanks"}},
        {"binary bytes", "<Printer B\xff\x01>\nInfo \xc3\x28\n</Printer>\n", {"B\xc3\xbf\x01"}, {" \xc3\x83("}},
        {"a 1 MiB line",
         "<Printer Big>\nInfo " + std::string(1 << 20, 'x') + "\n</Printer>\n",
         {"Big"},
         {" " + std::string(1 << 20, 'x')}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::vector<std::string> names;
        std::vector<std::string> descriptions;
        for (const auto& printer : Parse(entry.text)) {
            names.push_back(U8(printer.name));
            descriptions.push_back(U8(printer.description));
        }
        EXPECT_EQ(names, entry.names);
        EXPECT_EQ(descriptions, entry.descriptions);
    }
}

TEST_F(PrintersSectionTest, MissingFilesGiveTheMessageOrAnEmptyDriver) {
    EXPECT_TRUE(Collect().empty());
    EXPECT_EQ(Levels("/etc/cups/printers.conf not found"), std::vector<std::string>{"INF"});

    WriteConfiguration("<Printer NoPpd>\n</Printer>\n");
    const auto printers = Collect();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_TRUE(printers.front().driverName.empty());
}

TEST_F(PrintersSectionTest, DriverLinesOfAPpdFile) {
    const struct {
        const char* name;
        const char* ppd;
        const char* driver;
    } cases[] = {
        {"quoted value", "*PCFileName: \"LJ4.PPD\"\n", "LJ4.PPD"},
        {"tabs and runs of blanks", "*PCFileName:\t  \"A B.PPD\"\n", "A"},
        {"a later line wins", "*PCFileName: \"ONE.PPD\"\n*PCFileName: \"TWO.PPD\"\n", "TWO.PPD"},
        {"comment lines are passed over", "#PCFileName: \"NO.PPD\"\n", ""},
        {"marker at the end of its line", "*PCFileName:\n", ""},
        {"no marker", "*ModelName: \"x\"\n", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(U8(PrintersSection::ParseDriver(entry.ppd)), entry.driver);
    }
}

TEST_F(PrintersSectionTest, AQueueNameThatIsNoPlainFileNameOpensNothing) {
    // Files a crafted name would reach from the PPD folder.
    WriteFile(Korvel::Common::Platform::SystemPath("/etc/cups/outside.ppd"), "*PCFileName: \"OUT.PPD\"\n");
    WritePpd("sub/inner", "*PCFileName: \"IN.PPD\"\n");
    WriteFile(Korvel::Common::Platform::SystemPath("/etc/cups/ppd/..ppd"), "*PCFileName: \"DOTS.PPD\"\n");
    for (const char* name : {"../outside", "sub/inner", "..", ".", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PrintersSection::GetDriver(wxString::FromUTF8(name)).empty());
    }
    WritePpd("plain", "*PCFileName: \"PLAIN.PPD\"\n");
    EXPECT_EQ(U8(PrintersSection::GetDriver("plain")), "PLAIN.PPD");
}

}  // namespace
