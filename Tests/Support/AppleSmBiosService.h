#pragma once

#include "Tests/Support/SmbiosBuilder.h"
#include "Tests/Support/TestRoot.h"

#include <optional>

namespace Korvel::Testing {

/// Makes the root's fake registry serve an "AppleSMBIOS" service whose "SMBIOS-EPS" and "SMBIOS" data
/// properties hold the given bytes (a property left out when its bytes are absent). Replaces the tree.
void ServeAppleSmBios(TestRoot& root, const std::optional<SmbiosBuilder::Bytes>& entryPoint,
                      const std::optional<SmbiosBuilder::Bytes>& table);
/// Serves the builder's entry point and table.
void ServeAppleSmBios(TestRoot& root, const SmbiosBuilder& builder);

}  // namespace Korvel::Testing
