// Pushed task messages as they arrive from the broker or the IoT Hub.
#include "CORE/CommunicationSystem/Client/RemoteTaskProcessor.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    std::size_t calls = 0;
    Korvel::CORE::RemoteTaskProcessor processor(
        [&calls](Korvel::Common::ActionParameters parameters, auto, auto, auto) {
            // A task always carries its fixed parameters.
            if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_REQUEST_ID)) __builtin_trap();
            ++calls;
        },
        [&calls](auto, auto) { ++calls; });
    const std::string message(reinterpret_cast<const char*>(data), size);
    processor.ProcessPublish(message);
    if (calls > 1) __builtin_trap();  // one message, at most one call
    (void)Korvel::CORE::RemoteTaskProcessor::DescribeForLog(message);
    return 0;
}
