#include "CORE/IdentificationSystem/Private/FirstInventory/OperatingSystemInventory.h"

#include "Base/Common/Entities/OperatingSystemType.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CollectorRules.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ToolTextReaders.h"

#include <boost/algorithm/string/case_conv.hpp>

namespace Korvel::CORE {

using Common::OperatingSystemInfo;

const std::map<std::string, std::string> languageMap = {
    {"es-419", "Espanol (Latinoamerica)"}, {"es-ES", "Espanol (Espana)"},   {"en-US", "Ingles (EE.UU)"},
    {"en-GB", "Ingles (Reino Unido)"},     {"pt-BR", "Portugues (Brasil)"}, {"pt-PT", "Portugues (Portugal)"},
};

namespace {

bool HoldsBook(const std::string& output) {
    return !output.empty() && boost::algorithm::to_lower_copy(output).find("book") != std::string::npos;
}

}  // namespace

std::string OperatingSystemInventory::ModelCommand() {
    return Common::Platform::SystemPath("/usr/sbin/system_profiler").string() +
           " SPHardwareDataType | grep \"Model Name\"";
}

std::filesystem::path OperatingSystemInventory::SetupDoneFile() {
    return Common::Platform::SystemPath("/private/var/db/.AppleSetupDone");
}

std::filesystem::path DomainInventory::ResolverFile() { return Common::Platform::SystemPath("/etc/resolv.conf"); }

OperatingSystemInventory::OperatingSystemInventory(std::unique_ptr<Common::ISystemWrapper> system)
    : _system(RequireAccess(std::move(system), SYSTEM_IS_NULL)) {}

std::string OperatingSystemInventory::GetLanguage(const std::string& code) const {
    const auto found = languageMap.find(code);
    if (found != languageMap.end()) return found->second;
    KLOG_DBG("Language " + code + " not defined in language Map");
    return code;
}

bool OperatingSystemInventory::isLaptop() {
    KLOG_DET(">>");
    const bool laptop =
        HoldsBook(_system->RunCommand(ModelCommand())) || HoldsBook(_system->RunCommand(PRODUCT_COMMAND));
    KLOG_DET("<<");
    return laptop;
}

void OperatingSystemInventory::FillManufacturer(OperatingSystemInfo&) { KLOG_DET("Linux only"); }

std::string OperatingSystemInventory::GetArchitecture() {
    KLOG_DET("Windows only");
    return {};
}

std::string OperatingSystemInventory::GetDisplayVersion() {
    KLOG_DET("Windows only");
    return {};
}

void GetVersion(OperatingSystemInfo& info) {
    const auto output = Common::CommandRunner::ExecCommand(OperatingSystemInventory::VERSION_COMMAND);
    if (output.empty()) return;
    boost::property_tree::ptree tree;
    Common::MacXMLToJSONParser(output, tree).Parse("plist.array");
    if (const auto version = Common::MacXMLToJSONParser::SearchNode(tree, "os_version"))
        info.version = WxStringFromStdString(version->data());
}

OperatingSystemInfo OperatingSystemInventory::GetInfo() {
    OperatingSystemInfo info;
    std::string languages;
    for (const auto& code : Common::Platform::HostFacts().PreferredLanguages()) {
        if (!languages.empty()) languages += ",";
        languages += GetLanguage(code);
    }
    info.language = WxStringFromStdString(languages);
    info.platformName = "Mac";
    info.manufacturer = "Apple Inc.";
    info.path = "/";
    info.architecture = "64-bit";
    info.name = WxStringFromStdString(_system->RunCommand(NAME_COMMAND));
    info.locale = WxStringFromStdString(_system->RunCommand(LOCALE_COMMAND));
    GetVersion(info);
    if (const auto kernel = Common::Platform::HostFacts().Kernel())
        info.kernel = WxStringFromStdString(kernel->systemName + " " + kernel->release);
    info.type = WxStringFromStdString(Common::OperatingSystemType::ToString(
        isLaptop() ? Common::OperatingSystemType::Laptop : Common::OperatingSystemType::Workstation));

    const auto field = [](const char* label, const wxString& value) { KLOG_DBG(std::string(label) + ToUtf8(value)); };
    KLOG_DBG("===============================");
    KLOG_DBG("OperatingSystemSection::GetInfo");
    KLOG_DBG("===============================");
    field(">Name ", info.name);
    field(">Architecture ", info.architecture);
    field(">Manufacturer ", info.manufacturer);
    field(">BuildType ", info.kernel);
    field(">Type ", info.type);
    field(">CSDVersion ", info.extra);
    field(">Version ", info.version);
    field(">Serial ", info.serial);
    field(">RegisteredUser ", info.owner);
    field(">Organization ", info.company);
    field(">WindowsDirectory ", info.path);
    field(">OSLanguage ", info.language);
    field(">Locale ", info.locale);
    field(">Platform ", info.platformName);

    const auto created = Common::Platform::HostFacts().CreationTime(SetupDoneFile());
    if (created) {
        info.installDate = std::chrono::duration_cast<std::chrono::milliseconds>(created->time_since_epoch());
        KLOG_DBG(">InstallDate " + std::to_string(info.installDate->count()));
    }
    return info;
}

std::string DomainInventory::GetInfo() {
    KLOG_DET(">>");
    const auto text = ReadFile(boost::filesystem::path(ResolverFile().string()));
    if (!text) return {};
    auto domain = ToolText::DomainFromResolver(*text);
    if (domain.empty()) KLOG_DET("<<");
    return domain;
}

}  // namespace Korvel::CORE
