#pragma once

#include "Base/Common/Entities/FileInformationRequestInfo.h"

#include <wx/datetime.h>

namespace Korvel::Common {

/// A file-information request with the local copy's modification date.
class FileVersionInformationRequest : public FileInformationRequestInfo {
public:
    /// The Unix epoch by default.
    wxDateTime modificationDate{static_cast<time_t>(0)};
};

}  // namespace Korvel::Common
