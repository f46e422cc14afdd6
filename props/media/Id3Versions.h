#pragma once
// What each ID3v2 version can hold, and a tag kept in the library's terms across versions. The
// library reads every tag as version 2.4 (TYER becomes TDRC, TORY TDOR, IPLS TIPL) and converts
// part of it back when saving as 2.3; the rest is done here, so that a tag saved as 2.3 holds only
// frames of 2.3 and a date reads as one date whatever version stored it:
//
// - reading: a version 2.2 date (TYE with TDA and TIM) and a 2.3 one (TYER with TDAT and TIME)
//   become one TDRC, without the day and time frames left beside it; a 2.3 tag's XSOA, XSOP and
//   XSOT (the sort orders 2.3 lacks, under the names of its experimental frames) read as TSOA,
//   TSOP and TSOT; the frames 2.4 dropped (EQUA, RVAD, TRDA, TSIZ, and version 2.2's EQU, RVA,
//   TSI under those names), which the library would leave out of any save, are kept;
// - saving as 2.3: TSOA, TSOP and TSOT are stored as XSOA, XSOP and XSOT, and the frames 2.3 has
//   no room for (TDEN, beside those the library itself leaves out: TDRL, TDTG, TMOO, TPRO, TSST,
//   RVA2, EQU2, ASPI, SEEK, SIGN) are left out;
// - writing: a frame or a text the saved version cannot hold is refused with the reason.
//
// ID3v1 tags hold Latin-1 text of fixed lengths and a genre from a list; what they cannot hold is
// refused too, where a save would write nothing but an ID3v1 tag.
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstringlist.h>

#include <string>
#include <vector>

namespace TagLib {
class File;
}

// Brings a tag the library has read into the form described above. Call it once, before reading
// or changing the tag's frames.
void NormalizeId3Tag(TagLib::ID3v2::Tag& tag);

// The version a file's ID3v2 tag is saved as: 2.4 when it was read as 2.4, since saved as 2.3 it
// would lose the frames 2.3 lacks; 2.3, which more players read, for a new tag or an older one.
TagLib::ID3v2::Version Id3SaveVersion(TagLib::MPEG::File& file);

// Why a frame of the identifier cannot be made in a tag saved as `version`, in words; empty when
// it can.
std::wstring Id3FrameRefusal(const TagLib::ByteVector& id, TagLib::ID3v2::Version version);

// Why the values cannot be the text of a frame of the identifier in a tag saved as `version`
// (version 2.3 keeps a recording date as year, day and month, and hour and minute; an original
// release date as a year; credits are pairs of role and name); empty when they can.
std::wstring Id3TextRefusal(const TagLib::ByteVector& id, const TagLib::StringList& values,
                            TagLib::ID3v2::Version version);

// Brings the tag into the form above for a save as `version`; the library does the rest as it
// renders the tag.
void PrepareId3ForVersion(TagLib::ID3v2::Tag& tag, TagLib::ID3v2::Version version);

// Saves the file's ID3v2 tag as `version` (brought into the form above first), and with
// `withId3v1` the file's ID3v1 tag too when it has one; every other tag is left as it is, and no
// tag is made. False when the library could not save.
bool SaveId3(TagLib::MPEG::File& file, TagLib::ID3v2::Version version, bool withId3v1);

// Writes the basic fields of the frames of these identifiers (TIT2, TPE1, TALB, COMM, TCON, TDRC,
// TRCK) into the file's ID3v1 tag too, when the file has one, so that the save, which fills a
// field either tag lacks from the other, neither leaves the old value there nor brings a removed
// one back into the ID3v2 tag.
void CopyBasicFieldsToId3v1(TagLib::MPEG::File& file, const std::vector<TagLib::ByteVector>& ids);
