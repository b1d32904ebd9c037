#include "Modules/TABULO/Inventory/PrintersSection.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <wx/tokenzr.h>
#include <boost/algorithm/string.hpp>

#include <fstream>
#include <sstream>
#include <vector>

namespace Korvel::Tabulo {

namespace {

// The printing system's files, below its configuration folder.
constexpr const char* PRINTERS_CONFIGURATION = "cups/printers.conf";
constexpr const char* PPD_FOLDER = "cups/ppd";

// The whole content of a file; none when it cannot be opened.
std::optional<std::string> ReadPrintingFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// The lines of a text that are neither empty nor begin with "#".
template <typename Visit>
void ForEachConfigurationLine(const std::string& text, Visit visit) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') continue;
        visit(line);
    }
}

}  // namespace

void PrintersSection::ParseQueues(const std::string& configuration, const DriverLookup& driver,
                                  std::list<PrinterInfo>& printers) {
    PrinterInfo working;
    ForEachConfigurationLine(configuration, [&](const std::string& line) {
        wxStringTokenizer tokens(WxStringFromStdString(line), "\n\r >");
        while (tokens.HasMoreTokens()) {
            const wxString token = tokens.GetNextToken();
            if (token == "<Printer" || token == "<DefaultPrinter") {
                working = PrinterInfo();
                working.name = tokens.GetNextToken();
                working.driverName = driver(working.name);
            } else if (token == "DeviceURI") {
                working.port = tokens.GetNextToken();
            } else if (token == "Info") {
                while (tokens.HasMoreTokens()) working.description += " " + tokens.GetNextToken();
            } else if (token == "MakeModel") {
                working.manufacturer = tokens.GetNextToken();
            } else if (token == "</Printer" || token == "</DefaultPrinter") {
                printers.push_back(working);
            }
        }
    });
}

wxString PrintersSection::ParseDriver(const std::string& ppd) {
    std::string driver;
    ForEachConfigurationLine(ppd, [&](const std::string& line) {
        std::vector<std::string> tokens;
        boost::split(tokens, line, boost::is_any_of(" \t\r\n"), boost::token_compress_on);
        std::erase(tokens, std::string());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].find("PCFileName") == std::string::npos) continue;
            driver = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
            std::erase(driver, '"');
        }
    });
    return WxStringFromStdString(driver);
}

wxString PrintersSection::GetDriver(const wxString& queueName) {
    // The printing system names queues with plain names; anything else would reach another file.
    if (queueName.empty() || queueName == "." || queueName == ".." || queueName.find('/') != wxString::npos ||
        queueName.find(wxUniChar(0)) != wxString::npos)
        return {};
    const auto ppd = ReadPrintingFile((Korvel::Common::Platform::SystemPath("/etc") / PPD_FOLDER) /
                                      std::filesystem::path(queueName.utf8_string() + ".ppd"));
    return ppd ? ParseDriver(*ppd) : wxString();
}

void PrintersSection::GetInfo(std::list<PrinterInfo>& printers) {
    const auto configuration = ReadPrintingFile(Korvel::Common::Platform::SystemPath("/etc") / PRINTERS_CONFIGURATION);
    if (!configuration) {
        KLOG_INF(std::string("/etc/") + PRINTERS_CONFIGURATION + " not found");
        return;
    }
    ParseQueues(*configuration, &GetDriver, printers);
}

}  // namespace Korvel::Tabulo
