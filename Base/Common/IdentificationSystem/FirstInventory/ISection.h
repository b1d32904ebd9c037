#pragma once

namespace Korvel::Common {

/// An inventory collector that fills a value of type T from the machine. Owned by its creator
/// through an owning pointer to this interface and destroyed through it.
template <typename T>
class ISection {
public:
    /// Collects from the machine into `info`; each collector says whether it appends or replaces,
    /// and what it leaves on failure.
    virtual void GetInfo(T& info) = 0;
    virtual ~ISection() = default;
};

}  // namespace Korvel::Common
