#pragma once

#include "Base/Common/Platform/CfValue.h"

#include <cstdint>
#include <string>

namespace Korvel::Common::Platform {

/// A registry object handle (entry or iterator); 0 means none.
using RegistryObject = std::uint32_t;

/// The hardware registry in its "IOService" plane. Every entry and iterator handed out is retained
/// for the caller, who releases it once.
class IRegistry {
public:
    virtual ~IRegistry() = default;
    /// The first entry of the class `className`, or 0.
    virtual RegistryObject MatchingService(const std::string& className) = 0;
    /// An iterator over the children of `entry`, or 0 when the entry is unknown.
    virtual RegistryObject ChildIterator(RegistryObject entry) = 0;
    /// The next child of an iterator, or 0 when exhausted.
    virtual RegistryObject IteratorNext(RegistryObject iterator) = 0;
    /// The first child of `entry`, or 0.
    virtual RegistryObject FirstChild(RegistryObject entry) = 0;
    /// The entry's registry name; empty for an unknown entry.
    virtual std::string Name(RegistryObject entry) = 0;
    /// The entry's property dictionary, or null.
    virtual CfValuePtr Properties(RegistryObject entry) = 0;
    /// The first media entry whose BSD name is `bsdName` (IOBSDNameMatching), or 0. A registry
    /// that knows no BSD names finds none.
    virtual RegistryObject MatchingBsdName(const std::string& /*bsdName*/) { return 0; }
    /// The parent of `entry` in the "IOService" plane (retained for the caller), or 0. A registry
    /// that keeps no tree has none.
    virtual RegistryObject Parent(RegistryObject /*entry*/) { return 0; }
    /// An iterator over every entry of the class `className` in registry order (IteratorNext hands
    /// them out), or 0 when the lookup cannot be made. A registry that knows no classes has none.
    virtual RegistryObject MatchingServices(const std::string& /*className*/) { return 0; }
    /// Gives up one hold on an entry or iterator.
    virtual void Release(RegistryObject object) = 0;
};

}  // namespace Korvel::Common::Platform
