#pragma once

#include "Base/Common/Platform/CfValue.h"

#include <wx/string.h>

#include <cstdint>
#include <filesystem>

namespace Korvel::Common {

/// Stateless readers over the hardware registry and its typed property values.
class AppleFundation {
public:
    /// The first direct child of `parent` whose name contains `name`, in `child` (the caller
    /// releases it); false and 0 when there is none.
    static bool FindEntryChild(const char* name, unsigned int& parent, unsigned int& child);
    /// The first descendant of `entry`, depth first, whose name contains `name`, or 0; the caller releases it.
    static unsigned int FindRecursiveChildren(unsigned int& entry, const char* name);
    /// The text of a string value as UTF-8; empty for any other value.
    static wxString CreateFromCFStringRef(const Platform::CfValue& text);
    /// The text under `key`: a string, or data read as UTF-8 up to its first zero byte; empty otherwise.
    static wxString GetCFDictionaryStringProperty(const Platform::CfValuePtr& dictionary, const char* key);
    /// The integer under `key`, its bits widened without sign; 0 when absent, -1 for other values.
    static std::int64_t GetCFDictionaryIntergerProperty(const Platform::CfValuePtr& dictionary, const char* key);
    /// The integer getter's result is not 0.
    static bool GetCFDictionaryBoolProperty(const Platform::CfValuePtr& dictionary, const char* key);
    /// The property list stored in `file`, or null when it cannot be read.
    static Platform::CfValuePtr CreateMyPropertyListFromFile(const std::filesystem::path& file);

private:
    /// The value of the first string key equal to `key`, or null.
    static const Platform::CfValue* Lookup(const Platform::CfValuePtr& dictionary, const char* key);
};

}  // namespace Korvel::Common
