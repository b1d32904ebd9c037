#pragma once

#include "Base/Common/Platform/IUserDirectory.h"

#include <filesystem>

namespace Korvel::Delvar {

/// Who may open a package's copy in its execution folder. The folders on the way are root's and
/// only crossable by others (0711); the copy itself is the service's alone (0700), except while it
/// is run as a credential user, who then owns it with read and run rights only (0500).

/// Hands the copy to `user` for one run: first owner-only, then owned by that user. False, with
/// the copy left as it was or owner-only, when the system refuses either step.
bool HandCopyTo(const std::filesystem::path& copy, const Korvel::Common::Platform::UserEntry& user);

/// Makes the copy the service's own again (0700). A copy owned by another account is replaced by a
/// new file of the service with the same contents, so that nothing that account still holds open
/// or changes afterwards reaches the file; one owned by the service only loses the bits of group
/// and others. False when the copy is not a plain file or the new file cannot be made; the copy is
/// then at least given to the service in place.
bool ReclaimCopy(const std::filesystem::path& copy);

}  // namespace Korvel::Delvar
