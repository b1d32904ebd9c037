#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"

#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TimeFunctions.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <exception>

namespace Korvel::Common {

namespace {

namespace pt = boost::property_tree;

const std::string APPLICATIONS_COMMAND = "system_profiler SPApplicationsDataType -xml";
const std::string LAST_MODIFIED_FORMAT = "%Y-%m-%dT%H:%M:%SZ";
const std::string DEVELOPER_ID_APPLICATION_PREFIX = "Developer ID Application:";
const std::string APPLE_PUBLISHER_NAME = "Apple Inc.";
const std::array<std::string, 1> APPLE_INTERNAL_SIGNER_NAMES = {"Software Signing"};
const std::string CREATED_BY_INFO_PREFIX = "Created by ";
const std::array<std::string, 16> COMPANY_SUFFIX_HINTS = {
    "Inc",  "Inc.", "Corp", "Corp.", "Corporation", "Foundation", "Team",         "LLC",
    "GmbH", "Ltd",  "Ltd.", "Labs",  "Lab",         "Systems",    "Technologies", "plc"};

// The endings after a company: "all rights reserved", another copyright mark, a closing full
// stop or comma, or the end of the text.
#define KORVEL_COPYRIGHT_END \
    "(?=\\s*\\.\\s*all\\s+rights?\\s+reserved|\\s*,?\\s*(?:copyright|\\(c\\)|\xC2\xA9)|\\s*\\.\\s*$|\\s*,\\s*$|$)"

// Boost's matcher walks these lazy patterns without recursion, so long lines cannot exhaust the
// stack; "$" matches only at the end of the text, as in the ECMAScript grammar.
constexpr auto PATTERN_FLAGS = boost::regex::ECMAScript | boost::regex::icase | boost::regex::no_mod_m;
const boost::regex COPYRIGHT_YEAR_FIRST_PATTERN(
    "(?:copyright\\s*)?(?:\\(c\\)|\xC2\xA9)?\\s*\\d{4}(?:\\s*-\\s*\\d{2,4})?,?\\s*([A-Za-z][^.\\n]*?"
    ")" KORVEL_COPYRIGHT_END,
    PATTERN_FLAGS);
const boost::regex COPYRIGHT_COMPANY_FIRST_PATTERN(
    "copyright\\s+([A-Za-z][^.\\n]*?)\\.?\\s+\\d{4}(?:\\s*-\\s*\\d{2,4})?" KORVEL_COPYRIGHT_END, PATTERN_FLAGS);
#undef KORVEL_COPYRIGHT_END

constexpr const char* WHITE_SPACE = " \t\n\v\f\r";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(WHITE_SPACE) - first + 1);
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (suffix.size() > text.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return LowerAsciiChar(a) == LowerAsciiChar(b); });
}

/// The trimmed first group of the first match; empty without a match (or when the matcher gives
/// up on a text too complex for it).
std::string FirstGroup(const std::string& text, const boost::regex& pattern) {
    try {
        boost::smatch match;
        if (boost::regex_search(text, match, pattern)) return Trim(match[1].str());
    } catch (const std::runtime_error&) {
    }
    return {};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

SoftwareRegisteredInfo ReadApplication(const pt::ptree& application, const std::string& name) {
    SoftwareRegisteredInfo record;
    record.name = LowerAscii(name);
    if (const auto version = application.get_child_optional("version")) record.version = Trim(version->data());
    // The tool writes the time in UTC ("...Z").
    record.date = UTCStringToTimePoint(Trim(application.get<std::string>("lastModified")), LAST_MODIFIED_FORMAT);
    record.sourcePath = Trim(application.get<std::string>("path"));
    record.softwareKey = "Mac-" + record.sourcePath + "--" + record.version;
    record.uninstallString = SoftwareRegisteredSection::UninstallCommand(record.sourcePath);

    std::string publisher = SoftwareRegisteredSection::ResolvePublisherFromSignedBy(application);
    if (publisher.empty()) {
        if (const auto info = application.get_child_optional("info"))
            publisher = SoftwareRegisteredSection::ResolvePublisherFromInfo(info->data());
    }
    if (publisher.empty()) KLOG_DBG("Could not resolve manufacturer for " + record.name);
    record.manufacturer = publisher;
    record.company = publisher;
    return record;
}

}  // namespace

