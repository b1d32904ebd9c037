#pragma once

#include "Base/Common/Platform/CfValue.h"

#include <filesystem>
#include <string>

namespace Korvel::Common::Platform {

/// Loads property-list files as typed values.
class IPropertyListStore {
public:
    virtual ~IPropertyListStore() = default;
    /// The property list stored in `file`, or null when it cannot be read or parsed.
    virtual CfValuePtr Load(const std::filesystem::path& file) = 0;
    /// The property list held in `text` (a tool's output), or null when it is not one.
    virtual CfValuePtr Parse(const std::string& text) = 0;
};

}  // namespace Korvel::Common::Platform
