#include "MediaTags.h"
#include "props/media/BasicFields.h"
#include "props/media/Id3Frames.h"
#include "props/media/Id3Members.h"
#include "props/media/Id3Versions.h"
#include "props/media/MapEntry.h"
#include "props/media/MapRoute.h"
#include "props/media/NamelessStream.h"
#include "props/media/TagMapWriter.h"
#include "props/media/TagText.h"

#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

using namespace TagLib;

namespace {

constexpr bool kNoAudioProperties = false;

void AddEntry(const JsonWrapper& propList, const std::wstring& key, const std::wstring& text, JsonWrapper& result)
{
    JsonWrapper entry = NewTagEntry(propList, key);
    // A list member that is not an object takes no "data" and goes in as it is.
    entry.AddString(L"data", text);
    result.AddDocument(key, entry);
}

void AddPropertyMap(const PropertyMap& map, const JsonWrapper& propList, JsonWrapper& result)
{
    for (const auto& [key, values] : map)
        AddMapEntry(propList, FromTagText(key), values, result);
}

constexpr AudioProperties::ReadStyle kFast = AudioProperties::Fast;

// An ID3v2 header at the start: "ID3", a version the library reads, and a size of 7-bit bytes.
bool StartsWithId3v2(IOStream& stream)
{
    stream.seek(0);
    const ByteVector head = stream.readBlock(10);
    stream.seek(0);
    if (head.size() < 10 || !head.startsWith(ID3v2::Header::fileIdentifier())) return false;
    if (static_cast<unsigned char>(head[3]) < 2 || static_cast<unsigned char>(head[3]) > 4) return false;
    for (unsigned int i = 6; i < 10; ++i) {
        if (static_cast<unsigned char>(head[i]) >= 0x80) return false;
    }
    return true;
}

std::vector<std::wstring> Texts(const StringList& values)
{
    std::vector<std::wstring> texts;
    for (const String& value : values)
        texts.push_back(FromTagText(value));
    return texts;
}

void SetWholeSet(const PropertyMap& map, WrittenTags& written)
{
    written.wholeSet = true;
    written.values.clear();
    for (const auto& [key, values] : map)
        written.values.emplace_back(FromTagText(key), Texts(values));
}

std::wstring Quoted(const std::vector<std::wstring>& values)
{
    std::wstring text;
    for (const std::wstring& value : values)
        text += (text.empty() ? L"\"" : L", \"") + value + L"\"";
    return text.empty() ? L"nothing" : text;
}

bool IsOneOf(const std::wstring& ext, std::initializer_list<const wchar_t*> known)
{
    for (const wchar_t* one : known) {
        if (ext == one) return true;
    }
    return false;
}

enum class Purpose { Reading, Writing };

// The file of the basic-fields route: the kind its content shows; else, by name, a module kind
// (no content check in the library, but their readers check their headers) and, for reading, any
// kind whose reader looks at the file's ends only, so that a tag is found also where the audio is
// not where the content check looks (an ID3v2 tag before anything but frames). Null `ref` when
// the file is of none.
struct BasicFile {
    BasicFile(IOStream& stream, Purpose purpose) : byContent(stream)
    {
        ref = std::make_unique<FileRef>(&byContent, kNoAudioProperties, kFast);
        if (!ref->isNull()) return;
        ref.reset();
        const std::wstring ext = UpperExtension(stream);
        const bool byName = IsOneOf(ext, {L"MOD", L"MODULE", L"NST", L"WOW", L"S3M", L"IT", L"XM"}) ||
                            (purpose == Purpose::Reading && !IsOneOf(ext, {L"FLAC", L"OGG", L"OGA", L"SPX", L"OPUS"}));
        if (byName) ref = std::make_unique<FileRef>(&stream, kNoAudioProperties, kFast);
        if (ref && ref->isNull()) ref.reset();
    }
    NamelessStream byContent; // outlives the reference, which reads through it
    std::unique_ptr<FileRef> ref;
};

void ReadFrames(IOStream& stream, const JsonWrapper& propList, JsonWrapper& result)
{
    MPEG::File file(&stream, kNoAudioProperties, kFast);
    if (!file.isValid()) return;
    ID3v2::Tag* tag = file.ID3v2Tag(false);
    if (tag == nullptr) return;
    NormalizeId3Tag(*tag);
    for (const Id3Member& member : Id3MembersOf(*tag))
        result.AddDocument(member.name, Id3Entry(member, propList));
}

template <typename File> void ReadMap(IOStream& stream, const JsonWrapper& propList, JsonWrapper& result)
{
    File file(&stream, kNoAudioProperties, kFast);
    if (file.isValid()) AddPropertyMap(file.properties(), propList, result);
}

void ReadBasicFields(IOStream& stream, const JsonWrapper& propList, JsonWrapper& result)
{
    // Not by name alone: the library would search a file named as FLAC or Ogg from end to end
    // for the structure it lacks.
    const BasicFile file(stream, Purpose::Reading);
    if (!file.ref) return;
    const Tag* tag = file.ref->tag();
    if (tag != nullptr && !tag->isEmpty()) AddPropertyMap(BasicFieldsOf(*tag), propList, result);
}

// For each member in order, its key with its "data" text split into values; a later member
// replaces an earlier one whose key differs only in letter case.
PropertyMap KeyedValues(JsonView request)
{
    PropertyMap map;
    for (const JsonView member : request)
        map.replace(ToTagText(member.Name()), SplitTagText(MemberText(member, L"data")));
    return map;
}

const wchar_t kCouldNotRead[] = L"The tag library could not read the file's tags";
const wchar_t kCouldNotSave[] = L"The tag library could not save the file";

// Each member writes the frames its name names (see Id3Members.h); the record is the members of
// those names as the saved tag must show them.
bool WriteFrames(IOStream& stream, JsonView request, WrittenTags& written, std::wstring& why)
{
    MPEG::File file(&stream, kNoAudioProperties, kFast);
    if (!file.isValid()) return why = kCouldNotRead, false;
    const ID3v2::Version version = Id3SaveVersion(file);
    // A file without an ID3v2 tag gets one, so that the values are stored.
    const bool newTag = !file.hasID3v2Tag();
    ID3v2::Tag& tag = *file.ID3v2Tag(true);
    NormalizeId3Tag(tag);
    std::vector<std::wstring> names;
    std::vector<ByteVector> ids;
    if (!ApplyId3Request(tag, request, version, names, ids, why)) return false;
    CopyBasicFieldsToId3v1(file, ids);
    // A new ID3v2 tag takes the other basic fields of an ID3v1 tag, since players that find an
    // ID3v2 tag read it alone; an existing one gains nothing it was not sent.
    if (newTag && file.ID3v1Tag() != nullptr) Tag::duplicate(file.ID3v1Tag(), &tag, false);
    written = WrittenTags();
    // A tag left without frames is not saved at all.
    written.id3Version = tag.isEmpty() ? 0 : version == ID3v2::v4 ? 4 : 3;
    written.values = Id3TextsOf(tag, names);
    if (!SaveId3(file, version, true)) return why = kCouldNotSave, false;
    return true;
}

template <typename File> bool WriteMap(IOStream& stream, JsonView request, WrittenTags& written, std::wstring& why)
{
    File file(&stream, kNoAudioProperties, kFast);
    if (!file.isValid()) return why = kCouldNotRead, false;
    WriteWholeMap(*file.tag(), KeyedValues(request));
    SetWholeSet(file.tag()->properties(), written);
    if (!file.save()) return why = kCouldNotSave, false;
    return true;
}

// The route's reading of the file as key -> values: the frames of the written identifiers, or the
// whole set. False when the file cannot be read as the route's kind.
bool ReadBack(IOStream& stream, MediaRoute route, const WrittenTags& written, WrittenTags& found, std::wstring& why)
{
    switch (route) {
    case MediaRoute::Id3v2Frames: {
        MPEG::File file(&stream, kNoAudioProperties, kFast);
        if (!file.isValid()) return why = L"The saved file cannot be read as an MP3 file", false;
        if (!file.hasID3v2Tag() && written.id3Version != 0) return why = L"The saved file has no ID3v2 tag", false;
        ID3v2::Tag& tag = *file.ID3v2Tag(true);
        found.id3Version = file.hasID3v2Tag() ? tag.header()->majorVersion() : 0;
        NormalizeId3Tag(tag);
        std::vector<std::wstring> names;
        for (const auto& [key, values] : written.values)
            names.push_back(key);
        found.values = Id3TextsOf(tag, names);
        return true;
    }
    case MediaRoute::Mp4Map: {
        MP4::File file(&stream, kNoAudioProperties, kFast);
        if (!file.isValid()) return why = L"The saved file cannot be read as an MP4 file", false;
        SetWholeSet(file.properties(), found);
        return true;
    }
    case MediaRoute::AsfMap: {
        ASF::File file(&stream, kNoAudioProperties, kFast);
        if (!file.isValid()) return why = L"The saved file cannot be read as an ASF file", false;
        SetWholeSet(file.properties(), found);
        return true;
    }
    case MediaRoute::TagMap: return ReadMapTagsBack(stream, written, found, why);
    }
    return false;
}

} // namespace

