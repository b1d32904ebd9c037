#pragma once

// A filled asset-inventory document as the benchmark and the probe's shell test use it.

#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"

#include <cstddef>

namespace Korvel::Testing {

/// A machine with `applications` installed applications, `services` services, 150 users and 150
/// groups, 20 printers and 20 shared folders, a few entries in every other list, the six single
/// sections and a location. Texts hold non-ASCII letters, quotes and backslashes; floating values
/// have a fractional part and at most six significant digits; the fields that the readers do not
/// read back (chassis serial, "vpro", "winList") stay empty, so the document reads back equal.
Korvel::Tabulo::InventoryTabuloInfo SampleInventory(std::size_t applications, std::size_t services);

}  // namespace Korvel::Testing
