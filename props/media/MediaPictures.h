#pragma once
// The pictures of a media file, one way for every kind that holds them: MP3 (ID3v2 APIC frames),
// the MP4 family (covr), FLAC (picture blocks), Ogg Vorbis, Opus, Speex and Ogg FLAC (picture
// blocks in METADATA_BLOCK_PICTURE comments, the form ffmpeg and the players read), ASF (WM/Picture)
// and the files with APE tags: Monkey's Audio, WavPack, Musepack ("Cover Art (Front)" and its
// kin, a file name and the bytes; the description is that file name, given the extension of the
// picture's kind where it lacks it, "cover.jpg" when empty). The kind follows the file's name, as
// the tags' route does, and its content must agree.
//
// Picture types are ID3v2's numbers (0 other, 3 front cover, 4 back cover, ... 20), which FLAC
// and ASF share; MP4 stores no type, so its pictures read as front covers and only front covers
// can be written to it. A write replaces every picture of one type with one picture (or removes
// them), leaves the others as they are, goes through the save owner and is read back before it
// is reported as done.
#include <taglib/tbytevector.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace TagLib {
class IOStream;
}

struct MediaPicture {
    int type = 3;
    std::wstring mime; // as stored; for kinds that store none, the kind its bytes show
    std::wstring description;
    TagLib::ByteVector data;

    bool operator==(const MediaPicture& other) const
    {
        return type == other.type && mime == other.mime && description == other.description && data == other.data;
    }
};

constexpr int kFrontCover = 3;
constexpr int kLastPictureType = 20;

// The most a picture may have, read or written: requests and answers carry it as text.
constexpr size_t kMaxPictureBytes = 16u << 20;

// The MIME type the bytes of a picture show (JPEG, PNG, GIF, BMP, WebP); empty for others.
std::wstring PictureMimeOf(const TagLib::ByteVector& data);

// A picture to write from its bytes and what the request says of them: the MIME type is the one
// given (in lower case, "image/jpg" read as "image/jpeg") or, when none is, the one the bytes
// show. False with the reason when the type is no picture type, the bytes are empty, more than
// kMaxPictureBytes or of another kind than the MIME type given, or no MIME type can be told.
bool MakeMediaPicture(int type, const std::wstring& mime, const std::wstring& description, TagLib::ByteVector data,
                      MediaPicture& picture, std::wstring& why);

// Reads the file's bytes for a picture, at most kMaxPictureBytes; false with the reason.
bool ReadPictureFile(const std::wstring& path, TagLib::ByteVector& data, std::wstring& why);

// The pictures of an open file, in the order stored; false with the reason when the file is of no
// kind that holds pictures, is not of its name's kind, or cannot be read.
bool ReadMediaPictures(TagLib::IOStream& stream, std::vector<MediaPicture>& pictures, std::wstring& why);

// Reads the pictures of the file by its name; false with the reason.
bool GetMediaPictures(const std::wstring& fileName, std::vector<MediaPicture>& pictures, std::wstring& why);

// Replaces the file's pictures of `type` with `picture`, or removes them when there is none,
// through the save owner, and checks the saved copy before it takes the file's place. False with
// the reason, the file then as it was.
bool SetMediaPicture(const std::wstring& fileName, int type, const std::optional<MediaPicture>& picture,
                     std::wstring& why);