void ReadMediaTags(IOStream& stream, MediaRoute route, const JsonWrapper& propList, JsonWrapper& result)
{
    result.MakeObject();
    switch (route) {
    case MediaRoute::Id3v2Frames: ReadFrames(stream, propList, result); break;
    case MediaRoute::Mp4Map: ReadMap<MP4::File>(stream, propList, result); break;
    case MediaRoute::AsfMap: ReadMap<ASF::File>(stream, propList, result); break;
    case MediaRoute::TagMap: ReadMapTags(stream, propList, result); return;
    }
    if (result.GetCount() == 0) ReadBasicFields(stream, propList, result);
}

bool IsOfRouteKind(IOStream& stream, MediaRoute route, std::wstring& why)
{
    bool matches = false;
    switch (route) {
    case MediaRoute::Id3v2Frames:
        matches = StartsWithId3v2(stream) || MPEG::File::isSupported(&stream);
        if (!matches) why = L"The file is not an MP3 file: no ID3v2 tag and no MPEG frame found";
        break;
    case MediaRoute::Mp4Map:
        matches = MP4::File::isSupported(&stream);
        if (!matches) why = L"The file is not an MP4 file: no MP4 header found";
        break;
    case MediaRoute::AsfMap:
        matches = ASF::File::isSupported(&stream);
        if (!matches) why = L"The file is not an ASF file: no ASF header found";
        break;
    case MediaRoute::TagMap: matches = IsOfMapKind(stream, why); break;
    }
    stream.seek(0);
    return matches;
}

