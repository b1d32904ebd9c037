#pragma once

namespace Korvel::Meterix {

/// The program image of a reported interval; the store does not read it.
struct ImageInfo {};

}  // namespace Korvel::Meterix
