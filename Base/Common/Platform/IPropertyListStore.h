#pragma once

#include "Base/Common/Platform/CfValue.h"

#include <filesystem>

namespace Korvel::Common::Platform {

/// Loads property-list files as typed values.
class IPropertyListStore {
public:
    virtual ~IPropertyListStore() = default;
    /// The property list stored in `file`, or null when it cannot be read or parsed.
    virtual CfValuePtr Load(const std::filesystem::path& file) = 0;
};

}  // namespace Korvel::Common::Platform
