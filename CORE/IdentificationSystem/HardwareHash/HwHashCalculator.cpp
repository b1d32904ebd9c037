#include "CORE/IdentificationSystem/HardwareHash/HwHashCalculator.h"

#include "Base/Common/Security/Md5Digest.h"
#include "Base/Common/Util/Logger.h"

namespace Korvel::CORE::HardwareHash {

HwHashCalculator::HwHashCalculator(const std::string& chassis, const std::string& system, const std::string& baseboard,
                                   const std::string& processor)
    : _chassis(chassis), _system(system), _baseboard(baseboard), _processor(processor) {}

std::string HwHashCalculator::operator()() const {
    // The order and the absence of separators are what stored hashes were made with.
    auto digest = Common::Md5Digest::Of(_chassis + _system + _baseboard + _processor);
    if (!digest) {
        KLOG_ERR("Unable to compute the hardware hash digest");
        return {};
    }
    return *digest;
}

}  // namespace Korvel::CORE::HardwareHash
