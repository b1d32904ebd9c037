#pragma once

namespace Korvel::Common::IO::HTTP {

/// Form of a request or response body: 0 JSON, anything else XML.
enum BodyContentType { JSON = 0, XML = 1 };

}  // namespace Korvel::Common::IO::HTTP
