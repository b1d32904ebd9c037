#pragma once

// Readers of the texts the first-inventory collectors get from system tools and files. They take
// the text and nothing else, so malformed or hostile input can be exercised directly.

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::CORE::ToolText {

/// The value of `option` in a DHCP packet as `ipconfig getpacket` prints it: of every line that
/// contains the option name, the text between its first and second ":" (to the end of the line with
/// one ":", nothing with none) without "{", "}" and blanks; several lines joined by line feeds.
std::string PacketOption(const std::string& packet, const std::string& option);

/// The vendor of the interface whose "IOMACAddress" is `searchKey` (lower-case hexadecimal without
/// ":") in an `ioreg -l` listing: of the lines that contain "IOVendor" (in double quotes) on an
/// address line or within the 20 lines after one, the text after the first " = " (up to a further
/// " = "), several joined by line feeds; double quotes removed and blanks trimmed. Empty when
/// nothing is found. One pass over the listing.
std::string VendorNear(const std::string& listing, const std::string& searchKey);

/// The domain of a resolver configuration: the first line that contains "domain" with every
/// "domain " removed, or, failing that on the same line, one that contains "search" with every
/// "search " removed; empty when no line matches.
std::string DomainFromResolver(const std::string& resolverText);

/// The text of the line after the first line that contains "LeaseStartDate" in a lease file, with
/// "<date>" and "</date>" removed when it contains "date" and leading white space dropped; empty
/// when there is no such line.
std::string LeaseStartText(const std::string& leaseFile);

/// Seconds since 1970-01-01 UTC of a time written as "%Y-%m-%dT%H:%M:%SZ"; empty when the text
/// does not read in that format.
std::optional<std::int64_t> UtcSeconds(const std::string& text);

}  // namespace Korvel::CORE::ToolText
