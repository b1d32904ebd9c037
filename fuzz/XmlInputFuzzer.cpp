// XML documents walked with the cursor reader.
#include "Base/Common/Util/XmlInputStream.h"
#include "fuzz/FuzzLogging.h"

#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    wxMemoryInputStream in(data, size);
    Korvel::Common::XmlInputStream xml(in);
    // Walk the whole tree depth first, reading every node.
    for (int steps = 0; steps < 10000; ++steps) {
        xml.GetName();
        xml.ReadElementValue();
        xml.ReadAttribute("id");
        if (xml.EnumerateChildren()) continue;
        if (xml.GetName().empty()) break;
        while (!xml.Next()) {
            xml.SelectParent();
            if (xml.GetName().empty()) return 0;
        }
    }
    return 0;
}
