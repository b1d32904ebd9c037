#include "Modules/TABULO/Inventory/HardwareSection.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

namespace Korvel::Tabulo {

namespace {

// The content of an element's first child; empty when it has none.
wxString ElementText(const wxXmlNode* node) {
    return node == nullptr || node->GetChildren() == nullptr ? wxString() : node->GetChildren()->GetContent();
}

// Moves from `node` along `next` while its name is not `name`, logging each node it passes; null
// when a step finds no node.
template <typename Next>
wxXmlNode* WalkUntil(wxXmlNode* node, const char* name, Next next) {
    while (node != nullptr && node->GetName() != name) {
        KLOG_INF(node->GetName().utf8_string());
        node = next(node);
    }
    return node;
}

wxXmlNode* FirstChildOf(wxXmlNode* node) { return node->GetChildren(); }
wxXmlNode* NextSiblingOf(wxXmlNode* node) { return node->GetNext(); }

HardwareInfo DeviceOf(const wxXmlNode* entry) {
    HardwareInfo device;
    for (const wxXmlNode* child = entry->GetChildren(); child != nullptr; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "key") continue;
        const wxString key = ElementText(child);
        wxString* field = key == "_name"            ? &device.name
                          : key == "f_manufacturer" ? &device.manufacturer
                          : key == "g_location_id"  ? &device.pnpDeviceId
                                                    : nullptr;
        if (field == nullptr) continue;
        const wxXmlNode* value = child->GetNext();
        while (value != nullptr && value->GetType() != wxXML_ELEMENT_NODE) value = value->GetNext();
        *field = ElementText(value);
    }
    return device;
}

}  // namespace

void HardwareSection::ParseDevices(const std::string& listing, std::list<HardwareInfo>& devices) {
    wxXmlDocument document;
    bool loaded = false;
    if (!listing.empty()) {
        const wxLogNull quiet;  // a malformed listing is reported below, not by the XML library
        wxMemoryInputStream stream(listing.data(), listing.size());
        loaded = document.Load(stream, "UTF-8");
    }
    wxXmlNode* node = loaded ? document.GetRoot() : nullptr;
    if (node == nullptr) {
        KLOG_ERR("Attempt to read SPUSBDataType failed");
        return;
    }
    node = WalkUntil(node, "key", FirstChildOf);
    if (node != nullptr) node = WalkUntil(node, "array", NextSiblingOf);
    if (node != nullptr) node = WalkUntil(node, "key", FirstChildOf);
    if (node != nullptr) node = WalkUntil(node, "array", NextSiblingOf);
    if (node == nullptr) return;
    for (const wxXmlNode* entry = node->GetChildren(); entry != nullptr; entry = entry->GetNext())
        if (entry->GetType() == wxXML_ELEMENT_NODE) devices.push_back(DeviceOf(entry));
}

void HardwareSection::GetInfo(std::list<HardwareInfo>& devices) {
    const auto result = Korvel::Common::Platform::CommandRunner().Run({"system_profiler", {"-xml", "SPUSBDataType"}});
    ParseDevices(result.output, devices);
}

}  // namespace Korvel::Tabulo
