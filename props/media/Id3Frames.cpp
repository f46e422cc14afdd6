/*
 * Sorts ID3v2 frame identifiers into kinds by a first-match rule table, maps request names to
 * identifiers, makes new frames that hold text, and reads and writes frame texts through TagLib's
 * frame classes. Id3FrameIdOf tries the name as an identifier the tag already holds, then as a
 * basic field's frame, then as a bare identifier. MakeId3Frame switches on Id3FrameKindOf, so the
 * class it makes matches the kind's rule. Id3FrameTexts and SetId3FrameTexts pick the frame's
 * class with dynamic_cast, testing UserTextIdentificationFrame before TextIdentificationFrame
 * because in TagLib the first derives from the second.
 */
#include "Id3Frames.h"

#include <taglib/commentsframe.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <cstring>

using namespace TagLib;

namespace {

struct FrameRule {
    const char* id; // a whole identifier, or its first letter when prefix is set
    // When set, only the first byte of id is compared, so "T" matches every identifier that starts
    // with T.
    bool prefix;
    Id3FrameKind kind;
};

// The first rule that matches an identifier gives its kind.
constexpr FrameRule kFrameRules[] = {
    {"TXXX", false, Id3FrameKind::UserText},
    {"WXXX", false, Id3FrameKind::UserLink},
    {"COMM", false, Id3FrameKind::Comment},
    {"USLT", false, Id3FrameKind::Lyrics},
    // Apple's frames that hold text, although their identifiers do not start with T.
    {"WFED", false, Id3FrameKind::Text},
    {"MVNM", false, Id3FrameKind::Text},
    {"MVIN", false, Id3FrameKind::Text},
    {"GRP1", false, Id3FrameKind::Text},
    {"T", true, Id3FrameKind::Text},
    {"W", true, Id3FrameKind::Link},
};

// The frames that hold the basic fields, under the names a file without frames shows them by.
constexpr struct {
    const wchar_t* name;
    const char* id;
} kBasicFieldFrames[] = {
    {L"TITLE", "TIT2"}, {L"ARTIST", "TPE1"}, {L"ALBUM", "TALB"},       {L"COMMENT", "COMM"},
    {L"GENRE", "TCON"}, {L"DATE", "TDRC"},   {L"TRACKNUMBER", "TRCK"},
};

// The name must already be in upper case; callers pass it through AsciiUpper. For example,
// "COMMENT" gives "COMM", and any name not in the table gives an empty vector.
ByteVector FrameOfBasicField(const std::wstring& name)
{
    for (const auto& field : kBasicFieldFrames) {
        // Copies exactly the four identifier bytes, without the terminating zero.
        if (name == field.name) return ByteVector(field.id, 4);
    }
    return ByteVector();
}

// Only a to z change; any other character keeps its case, so AsId3FrameId rejects a name with a
// non-ASCII letter.
std::wstring AsciiUpper(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

// The unique_ptr to the derived class converts to the base pointer on return; ownership passes to
// the caller.
template <typename Frame>
std::unique_ptr<ID3v2::Frame> Described(std::unique_ptr<Frame> frame, const String& description)
{
    frame->setDescription(description);
    return frame;
}

template <typename Frame>
std::unique_ptr<ID3v2::Frame> InLanguage(std::unique_ptr<Frame> frame, const String& description,
                                         const ByteVector& language)
{
    // "XXX" is the language the standard gives for an unknown one, which the library would store
    // anyway; set here, the frame shows before it is saved what it shows after.
    frame->setLanguage(language.size() == 3 ? language : ByteVector("XXX", 3));
    return Described(std::move(frame), description);
}

} // namespace

ByteVector AsId3FrameId(const std::wstring& name)
{
    // The length is checked before the case change: "tit2" gives "TIT2", while "TIT" or "TIT2X"
    // gives empty.
    if (name.size() != 4) return ByteVector();
    ByteVector id;
    for (const wchar_t c : AsciiUpper(name)) {
        if (!(c >= L'A' && c <= L'Z') && !(c >= L'0' && c <= L'9')) return ByteVector();
        id.append(static_cast<char>(c));
    }
    return id;
}

ByteVector Id3FrameIdOf(const ID3v2::Tag& tag, const std::wstring& name)
{
    const ByteVector id = AsId3FrameId(name);
    // A four-letter name that is also a basic field, such as "DATE", stays "DATE" only when the
    // tag holds DATE frames; otherwise it becomes "TDRC".
    if (!id.isEmpty() && tag.frameListMap().contains(id)) return id;
    const ByteVector field = FrameOfBasicField(AsciiUpper(name));
    // Neither matched, so this returns the bare identifier, which is empty for a name that is not
    // one.
    return field.isEmpty() ? id : field;
}

Id3FrameKind Id3FrameKindOf(const ByteVector& id)
{
    // Guards the memcmp below, which reads four bytes.
    if (id.size() != 4) return Id3FrameKind::Binary;
    for (const FrameRule& rule : kFrameRules) {
        // Order matters here. "TXXX" hits its own rule before the "T" prefix, and "WFED" is taken
        // as Text before the "W" prefix could make it a Link.
        if (std::memcmp(id.data(), rule.id, rule.prefix ? 1 : 4) == 0) return rule.kind;
    }
    return Id3FrameKind::Binary;
}

std::unique_ptr<ID3v2::Frame> MakeId3Frame(const ByteVector& id, const String& description, const ByteVector& language)
{
    switch (Id3FrameKindOf(id)) {
    case Id3FrameKind::Text: return std::make_unique<ID3v2::TextIdentificationFrame>(id, String::UTF8);
    case Id3FrameKind::UserText:
        return Described(std::make_unique<ID3v2::UserTextIdentificationFrame>(String::UTF8), description);
    case Id3FrameKind::Comment:
        return InLanguage(std::make_unique<ID3v2::CommentsFrame>(String::UTF8), description, language);
    case Id3FrameKind::Lyrics:
        return InLanguage(std::make_unique<ID3v2::UnsynchronizedLyricsFrame>(String::UTF8), description, language);
    case Id3FrameKind::Link: return std::make_unique<ID3v2::UrlLinkFrame>(id);
    case Id3FrameKind::UserLink: return Described(std::make_unique<ID3v2::UserUrlLinkFrame>(String::UTF8), description);
    // Pictures, private data and other frames without text have no class here, so the caller gets
    // null.
    case Id3FrameKind::Binary: return nullptr;
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

StringList TextsOfUnknownId3Frame(const ID3v2::Frame& frame)
{
    const auto* unknown = dynamic_cast<const ID3v2::UnknownFrame*>(&frame);
    if (unknown == nullptr) return StringList();
    const ByteVector data = unknown->data();
    // The first byte is the encoding. Anything past UTF8, the last of TagLib's encoding types,
    // means the bytes are not a text frame.
    if (data.size() < 2 || static_cast<unsigned char>(data[0]) > String::UTF8) return StringList();
    const auto encoding = static_cast<String::Type>(data[0]);
    // UTF-16 texts end with two zero bytes; Latin-1 and UTF-8 texts end with one.
    const int width = encoding == String::UTF16 || encoding == String::UTF16BE ? 2 : 1;
    StringList texts;
    // Splitting on the terminator, aligned to its width, keeps a zero pair from matching across
    // two UTF-16 characters. The bytes 00 'a' 00 'b' 00 give "a" and "b". The empty last piece
    // after the final terminator is dropped.
    for (const ByteVector& piece : ByteVectorList::split(data.mid(1), ByteVector(width, '\0'), width)) {
        if (!piece.isEmpty()) texts.append(String(piece, encoding));
    }
    return texts;
}

std::optional<StringList> Id3FrameTexts(const ID3v2::Frame& frame)
{
    // The first field of a user text frame is its description, which is dropped so only the values
    // remain.
    if (const auto* user = dynamic_cast<const ID3v2::UserTextIdentificationFrame*>(&frame)) {
        StringList values = user->fieldList();
        if (!values.isEmpty()) values.erase(values.begin());
        return values;
    }
    if (const auto* text = dynamic_cast<const ID3v2::TextIdentificationFrame*>(&frame)) return text->fieldList();
    // This also catches UserUrlLinkFrame, which derives from UrlLinkFrame; only its address is
    // returned.
    if (const auto* link = dynamic_cast<const ID3v2::UrlLinkFrame*>(&frame)) return StringList(link->url());
    if (const auto* comment = dynamic_cast<const ID3v2::CommentsFrame*>(&frame)) return StringList(comment->text());
    if (const auto* lyrics = dynamic_cast<const ID3v2::UnsynchronizedLyricsFrame*>(&frame))
        return StringList(lyrics->text());
    // A T frame that TagLib keeps as raw bytes is parsed by hand. When no text comes out, it falls
    // to nullopt and shows as binary.
    if (frame.frameID().startsWith("T")) {
        const StringList texts = TextsOfUnknownId3Frame(frame);
        if (!texts.isEmpty()) return texts;
    }
    return std::nullopt;
}

bool SetId3FrameTexts(ID3v2::Frame& frame, const StringList& texts)
{
    // Checked before TextIdentificationFrame for the same derivation reason as in Id3FrameTexts;
    // setText keeps the description.
    if (auto* user = dynamic_cast<ID3v2::UserTextIdentificationFrame*>(&frame)) {
        user->setText(texts);
        return true;
    }
    if (auto* text = dynamic_cast<ID3v2::TextIdentificationFrame*>(&frame)) {
        text->setText(texts);
        return true;
    }
    // Kinds that hold a single text refuse both an empty list and a list of several.
    if (texts.size() != 1) return false;
    if (auto* link = dynamic_cast<ID3v2::UrlLinkFrame*>(&frame)) {
        link->setUrl(texts.front());
        return true;
    }
    if (dynamic_cast<ID3v2::CommentsFrame*>(&frame) || dynamic_cast<ID3v2::UnsynchronizedLyricsFrame*>(&frame)) {
        frame.setText(texts.front());
        return true;
    }
    return false;
}
