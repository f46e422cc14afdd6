#pragma once
// The frames of an ID3v2 tag as the members of "media", one member per frame, and the members of
// a "setprops" request applied to the tag by those names.
//
// Names. A frame that repeats by nature is named with what tells it from the others of its kind:
// "TXXX:<description>", "WXXX:<description>", "COMM:<language>:<description>",
// "USLT:<language>:<description>", "PRIV:<owner>", "UFID:<owner>", "APIC:<picture type number>";
// every other frame by its identifier. A language is its three stored bytes, each that is not
// printable ASCII shown as "?". A name an earlier frame has taken gets "#2", "#3", ... after it,
// so that no two members share a name.
//
// Texts. "data" is a text frame's value, several values joined with "; " (and listed in
// "values"); genres read as names where they are ID3v1 genre numbers ("13", "(13)" and "(13)Rock"
// read "Pop", "Pop" and "Pop; Rock"). Frames that hold no text (pictures, private data, ...) never
// show their bytes: their entries carry "binary": true and "size".
//
// Writing. A member's name as above writes exactly that frame, or makes it with that description
// and language when the tag has none of that name. A plain identifier ("TXXX", "COMM") or a basic
// field's name (TITLE, ARTIST, ...) writes every frame of the identifier, or makes one without a
// description. The text is "data", or "values" (a list of texts) when "data" is missing or is
// their joined text; an empty text, or "remove": true, removes the frames the name names. Frames
// that hold no text are never written here (pictures have a command of their own), and what the
// tag's version cannot hold is refused.
#include "core/JsonWrapper.h"

#include <taglib/id3v2tag.h>

#include <string>
#include <utility>
#include <vector>

struct Id3Member {
    std::wstring name;
    const TagLib::ID3v2::Frame* frame = nullptr;
    bool binary = false;
    std::vector<std::wstring> texts; // as "data" shows them, one per value; none for a binary frame
};

// Every frame of the tag, in the tag's order.
std::vector<Id3Member> Id3MembersOf(const TagLib::ID3v2::Tag& tag);

// A member's entry: a copy of the property list's entry for its name, else for its frame's
// identifier, else {"name", "type": "String"}; then "data", "values" (several values only),
// "frame", the frame's "description", "language", "owner" and "picturetype" where it has them, and
// "binary" and "size" for a frame that holds no text. A list entry that is not an object goes in
// as it is.
JsonWrapper Id3Entry(const Id3Member& member, const JsonWrapper& propList);

// Applies every member of the request to the tag, which is saved as `version`. True with the
// names whose members a reader must check (those of the frames written or made, and of those
// removed) and the identifiers of the frames touched; false with the reason in words, the tag
// then only partly changed (it must not be saved).
bool ApplyId3Request(TagLib::ID3v2::Tag& tag, JsonView request, TagLib::ID3v2::Version version,
                     std::vector<std::wstring>& names, std::vector<TagLib::ByteVector>& touchedIds, std::wstring& why);

// The texts under each of the names, as a reader shows them (none where the tag has no such
// member).
using Id3Texts = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;
Id3Texts Id3TextsOf(const TagLib::ID3v2::Tag& tag, const std::vector<std::wstring>& names);
