#include "TagMapWriter.h"
#include "props/media/MapEntry.h"
#include "props/media/TagText.h"

#include <utility>

using namespace TagLib;

namespace {

struct Mp4Items {
    using Tag = MP4::Tag;
    static MP4::ItemMap All(const Tag& tag) { return tag.itemMap(); }
    static void Put(Tag& tag, const String& name, const MP4::Item& item) { tag.setItem(name, item); }
    static void Remove(Tag& tag, const String& name) { tag.removeItem(name); }
};

struct AsfAttributes {
    using Tag = ASF::Tag;
    static ASF::AttributeListMap All(const Tag& tag) { return tag.attributeListMap(); }
    static void Put(Tag& tag, const String& name, const ASF::AttributeList& list) { tag.setAttribute(name, list); }
    static void Remove(Tag& tag, const String& name) { tag.removeItem(name); }
};

// The one key an item shows under, with its values; an empty key when it shows under none or
// several.
template <typename Items, typename Item> std::pair<String, StringList> Shown(const String& name, const Item& item)
{
    typename Items::Tag alone;
    Items::Put(alone, name, item);
    const PropertyMap shown = alone.properties();
    if (shown.size() != 1) return {};
    return *shown.begin();
}

// The values to hand over: a key whose values read as what reading shows for it now takes the
// values the tag holds now (a number shown as no text, several values of an item); any other key
// without values is left out, which removes it, since the library would store an empty item.
PropertyMap WithUnchangedKept(const PropertyMap& values, const PropertyMap& current)
{
    PropertyMap wanted = values;
    for (const auto& [key, list] : values) {
        const PropertyMap::ConstIterator now = current.find(key);
        if (now != current.end() && ShownTagText(now->second) == ShownTagText(list))
            wanted.replace(key, now->second);
        else if (list.isEmpty())
            wanted.erase(key);
    }
    return wanted;
}

template <typename Items> void WriteWhole(typename Items::Tag& tag, const PropertyMap& values)
{
    const PropertyMap wanted = WithUnchangedKept(values, tag.properties());
    const auto before = Items::All(tag);
    tag.setProperties(wanted);
    for (const auto& [name, stored] : before) {
        const auto [key, values] = Shown<Items>(name, stored);
        if (key.isEmpty()) continue; // an item the library shows under no key was never touched
        const PropertyMap::ConstIterator sent = wanted.find(key);
        if (sent == wanted.end()) continue;
        // The library stores a key it sets under a name of its own (a freeform "iTunNORM" as
        // "ITUNNORM"): the value goes back under the file's name.
        for (const auto& [now, item] : Items::All(tag)) {
            if (now == name || before.contains(now) || Shown<Items>(now, item).first != key) continue;
            Items::Remove(tag, now);
            if (!tag.contains(name)) Items::Put(tag, name, item);
        }
        // An item the library rebuilt from exactly the texts it shows for it goes back as stored.
        if (tag.contains(name) && sent->second == values) Items::Put(tag, name, stored);
    }
}

} // namespace

void WriteWholeMap(MP4::Tag& tag, const PropertyMap& values)
{
    WriteWhole<Mp4Items>(tag, values);
}

void WriteWholeMap(ASF::Tag& tag, const PropertyMap& values)
{
    WriteWhole<AsfAttributes>(tag, values);
}
