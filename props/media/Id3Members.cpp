/*
 * Turns each frame of an ID3v2 tag into a named member and applies a JSON request to the tag by
 * those names. Id3MembersOf walks the tag's frames in order, names each one with BaseName plus a
 * "#n" suffix when the name is already taken, and keeps its shown texts; Id3Entry turns one member
 * into a JSON entry. For each request member, ApplyId3Request reads the texts with TextsOf,
 * rebuilds the member list from the tag as it now stands, and uses Resolve to find the frames, or
 * the frame to make. It then removes, sets or adds frames. The names it returns come from a list
 * rebuilt after every change, because adding or removing frames can move the "#n" suffixes.
 */
#include "Id3Members.h"
#include "props/media/Id3Frames.h"
#include "props/media/Id3Versions.h"
#include "props/media/MapEntry.h"
#include "props/media/TagText.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <algorithm>
#include <optional>
#include <set>

using namespace TagLib;

namespace {

// TextsOf compares a member's "data" against its "values" joined with this same separator.
const wchar_t kJoin[] = L"; ";

// Identifier bytes are read as Latin-1, one character per byte.
std::wstring IdText(const ByteVector& id)
{
    return FromTagText(String(id, String::Latin1));
}

// Three characters for a language's stored bytes, whatever they are: JSON names cannot carry a
// zero, which stands there in many files.
std::wstring ShownLanguage(const ByteVector& language)
{
    // A stored language shorter than three bytes is padded with zeros, which show as "?", and a
    // longer one is cut: the bytes 'e','n' give "en?".
    std::wstring shown;
    for (unsigned int i = 0; i < 3; ++i) {
        const unsigned char c = i < language.size() ? static_cast<unsigned char>(language[i]) : 0;
        shown += c >= 0x20 && c < 0x7F ? static_cast<wchar_t>(c) : L'?';
    }
    return shown;
}

// What a frame's kind carries besides its text, as its entry shows it.
struct Qualifiers {
    std::optional<String> description;
    std::optional<std::wstring> language;
    std::optional<String> owner;
    std::optional<int> pictureType;
};

// Each frame falls into at most one branch. Frames of any other class, plain text frames included,
// carry no qualifiers.
Qualifiers QualifiersOf(const ID3v2::Frame& frame)
{
    Qualifiers q;
    if (const auto* f = dynamic_cast<const ID3v2::UserTextIdentificationFrame*>(&frame)) {
        q.description = f->description();
    } else if (const auto* f = dynamic_cast<const ID3v2::UserUrlLinkFrame*>(&frame)) {
        q.description = f->description();
    } else if (const auto* f = dynamic_cast<const ID3v2::CommentsFrame*>(&frame)) {
        q.description = f->description();
        q.language = ShownLanguage(f->language());
    } else if (const auto* f = dynamic_cast<const ID3v2::UnsynchronizedLyricsFrame*>(&frame)) {
        q.description = f->description();
        q.language = ShownLanguage(f->language());
    } else if (const auto* f = dynamic_cast<const ID3v2::PrivateFrame*>(&frame)) {
        q.owner = f->owner();
    } else if (const auto* f = dynamic_cast<const ID3v2::UniqueFileIdentifierFrame*>(&frame)) {
        q.owner = f->owner();
    } else if (const auto* f = dynamic_cast<const ID3v2::AttachedPictureFrame*>(&frame)) {
        q.description = f->description();
        q.pictureType = static_cast<int>(f->type());
    } else if (const auto* f = dynamic_cast<const ID3v2::GeneralEncapsulatedObjectFrame*>(&frame)) {
        q.description = f->description();
    }
    return q;
}

// The name of a frame before any "#n".
std::wstring BaseName(const ID3v2::Frame& frame)
{
    const std::wstring id = IdText(frame.frameID());
    const Qualifiers q = QualifiersOf(frame);
    // The picture type comes first, so a cover picture is named like "APIC:3" and its description
    // is left out.
    if (q.pictureType) return id + L":" + std::to_wstring(*q.pictureType);
    if (q.owner) return id + L":" + FromTagText(*q.owner);
    // Only the kinds that repeat by description are named by it; a picture or an object is not.
    const Id3FrameKind kind = Id3FrameKindOf(frame.frameID());
    // A comment without a description still keeps the last colon, as in "COMM:eng:".
    if (q.language && (kind == Id3FrameKind::Comment || kind == Id3FrameKind::Lyrics))
        return id + L":" + *q.language + L":" + FromTagText(q.description.value_or(String()));
    if (q.description && (kind == Id3FrameKind::UserText || kind == Id3FrameKind::UserLink))
        return id + L":" + FromTagText(*q.description);
    return id;
}

// ID3v1's genre names for its numbers, alone ("13") or in version 2.3's parentheses ("(13)",
// "(13)Rock", "(RX)"), and "((" for a text that starts with a parenthesis; other texts as they
// are. A refinement that repeats the name of its number is shown once.
void AddGenreNames(const String& field, std::vector<std::wstring>& names)
{
    // A numeric code must start with a digit and name a non-empty genre in 0 to 255. Any other
    // code gets no name, so the text is shown as it stands.
    const auto nameOf = [](const String& code) -> std::optional<String> {
        if (code == "RX") return String("Remix");
        if (code == "CR") return String("Cover");
        bool number = false;
        const int n = code.toInt(&number);
        if (number && !code.isEmpty() && code[0] >= L'0' && code[0] <= L'9' && n >= 0 && n <= 255 &&
            !ID3v1::genre(n).isEmpty())
            return ID3v1::genre(n);
        return std::nullopt;
    };
    std::vector<std::wstring> own;
    String rest = field;
    // Consumes leading "(code)" groups. "((" escapes a literal parenthesis, and a missing ")" or
    // an unknown code stops the loop with the rest left as written. For "(13)Rock", close is 3,
    // the code "13" gives "Pop" and the rest is "Rock".
    while (rest.size() > 1 && rest[0] == L'(' && rest[1] != L'(') {
        const int close = rest.find(")");
        if (close < 0) break;
        const std::optional<String> name = nameOf(rest.substr(1, close - 1));
        if (!name) break;
        own.push_back(FromTagText(*name));
        rest = rest.substr(close + 1);
    }
    // "((live)" is shown as "(live)".
    if (rest.startsWith("((")) rest = rest.substr(1);
    if (!rest.isEmpty()) {
        // A bare number such as "13" is also read as its genre name. A rest equal to a name
        // already taken from parentheses, as in "(13)Pop", is not added again.
        const std::optional<String> name = nameOf(rest);
        const std::wstring text = FromTagText(name.value_or(rest));
        if (std::find(own.begin(), own.end(), text) == own.end()) own.push_back(text);
    }
    names.insert(names.end(), own.begin(), own.end());
}

std::vector<std::wstring> ShownTexts(const ID3v2::Frame& frame, const StringList& texts)
{
    std::vector<std::wstring> shown;
    for (const String& text : texts) {
        // Only genre frames get their numbers translated.
        if (frame.frameID() == "TCON")
            AddGenreNames(text, shown);
        else
            shown.push_back(FromTagText(text));
    }
    return shown;
}

// Gives the payload's length where the class exposes one; for other frames, the frame's own size.
uint64_t BinarySize(const ID3v2::Frame& frame)
{
    if (const auto* f = dynamic_cast<const ID3v2::AttachedPictureFrame*>(&frame)) return f->picture().size();
    if (const auto* f = dynamic_cast<const ID3v2::PrivateFrame*>(&frame)) return f->data().size();
    if (const auto* f = dynamic_cast<const ID3v2::UniqueFileIdentifierFrame*>(&frame)) return f->identifier().size();
    if (const auto* f = dynamic_cast<const ID3v2::GeneralEncapsulatedObjectFrame*>(&frame)) return f->object().size();
    return frame.size();
}

std::wstring Joined(const std::vector<std::wstring>& texts)
{
    std::wstring joined;
    for (size_t i = 0; i < texts.size(); ++i)
        joined += (i == 0 ? L"" : kJoin) + texts[i];
    return joined;
}

// The name with the identifier part (before any ':' or '#') in upper case, as members are named.
std::wstring WithUpperIdentifier(std::wstring name)
{
    // Stops at the first ':' or '#', so a description keeps its case: "comm:eng:Notes" becomes
    // "COMM:eng:Notes".
    for (wchar_t& c : name) {
        if (c == L':' || c == L'#') break;
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return name;
}

// The frames a request member names, or the frame it asks to be made.
struct Target {
    // Pointers into the tag, which owns the frames.
    std::vector<ID3v2::Frame*> frames;
    ByteVector id;
    bool make = false; // when there are no frames: make one of `id`
    String description;
    ByteVector language;
};

std::wstring Quoted(const std::wstring& name)
{
    return L"\"" + name + L"\"";
}

std::wstring NoText(const ByteVector& id)
{
    std::wstring why = IdText(id) + L" frames hold no text that could be set";
    if (id == "APIC") why += L"; pictures are set with \"setpicture\"";
    return why;
}

bool Resolve(ID3v2::Tag& tag, const std::vector<Id3Member>& members, const std::wstring& name, bool removing,
             Target& target, std::wstring& why)
{
    // A plain identifier, or a basic field's name: every frame of the identifier.
    if (name.find(L':') == std::wstring::npos && name.find(L'#') == std::wstring::npos) {
        target.id = Id3FrameIdOf(tag, name);
        // The comma expression sets the reason, then returns false.
        if (target.id.isEmpty()) return why = Quoted(name) + L" is not an ID3v2 frame identifier", false;
        for (ID3v2::Frame* frame : tag.frameList(target.id))
            target.frames.push_back(frame);
        target.make = target.frames.empty();
        return true;
    }
    // A member's own name: that frame.
    const std::wstring wanted = WithUpperIdentifier(name);
    const auto named =
        std::find_if(members.begin(), members.end(), [&](const Id3Member& m) { return m.name == wanted; });
    if (named != members.end()) {
        target.id = named->frame->frameID();
        // The member holds a const pointer. Finding the same frame in the tag's own list gives the
        // non-const pointer needed for writing.
        for (ID3v2::Frame* frame : tag.frameList()) {
            if (frame == named->frame) target.frames.push_back(frame);
        }
        return true;
    }
    // A frame to be made from what the name says.
    const size_t colon = wanted.find(L':');
    const size_t hash = wanted.find(L'#');
    // The identifier part ends at the first ':' or '#'; std::min also works when one of them is
    // npos. For example, "TXXX:Mood" gives "TXXX".
    target.id = AsId3FrameId(wanted.substr(0, std::min(colon, hash)));
    if (target.id.isEmpty()) return why = Quoted(name) + L" is not an ID3v2 frame identifier", false;
    // Removing a frame that no member names succeeds and changes nothing, since there are no
    // frames.
    if (removing) return true; // nothing of that name to remove
    // A "#n" name that no member holds, such as "TIT2#2", cannot be made. Past this test a colon
    // always exists, so colon + 1 is in range.
    if (hash < colon) return why = L"The tag has no frame " + Quoted(name), false;
    const std::wstring id = IdText(target.id);
    const std::wstring rest = wanted.substr(colon + 1);
    target.make = true;
    switch (Id3FrameKindOf(target.id)) {
    case Id3FrameKind::UserText:
    case Id3FrameKind::UserLink: target.description = ToTagText(rest); return true;
    case Id3FrameKind::Comment:
    case Id3FrameKind::Lyrics:
        // The rest must be three printable ASCII characters, then ':'. For example,
        // "COMM:eng:Notes" gives the language "eng" and the description "Notes".
        if (rest.size() < 4 || rest[3] != L':' ||
            std::any_of(rest.begin(), rest.begin() + 3, [](wchar_t c) { return c < 0x20 || c >= 0x7F; }))
            return why = id + L" names take a language of three letters and a description: \"" + id +
                         L":eng:<description>\"",
                   false;
        // Narrowing the wide characters to bytes keeps them whole, because the test above allows
        // only printable ASCII.
        target.language = ByteVector(std::string(rest.begin(), rest.begin() + 3).c_str(), 3);
        target.description = ToTagText(rest.substr(4));
        return true;
    case Id3FrameKind::Binary: return why = NoText(target.id), false;
    case Id3FrameKind::Text:
    case Id3FrameKind::Link: break;
    }
    // Text and link frames carry no description, so a name like "TIT2:x" is refused.
    return why = id + L" frames have no description: name them \"" + id + L"\"", false;
}

// The texts a member asks for; none to remove. False when it names none.
bool TextsOf(const std::wstring& name, JsonView member, StringList& texts, std::wstring& why)
{
    bool remove = false;
    // "remove": true leaves texts empty and counts as given, which the caller treats as a removal.
    if (member.Member(L"remove").GetBool(remove) && remove) return true;
    const JsonView data = member.Member(L"data");
    const JsonView values = member.Member(L"values");
    if (values.IsArray()) {
        std::vector<std::wstring> given;
        for (const JsonView value : values) {
            std::wstring text;
            if (!value.IsString() || !value.GetText(text))
                return why = Quoted(name) + L" has \"values\" that are not all texts", false;
            given.push_back(text);
        }
        // "values" win only when "data" is missing or equals their joined text. Values ["a","b"]
        // with "data" "a; b" give two texts; any other "data" falls to the "data" route below.
        if (data.IsEmpty() || MemberText(member, L"data") == Joined(given)) {
            for (const std::wstring& text : given)
                texts.append(ToTagText(text));
            return true;
        }
    }
    if (data.IsEmpty()) return why = Quoted(name) + L" gives no \"data\" to write", false;
    const std::wstring text = MemberText(member, L"data");
    // Text frames hold several values, shown joined as on every other route and split back so;
    // comments, lyrics and links hold one text.
    if (!name.empty() && name[0] == L'T') {
        texts = SplitTagText(text);
    } else if (!text.empty()) {
        texts.append(ToTagText(text));
    }
    return true;
}

// A linear search by pointer; null when no member holds the frame.
const Id3Member* MemberOf(const std::vector<Id3Member>& members, const ID3v2::Frame* frame)
{
    for (const Id3Member& member : members) {
        if (member.frame == frame) return &member;
    }
    return nullptr;
}

void AddOnce(std::vector<std::wstring>& names, const std::wstring& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

} // namespace

std::vector<Id3Member> Id3MembersOf(const ID3v2::Tag& tag)
{
    std::vector<Id3Member> members;
    std::set<std::wstring> taken;
    for (const ID3v2::Frame* frame : tag.frameList()) {
        Id3Member member;
        member.frame = frame;
        const std::wstring base = BaseName(*frame);
        member.name = base;
        // Suffixes start at 2: three frames named TXXX:mood become "TXXX:mood", "TXXX:mood#2" and
        // "TXXX:mood#3".
        for (int n = 2; taken.count(member.name) != 0; ++n)
            member.name = base + L"#" + std::to_wstring(n);
        taken.insert(member.name);
        // nullopt from Id3FrameTexts marks the member as binary, and it gets no texts.
        if (const std::optional<StringList> texts = Id3FrameTexts(*frame))
            member.texts = ShownTexts(*frame, *texts);
        else
            member.binary = true;
        members.push_back(std::move(member));
    }
    return members;
}

JsonWrapper Id3Entry(const Id3Member& member, const JsonWrapper& propList)
{
    const std::wstring id = IdText(member.frame->frameID());
    // The entry for the member's full name is preferred; the entry for its bare identifier is the
    // fallback.
    JsonView known = propList.Member(member.name);
    if (known.IsEmpty()) known = propList.Member(id);
    JsonWrapper entry;
    if (!known.IsEmpty()) {
        entry = known.Copy();
    } else {
        entry.MakeObject();
        entry.AddString(L"name", member.name);
        entry.AddString(L"type", L"String");
    }
    entry.AddString(L"data", Joined(member.texts));
    // "values" is added only for two or more texts; "data" alone stands for one.
    if (member.texts.size() > 1) {
        JsonWrapper values;
        values.MakeArray();
        for (const std::wstring& text : member.texts)
            values.AppendString(text);
        entry.AddDocument(L"values", values);
    }
    entry.AddString(L"frame", id);
    const Qualifiers q = QualifiersOf(*member.frame);
    if (q.description) entry.AddString(L"description", FromTagText(*q.description));
    if (q.language) entry.AddString(L"language", *q.language);
    if (q.owner) entry.AddString(L"owner", FromTagText(*q.owner));
    if (q.pictureType) entry.AddNumber(L"picturetype", *q.pictureType);
    if (member.binary) {
        entry.AddBool(L"binary", true);
        entry.AddNumber(L"size", static_cast<double>(BinarySize(*member.frame)));
    }
    return entry;
}

bool ApplyId3Request(ID3v2::Tag& tag, JsonView request, ID3v2::Version version, std::vector<std::wstring>& names,
                     std::vector<ByteVector>& touchedIds, std::wstring& why)
{
    std::vector<const ID3v2::Frame*> touched;
    std::vector<std::wstring> removed;
    for (const JsonView member : request) {
        const std::wstring name = member.Name();
        StringList texts;
        std::wstring noTexts;
        const bool given = TextsOf(name, member, texts, noTexts);
        // Rebuilt on every pass, because an earlier member may have added or removed frames, which
        // changes names and pointers.
        const std::vector<Id3Member> members = Id3MembersOf(tag);
        Target target;
        // A name that names no frame is the first thing to say of a member.
        if (!Resolve(tag, members, name, !given || texts.isEmpty(), target, why)) return false;
        if (!given) return why = noTexts, false;
        // An identifier is recorded even when its frames are only removed.
        if (std::find(touchedIds.begin(), touchedIds.end(), target.id) == touchedIds.end())
            touchedIds.push_back(target.id);
        if (texts.isEmpty()) {
            for (ID3v2::Frame* frame : target.frames) {
                // The name is taken before removal, while the member list still holds the frame;
                // the frames here all come from the tag, so each one has a member.
                AddOnce(removed, MemberOf(members, frame)->name);
                // TagLib's removeFrame deletes the frame by default, so its pointer is dropped
                // from touched before it dangles.
                touched.erase(std::remove(touched.begin(), touched.end(), frame), touched.end());
                tag.removeFrame(frame);
            }
            continue;
        }
        if (const std::wstring refusal = Id3FrameRefusal(target.id, version); !refusal.empty())
            return why = refusal, false;
        if (const std::wstring refusal = Id3TextRefusal(target.id, texts, version); !refusal.empty())
            return why = refusal, false;
        std::unique_ptr<ID3v2::Frame> made;
        // A made frame gets its texts before the tag takes it. If any step fails, the unique_ptr
        // frees it.
        if (target.make) {
            made = MakeId3Frame(target.id, target.description, target.language);
            if (!made) return why = NoText(target.id), false;
            target.frames.push_back(made.get());
        }
        for (ID3v2::Frame* frame : target.frames) {
            // Frames that TagLib keeps as raw bytes are refused even when their texts can be read.
            if (!Id3FrameTexts(*frame) || dynamic_cast<const ID3v2::UnknownFrame*>(frame))
                return why = NoText(target.id), false;
            if (!SetId3FrameTexts(*frame, texts))
                return why = IdText(target.id) + L" frames hold one text, not several values", false;
            if (std::find(touched.begin(), touched.end(), frame) == touched.end()) touched.push_back(frame);
        }
        // The tag takes ownership of the made frame.
        if (made) tag.addFrame(made.release());
    }
    // Names come from the final tag: first those of frames written or made, then those removed,
    // with no name twice.
    const std::vector<Id3Member> members = Id3MembersOf(tag);
    names.clear();
    for (const ID3v2::Frame* frame : touched)
        AddOnce(names, MemberOf(members, frame)->name);
    for (const std::wstring& name : removed)
        AddOnce(names, name);
    return true;
}

Id3Texts Id3TextsOf(const ID3v2::Tag& tag, const std::vector<std::wstring>& names)
{
    const std::vector<Id3Member> members = Id3MembersOf(tag);
    Id3Texts texts;
    for (const std::wstring& name : names) {
        auto found =
            std::find_if(members.begin(), members.end(), [&name](const Id3Member& m) { return m.name == name; });
        // A name that matches no member gets an empty list of texts.
        texts.emplace_back(name, found == members.end() ? std::vector<std::wstring>() : found->texts);
    }
    return texts;
}