bool IsKnownAppleSigner(const std::string& signer) {
    return signer.find("Apple") != std::string::npos ||
           std::find(APPLE_INTERNAL_SIGNER_NAMES.begin(), APPLE_INTERNAL_SIGNER_NAMES.end(), signer) !=
               APPLE_INTERNAL_SIGNER_NAMES.end();
}

void SoftwareRegisteredSection::GetInfo(std::vector<SoftwareRegisteredInfo>& applications) {
    ParseApplications(CommandRunner::ExecCommand(APPLICATIONS_COMMAND), applications);
}

void SoftwareRegisteredSection::ParseApplications(const std::string& toolOutput,
                                                  std::vector<SoftwareRegisteredInfo>& applications) {
    try {
        pt::ptree parsed;
        MacXMLToJSONParser parser(toolOutput, parsed);
        parser.Parse("plist.array");
        const auto dataTypes = parsed.get_child_optional("array");
        if (!dataTypes) return;
        for (const auto& dataType : *dataTypes) {
            const auto items = dataType.second.get_child_optional("_items");
            if (!items) continue;
            for (const auto& application : *items) {
                const auto name = application.second.get_child_optional("_name");
                if (!name) continue;
                applications.push_back(ReadApplication(application.second, name->data()));
            }
        }
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Unable to read the installed applications: ") + error.what());
    }
}

std::string SoftwareRegisteredSection::ExtractPublisherFromSigner(const std::string& signer) {
    const std::string text = Trim(signer);
    if (text.starts_with(DEVELOPER_ID_APPLICATION_PREFIX)) {
        const std::string rest = text.substr(DEVELOPER_ID_APPLICATION_PREFIX.size());
        return Trim(rest.substr(0, rest.find('(')));
    }
    if (IsKnownAppleSigner(text)) return APPLE_PUBLISHER_NAME;
    return text;
}

std::string SoftwareRegisteredSection::ResolvePublisherFromSignedBy(const pt::ptree& application) {
    const auto chain = application.get_child_optional("signed_by");
    if (!chain) return {};
    for (const auto& signer : *chain) {
        std::string publisher = ExtractPublisherFromSigner(signer.second.data());
        if (!publisher.empty()) return publisher;
    }
    return {};
}

std::string SoftwareRegisteredSection::NormalizeDashes(const std::string& text) {
    return ReplaceAll(ReplaceAll(text, "\xE2\x80\x93", "-"), "\xE2\x80\x94", "-");
}

bool SoftwareRegisteredSection::HasCompanySuffixHint(const std::string& company) {
    return std::any_of(COMPANY_SUFFIX_HINTS.begin(), COMPANY_SUFFIX_HINTS.end(),
                       [&](const std::string& hint) { return EndsWithIgnoringCase(company, hint); });
}

std::string SoftwareRegisteredSection::ExtractCompanyFromCopyrightLine(const std::string& line) {
    const std::string normalized = NormalizeDashes(line);
    std::string company = FirstGroup(normalized, COPYRIGHT_YEAR_FIRST_PATTERN);
    if (company.empty()) company = FirstGroup(normalized, COPYRIGHT_COMPANY_FIRST_PATTERN);
    return company;
}

std::string SoftwareRegisteredSection::ResolvePublisherFromInfo(const std::string& info) {
    const std::string text = Trim(info);
    if (text.empty()) return {};
    if (text.starts_with(CREATED_BY_INFO_PREFIX)) return Trim(text.substr(CREATED_BY_INFO_PREFIX.size()));
    std::vector<std::string> candidates;
    for (const auto& line : Lines(text)) {
        std::string company = ExtractCompanyFromCopyrightLine(line);
        if (!company.empty()) candidates.push_back(std::move(company));
    }
    if (candidates.empty()) return {};
    const auto hinted = std::find_if(candidates.rbegin(), candidates.rend(), HasCompanySuffixHint);
    return hinted != candidates.rend() ? *hinted : candidates.back();
}

std::string SoftwareRegisteredSection::UninstallCommand(const std::string& path) {
    std::string quoted;
    quoted.reserve(path.size() + 2);
    for (char c : path) {
        if (c == '\\' || c == '"' || c == '$' || c == '`') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return "sudo rm -rf \"" + quoted + "\"";
}

}  // namespace Korvel::Common
