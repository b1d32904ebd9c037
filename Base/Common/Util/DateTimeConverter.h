#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <ctime>
#include <string>

namespace Korvel::Common {

/// Instants and date texts to the agent's ISO 8601 form ("...T07:08:09.0000000+00:00") and its
/// display form ("05/06/2024 07:08:09.456"), in local time or UTC by mode. Never throws.
class DateTimeConverter {
public:
    /// Which clock time and offset the epoch conversions use.
    enum TimezoneMode : std::int32_t { Local = 0, Utc = 1, Custom = 2 };

    static constexpr long long MILLISECONDS_PER_SECOND = 1000;

    DateTimeConverter(TimezoneMode mode, std::string const& customOffset);

    /// Milliseconds since the epoch in the ISO form (the fraction is always zero).
    boost::optional<std::string> EpochToISO8601(long long milliseconds) const;
    /// Milliseconds since the epoch as "%m/%d/%Y %H:%M:%S.mmm".
    boost::optional<std::string> EpochToFormattedString(long long milliseconds) const;
    /// Seconds since the epoch, or a "%m/%d/%Y" local date, in the ISO form in UTC.
    boost::optional<std::string> DateStringToISO8601(std::string const& text) const;
    /// The current time in the ISO form.
    boost::optional<std::string> GetCurrentTimeISO8601() const;
    /// The current time in whole milliseconds since the epoch.
    long long GetCurrentTimeEpoch() const;
    /// The machine's current offset from UTC, "+hh:mm" or "-hh:mm".
    boost::optional<std::string> GetCurrentTimezoneOffset() const;
    /// The offset of the mode: the machine's, "+00:00" or the custom text.
    boost::optional<std::string> GetEffectiveTimezoneOffset() const;

private:
    boost::optional<std::tm> GetTimeStructure(std::time_t seconds, bool utc) const;
    static bool IsNumericString(std::string const& text);
    static boost::optional<long long> ParseEpochString(std::string const& text);
    static boost::optional<std::tm> ParseDateString(std::string const& text);
    std::string IsoForm(const std::tm& time, bool utc) const;

    TimezoneMode _mode;
    std::string _customOffset;
};

}  // namespace Korvel::Common
