#pragma once
// ID3v2 frames as texts: which frames hold text and what it is, how a frame's text is set, and how
// a frame the tag lacks is made. A frame is more than its text for most kinds (a comment carries a
// language and a description, a link its address), so each kind is made by its own class; a kind
// that holds no plain text (a picture, private data) cannot be made from one.
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

#include <memory>
#include <optional>
#include <string>

// The identifier of the frames a plain name (no description) names: its name when the tag holds
// frames of that identifier; else, for the names a file without frames shows its basic fields by
// (TITLE, ARTIST, ALBUM, COMMENT, GENRE, DATE, TRACKNUMBER), the frame that holds that field; else
// the name itself when it is a frame identifier (four characters, A to Z and 0 to 9; ASCII letters
// are taken in upper case). Empty for any other name.
TagLib::ByteVector Id3FrameIdOf(const TagLib::ID3v2::Tag& tag, const std::wstring& name);

// Four characters A to Z or 0 to 9, ASCII letters taken in upper case; empty otherwise.
TagLib::ByteVector AsId3FrameId(const std::wstring& name);

// How frames of an identifier are made and named.
enum class Id3FrameKind {
    Text,     // T*** and Apple's text frames: values
    UserText, // TXXX: a description and values
    Comment,  // COMM: a language, a description and a text
    Lyrics,   // USLT: the same
    Link,     // W***: an address
    UserLink, // WXXX: a description and an address
    Binary,   // anything else: no text to set
};
Id3FrameKind Id3FrameKindOf(const TagLib::ByteVector& id);

// A new frame of a kind that holds text, with the description and language where its kind has
// them, its text encoded as UTF-8 where it has an encoding (the save writes UTF-16 for version
// 2.3); null for a kind that holds no text.
std::unique_ptr<TagLib::ID3v2::Frame> MakeId3Frame(const TagLib::ByteVector& id, const TagLib::String& description,
                                                   const TagLib::ByteVector& language);

// The texts a frame holds (a user frame's without its description); nothing for a frame that
// holds no text. Frames of older versions that the library keeps as bytes (TDAT, TIME, TRDA, TSIZ)
// show their texts too.
std::optional<TagLib::StringList> Id3FrameTexts(const TagLib::ID3v2::Frame& frame);

// The texts of a frame the library keeps as bytes: an encoding byte, then texts each ended by a
// zero of that encoding. Empty when the bytes are not of that form.
TagLib::StringList TextsOfUnknownId3Frame(const TagLib::ID3v2::Frame& frame);

// Sets the frame's texts; false when its class holds no text that can be set (a frame kept as
// bytes among them), or, for kinds of one text (comments, lyrics, links), when there are several.
bool SetId3FrameTexts(TagLib::ID3v2::Frame& frame, const TagLib::StringList& texts);
