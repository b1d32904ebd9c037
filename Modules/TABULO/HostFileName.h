#pragma once

#include "Base/Common/Util/HostFileName.h"

namespace Korvel::Tabulo {

/// The module's files are named with the shared library's host file name.
using Korvel::Common::HostFileName;

}  // namespace Korvel::Tabulo
