#pragma once

#include "Base/Common/Platform/IRegistry.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// A registry tree loaded from a JSON fixture (Tests/Fixtures/ioreg/*.json). Each node is
/// {"name", "class", "properties": [[key, value], ...], "children": [...]}; a value is a JSON string
/// (CF string), true/false, {"type": "SInt32", "value": -1} (number), {"data": "<hex>"},
/// {"date": "..."}, a JSON array, or {"dict": [[key, value], ...]}. Counts holds and releases.
class FakeRegistry : public Korvel::Common::Platform::IRegistry {
public:
    using RegistryObject = Korvel::Common::Platform::RegistryObject;

    /// One value of this fixture format from its JSON text (as other fakes' fixtures use it).
    static Korvel::Common::Platform::CfValue FixtureValue(const std::string& json);

    /// Replaces the tree with the one in `file`; throws on a malformed fixture.
    void Load(const std::filesystem::path& file);
    /// The root entry (not retained: the test does not release it).
    RegistryObject Root() const { return _nodes.empty() ? 0 : 1; }
    /// The first entry of a name in tree order (not retained), or 0.
    RegistryObject EntryNamed(const std::string& name) const;

    /// Holds handed out and not yet released, by object.
    std::map<RegistryObject, int> Outstanding() const;
    /// Releases of objects never handed out or released too often.
    std::vector<std::string> Problems() const;
    /// How often an entry was released.
    int ReleaseCount(RegistryObject entry) const;

    RegistryObject MatchingService(const std::string& className) override;
    RegistryObject ChildIterator(RegistryObject entry) override;
    RegistryObject IteratorNext(RegistryObject iterator) override;
    RegistryObject FirstChild(RegistryObject entry) override;
    std::string Name(RegistryObject entry) override;
    Korvel::Common::Platform::CfValuePtr Properties(RegistryObject entry) override;
    /// The tree parent of an entry (retained), 0 for the root or an unknown entry.
    RegistryObject Parent(RegistryObject entry) override;
    void Release(RegistryObject object) override;
    /// The first entry in tree order whose "BSD Name" property is the string `bsdName`.
    RegistryObject MatchingBsdName(const std::string& bsdName) override;
    /// An iterator over the entries of the class in tree order (retained; each entry handed out too).
    RegistryObject MatchingServices(const std::string& className) override;

private:
    struct Node {
        std::string name;
        std::string className;
        Korvel::Common::Platform::CfValuePtr properties;
        std::vector<RegistryObject> children;
    };
    /// Walks the children of `entry`, or, when `matches` is set, the entries of a class.
    struct Iterator {
        RegistryObject entry;
        std::size_t next = 0;
        std::vector<RegistryObject> matches;
        bool matching = false;
    };
    static constexpr RegistryObject ITERATOR_BASE = 0x10000;

    const Node* Find(RegistryObject entry) const;
    RegistryObject HandOut(RegistryObject object);

    mutable std::mutex _mutex;
    std::vector<Node> _nodes;
    std::map<RegistryObject, Iterator> _iterators;
    RegistryObject _nextIterator = ITERATOR_BASE;
    std::map<RegistryObject, int> _held;
    std::map<RegistryObject, int> _released;
    std::vector<std::string> _problems;
};

}  // namespace Korvel::Testing
