// The reference document of the asset inventory as the next incremental run reads it back: any
// text either becomes a previous document or raises a reader's error, and the comparison of a
// document read back with a copy of itself writes its (compact, object or null) text.
#include "Base/Common/Platform/NestingLimit.h"
#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"
#include "Modules/TABULO/IncrementalInventory/TabuloIncrementalInventory.h"
#include "fuzz/FuzzLogging.h"

#include <boost/property_tree/json_parser.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    boost::property_tree::ptree tree;
    try {
        Korvel::Common::NestingLimit::ReadJson(std::string(reinterpret_cast<const char*>(data), size), tree);
    } catch (const boost::property_tree::json_parser_error&) {
        return 0;
    }
    std::unique_ptr<Korvel::Tabulo::InventoryTabuloInfo> previous;
    try {
        previous = std::make_unique<Korvel::Tabulo::InventoryTabuloInfo>(tree);
    } catch (const std::exception&) {
        return 0;  // a missing section or a record that cannot be read: the run sends a total
    }
    auto current = std::make_unique<Korvel::Tabulo::InventoryTabuloInfo>(*previous);
    const auto changes = Korvel::Tabulo::TabuloIncrementalInventory(std::move(previous), std::move(current))
                             .GenerateIncrementalInventoryTabulo();
    const std::string text = static_cast<json::JSON>(*changes).strUgly();
    if (text != "null" && text.front() != '{') __builtin_trap();
    return 0;
}
