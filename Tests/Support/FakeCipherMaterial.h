#pragma once

#include "Base/Common/Platform/ICipherMaterial.h"

#include <optional>
#include <string>

namespace Korvel::Testing {

/// Key material set by the test: the test-only fixture by default, or none.
class FakeCipherMaterial : public Korvel::Common::Platform::ICipherMaterial {
public:
    /// Loads Tests/Fixtures/cipher/test-material.bin (test-only material).
    FakeCipherMaterial();
    std::expected<Korvel::Common::Platform::CipherKeyMaterial, std::string> Load() const override;

    /// The material handed out; empty makes every agent-cipher operation fail.
    std::optional<Korvel::Common::Platform::CipherKeyMaterial> material;
    /// Number of Load calls.
    mutable int loads = 0;
};

}  // namespace Korvel::Testing
