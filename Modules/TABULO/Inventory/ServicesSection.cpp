#include "Modules/TABULO/Inventory/ServicesSection.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <wx/dir.h>
#include <wx/log.h>

#include <deque>

namespace Korvel::Tabulo {

namespace {

namespace Platform = Korvel::Common::Platform;
using Platform::CfValue;

// The value under a text key of a dictionary; null for a missing key or a value that is no dictionary.
const CfValue* Lookup(const Platform::CfValuePtr& list, const std::string& key) {
    if (!list || list->kind != CfValue::Kind::Dictionary) return nullptr;
    for (const auto& [name, value] : list->dictionary)
        if (name.kind == CfValue::Kind::String && name.text == key) return &value;
    return nullptr;
}

// The text of a string value; empty for anything else.
std::string TextOf(const CfValue* value) {
    return value && value->kind == CfValue::Kind::String ? value->text : std::string();
}

}  // namespace

void ServicesSection::GetInfo(std::list<ServiceInfo>& services) {
    for (const auto& process : Platform::ProcessTable().List()) {
        if (process.pid == 0 || process.exe.empty()) continue;
        _runningExecutables[process.exe.string()] = static_cast<std::int32_t>(process.pid);
    }

    const wxLogNull quiet;  // a folder that cannot be opened contributes nothing, without a log line
    std::deque<std::string> folders;
    for (const auto& folder :
         {Platform::SystemPath("/System/Library/LaunchDaemons"), Platform::SystemPath("/Library/LaunchDaemons")})
        folders.push_back(folder.string());
    while (!folders.empty()) {
        const std::string folder = folders.front();
        folders.pop_front();
        if (!wxDir::Exists(wxString::FromUTF8(folder))) continue;
        wxDir dir(wxString::FromUTF8(folder));
        if (!dir.IsOpened()) continue;
        wxString name;
        for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_NO_FOLLOW); found;
             found = dir.GetNext(&name)) {
            if (name.Contains(".plist")) ParsePList(services, folder + "/" + name.utf8_string());
        }
    }
}

void ServicesSection::ParsePList(std::list<ServiceInfo>& services, const std::string& file) {
    const auto list = Platform::PropertyListStore().Load(file);
    ServiceInfo record;
    const std::string label = TextOf(Lookup(list, "Label"));
    record.name = WxStringFromStdString(label);
    record.displayName = record.name;
    std::string command = TextOf(Lookup(list, "Program"));
    if (command.empty()) {
        const CfValue* arguments = Lookup(list, "ProgramArguments");
        if (arguments && arguments->kind == CfValue::Kind::Array && !arguments->array.empty())
            command = TextOf(&arguments->array.front());
    }
    record.command = WxStringFromStdString(command);
    const CfValue* disabled = Lookup(list, "Disabled");
    record.startupMode =
        disabled && disabled->kind == CfValue::Kind::Boolean && disabled->boolean ? "Disabled" : "Enabled";
    record.state = _runningExecutables.contains(command) ? "Running" : "Stopped";
    if (!record.name.empty()) services.push_back(std::move(record));
}

}  // namespace Korvel::Tabulo
