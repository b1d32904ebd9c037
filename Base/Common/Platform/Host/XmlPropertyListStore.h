#pragma once

#include "Base/Common/Platform/IPropertyListStore.h"

#include <string>

namespace Korvel::Common::Platform::Host {

/// Reads XML property lists ("plist" with dict, array, string, integer, real, true, false, data, date).
class XmlPropertyListStore : public IPropertyListStore {
public:
    CfValuePtr Load(const std::filesystem::path& file) override;
    CfValuePtr Parse(const std::string& text) override { return ParseXml(text); }
    /// The property list of an XML text, or null when it is not one.
    static CfValuePtr ParseXml(const std::string& text);
};

}  // namespace Korvel::Common::Platform::Host
