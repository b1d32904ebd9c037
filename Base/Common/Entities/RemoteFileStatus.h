#pragma once

namespace Korvel::Common {

/// Verdict of the file-information operations.
enum class RemoteFileStatus {
    Unknown = 0,
    UpdatingOnServer = 1,
    NewVersionOnServer = 2,
    NotFoundOnServer = 3,
    UpToDate = 4,
};

}  // namespace Korvel::Common