bool WriteMediaTags(IOStream& stream, MediaRoute route, JsonView request, WrittenTags& written, std::wstring& why)
{
    if (!IsOfRouteKind(stream, route, why)) return false;
    switch (route) {
    case MediaRoute::Id3v2Frames: return WriteFrames(stream, request, written, why);
    case MediaRoute::Mp4Map: return WriteMap<MP4::File>(stream, request, written, why);
    case MediaRoute::AsfMap: return WriteMap<ASF::File>(stream, request, written, why);
    case MediaRoute::TagMap: return WriteMapTags(stream, request, written, why);
    }
    return false;
}

bool CheckMediaTags(IOStream& stream, MediaRoute route, const WrittenTags& written, std::wstring& why)
{
    WrittenTags found;
    if (!ReadBack(stream, route, written, found, why)) return false;
    if (written.id3Version != 0 && found.id3Version != written.id3Version) {
        why = L"The saved ID3v2 tag has version 2." + std::to_wstring(found.id3Version) + L", not 2." +
              std::to_wstring(written.id3Version);
        return false;
    }
    for (const auto& [key, values] : written.values) {
        auto at = std::find_if(found.values.begin(), found.values.end(),
                               [&key = key](const auto& entry) { return entry.first == key; });
        const std::vector<std::wstring> none;
        const std::vector<std::wstring>& stored = at == found.values.end() ? none : at->second;
        if (stored != values) {
            why = L"The saved file holds " + Quoted(stored) + L" under " + key + L", not " + Quoted(values);
            return false;
        }
    }
    if (written.wholeSet && found.values.size() != written.values.size()) {
        for (const auto& [key, values] : found.values) {
            auto at = std::find_if(written.values.begin(), written.values.end(),
                                   [&key = key](const auto& entry) { return entry.first == key; });
            if (at == written.values.end()) {
                why = L"The saved file holds " + key + L", which was not written";
                return false;
            }
        }
    }
    return true;
}
