#include "Tests/Support/FakeCipherMaterial.h"

#include "Tests/Support/Fixtures.h"

namespace Korvel::Testing {

FakeCipherMaterial::FakeCipherMaterial()
    : material(Korvel::Common::Platform::CipherKeyMaterial::FromBytes(ReadFixture("cipher/test-material.bin"))) {}

std::expected<Korvel::Common::Platform::CipherKeyMaterial, std::string> FakeCipherMaterial::Load() const {
    ++loads;
    if (!material) return std::unexpected(std::string("no cipher material in this test"));
    return *material;
}

}  // namespace Korvel::Testing
