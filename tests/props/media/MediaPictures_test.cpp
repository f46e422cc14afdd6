// The picture layer on files made by other tools, in every kind that holds pictures: what it reads
// is what mutagen reads and ffmpeg takes out; each write replaces, adds or removes exactly one
// picture type, as mutagen and ffmpeg then find, leaves the tags and the audio as they were, and a
// write it refuses or cannot finish leaves the file byte for byte as it was.
#include "props/media/MediaPictures.h"
#include "core/TextConvert.h"
#include "tests/props/media/MediaChecks.h"
#include "tests/props/media/PictureChecks.h"
#include "tests/support/Fixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WriteBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Bytes(const TagLib::ByteVector& data)
{
    return std::string(data.data(), data.size());
}

TagLib::ByteVector Vector(const std::string& bytes)
{
    return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Our reading, in the readers' terms; the MIME type left out for the kinds that store none.
std::vector<ReadPicture> Ours(const std::wstring& path, bool storesMime = true)
{
    std::vector<MediaPicture> pictures;
    std::wstring why;
    EXPECT_TRUE(GetMediaPictures(path, pictures, why)) << Utf16ToUtf8(why);
    std::vector<ReadPicture> read;
    for (const MediaPicture& p : pictures)
        read.push_back({p.type, storesMime ? p.mime : L"", p.description, Bytes(p.data)});
    std::sort(read.begin(), read.end());
    return read;
}

std::vector<ReadPicture> WithoutDescriptionsAndMimes(std::vector<ReadPicture> pictures)
{
    for (ReadPicture& p : pictures) {
        p.type = -1;
        p.mime.clear();
        p.description.clear();
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

const std::string kJpeg = ReadAll(FixturePath(L"media/cover.jpg"));
const std::string kPng = ReadAll(FixturePath(L"media/cover.png"));

MediaPicture Picture(int type, const std::string& bytes, const std::wstring& description = L"")
{
    MediaPicture picture;
    std::wstring why;
    EXPECT_TRUE(MakeMediaPicture(type, L"", description, Vector(bytes), picture, why)) << Utf16ToUtf8(why);
    return picture;
}

// A change of one picture type: the picture that replaces those of the type, or none to remove them.
struct Change {
    int type;
    std::optional<MediaPicture> picture;
};

std::vector<ReadPicture> Applied(std::vector<ReadPicture> pictures, const Change& change, bool storesMime)
{
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                  [&change](const ReadPicture& p) { return p.type == change.type; }),
                   pictures.end());
    if (change.picture) {
        const MediaPicture& p = *change.picture;
        pictures.push_back({p.type, storesMime ? p.mime : L"", p.description, Bytes(p.data)});
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// The tags as mutagen lists them, but for the pictures, which some kinds keep among the tags, and
// for empty texts, which are no values: the tag library writes all five texts of an ASF content
// description, the empty ones as empty texts.
TagValues WithoutPictures(TagValues tags)
{
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::wstring key = tag->first;
        const bool picture = key.rfind(L"APIC", 0) == 0 || key == L"covr" || key == L"metadata_block_picture" ||
                             key == L"WM/Picture" || key.rfind(L"Cover Art", 0) == 0;
        const bool empty = tag->second == std::vector<std::wstring>{L""};
        tag = picture || empty ? tags.erase(tag) : std::next(tag);
    }
    return tags;
}

struct Kind {
    const wchar_t* fixture;
    bool storesMime;  // APE items hold the bytes and a file name alone
    bool storesTypes; // MP4 holds front covers only
    bool ffmpegSees;  // ffmpeg shows the pictures as attached pictures
};

const Kind kKinds[] = {
    {L"pictures.mp3", true, true, true}, {L"pictures.m4a", true, false, true}, {L"pictures.flac", true, true, true},
    {L"pictures.ogg", true, true, true}, {L"pictures.opus", true, true, true}, {L"pictures.wma", true, true, true},
    {L"pictures.wv", false, true, true},
};

} // namespace

TEST(MediaPicturesReading, ReadsWhatMutagenAndFfmpegReadInEveryKind)
{
    struct Case {
        const wchar_t* fixture;
        bool storesMime;
        bool ffmpegSees;
    };
    std::vector<Case> cases;
    for (const Kind& kind : kKinds)
        cases.push_back({kind.fixture, kind.storesMime, kind.ffmpegSees});
    // Real files of other writers: an ID3v2.2 PIC frame; covr and APIC holding only a PNG
    // signature, which ffmpeg does not take for a picture.
    cases.push_back({L"itunes10.mp3", true, true});
    cases.push_back({L"multi.m4a", true, false});
    cases.push_back({L"id3v24-frames.mp3", true, false});
    // Files without pictures.
    for (const wchar_t* none : {L"id3v23.mp3", L"tags.m4a", L"tags.flac", L"tags.ogg", L"tags.wma", L"click.wv"})
        cases.push_back({none, true, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.fixture));
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        const PictureView mutagen = PicturesByMutagen(path);
        if (!mutagen.found) GTEST_SKIP() << mutagen.missing;
        const std::vector<ReadPicture> ours = Ours(path, c.storesMime);
        EXPECT_EQ(ours, mutagen.pictures) << "ours:" << Describe(ours) << "\nmutagen:" << Describe(mutagen.pictures);
        if (!c.ffmpegSees) continue;
        const PictureView ffmpeg = PictureBytesByFfmpeg(path);
        if (!ffmpeg.found) continue;
        EXPECT_EQ(WithoutDescriptionsAndMimes(ours), ffmpeg.pictures) << "ffmpeg:" << Describe(ffmpeg.pictures);
    }
}

TEST(MediaPicturesReading, RefusesFilesOfNoKindThatHoldsPicturesAndFilesNotOfTheirNamesKind)
{
    const TempDir dir;
    const struct {
        std::wstring path;
        const wchar_t* reason;
    } cases[] = {
        {dir.MakeFile(L"a.wav", "RIFF"),
         L"Pictures are read and written in MP3, MP4, M4A, FLAC, Ogg, Opus, Speex, WMA, "
         L"WMV, APE, WavPack and Musepack files only"},
        {dir.MakeFile(L"a.flac", "plain text"), L"The file is not a FLAC file: no FLAC header found"},
        {dir.MakeFile(L"a.ogg", "plain text"),
         L"The file is not an Ogg file: no Vorbis, Opus, Speex or FLAC stream found"},
        {CopyFixture(L"media/pictures.flac", dir, L"flac.mp3"),
         L"The file is not an MP3 file: no ID3v2 tag and no MPEG frame found"},
        {CopyFixture(L"media/pictures.mp3", dir, L"mp3.wv"),
         L"The file is not a WavPack file: no WavPack header found"},
        {dir.Path() + L"\\missing.mp3", L""},
    };
    for (const auto& c : cases) {
        std::vector<MediaPicture> pictures;
        std::wstring why;
        EXPECT_FALSE(GetMediaPictures(c.path, pictures, why)) << Utf16ToUtf8(c.path);
        if (*c.reason) {
            EXPECT_EQ(why, c.reason) << Utf16ToUtf8(c.path);
        } else {
            EXPECT_EQ(why, SystemErrorText(ERROR_FILE_NOT_FOUND));
        }
    }
}

TEST(MediaPicturesWriting, ReplacesAddsAndRemovesOneTypeInEveryKindAndNothingElse)
{
    // Descriptions that are file names, as APE's are.
    const MediaPicture newFront = Picture(3, kPng, L"neu.png");
    const MediaPicture artist = Picture(8, kJpeg, L"anna.jpg");
    for (const Kind& kind : kKinds) {
        // MP4 stores neither types nor descriptions: its changes are the front cover's alone.
        const std::vector<Change> changes =
            kind.storesTypes ? std::vector<Change>{{3, newFront}, {8, artist}, {4, std::nullopt}, {3, std::nullopt}}
                             : std::vector<Change>{{3, Picture(3, kPng)}, {3, std::nullopt}};
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + kind.fixture, dir);
        const PictureView first = PicturesByMutagen(path);
        if (!first.found) GTEST_SKIP() << first.missing;
        const MutagenView tags = ReadWithMutagen(path);
        std::string missing;
        const std::string audio = AudioDigest(path, missing);
        std::vector<ReadPicture> expected = first.pictures;
        for (const Change& change : changes) {
            SCOPED_TRACE(Utf16ToUtf8(kind.fixture) + ", type " + std::to_string(change.type) +
                         (change.picture ? " set" : " removed"));
            std::wstring why;
            ASSERT_TRUE(SetMediaPicture(path, change.type, change.picture, why)) << Utf16ToUtf8(why);
            expected = Applied(expected, change, kind.storesMime);
            const PictureView after = PicturesByMutagen(path);
            EXPECT_EQ(after.pictures, expected)
                << "mutagen:" << Describe(after.pictures) << "\nexpected:" << Describe(expected);
            EXPECT_EQ(Ours(path, kind.storesMime), expected);
            const PictureView ffmpeg = PictureBytesByFfmpeg(path);
            if (ffmpeg.found && kind.ffmpegSees) {
                EXPECT_EQ(ffmpeg.pictures, WithoutDescriptionsAndMimes(expected))
                    << "ffmpeg:" << Describe(ffmpeg.pictures);
            }
            EXPECT_EQ(WithoutPictures(ReadWithMutagen(path).tags), WithoutPictures(tags.tags)) << "the tags changed";
            if (!audio.empty()) {
                EXPECT_EQ(AudioDigest(path, missing), audio) << "the audio packets changed";
            }
        }
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{kind.fixture})
            << "the folder holds the file alone";
    }
}

TEST(MediaPicturesWriting, AddsAFirstPictureToFilesOfOtherWriters)
{
    // Files without pictures, a Monkey's Audio file and a WavPack file from another test
    // collection among them.
    // APE's pictures carry a file name, which readers tell the kind by: "cover.jpg" when no
    // description is given.
    const struct {
        const wchar_t* fixture;
        bool storesMime;
        bool mutagenReads; // mutagen takes a Monkey's Audio file behind an ID3v2 tag for an MP3 file
    } cases[] = {
        {L"id3v23.mp3", true, true},   {L"id3v24.mp3", true, true}, {L"plain.mp3", true, true},
        {L"tags.m4a", true, true},     {L"tags.flac", true, true},  {L"tags.ogg", true, true},
        {L"tags.wma", true, true},     {L"click.wv", false, true},  {L"mac-399-id3v2.ape", false, false},
        {L"lame_cbr.mp3", true, true},
    };
    const MediaPicture front = Picture(3, kJpeg);
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.fixture));
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        const MutagenView tags = c.mutagenReads ? ReadWithMutagen(path) : MutagenView();
        std::string missing;
        const std::string audio = c.mutagenReads ? AudioDigest(path, missing) : std::string();
        std::wstring why;
        ASSERT_TRUE(SetMediaPicture(path, 3, front, why)) << Utf16ToUtf8(why);
        const std::vector<ReadPicture> expected = {
            {3, c.storesMime ? L"image/jpeg" : L"", c.storesMime ? L"" : L"cover.jpg", kJpeg}};
        EXPECT_EQ(Ours(path, c.storesMime), expected);
        const PictureView ffmpeg = PictureBytesByFfmpeg(path);
        if (ffmpeg.found) {
            EXPECT_EQ(ffmpeg.pictures, WithoutDescriptionsAndMimes(expected)) << "ffmpeg:" << Describe(ffmpeg.pictures);
        }
        // mutagen reads the APE tag of that file alone.
        const PictureView mutagen = PicturesByMutagen(path);
        EXPECT_EQ(mutagen.pictures, expected) << "mutagen:" << Describe(mutagen.pictures);
        if (tags.found) {
            EXPECT_EQ(WithoutPictures(ReadWithMutagen(path).tags), WithoutPictures(tags.tags)) << "the tags changed";
        }
        if (!audio.empty()) {
            EXPECT_EQ(AudioDigest(path, missing), audio) << "the audio packets changed";
        }
    }
}

TEST(MediaPicturesWriting, RefusesWhatTheKindCannotStoreAndLeavesTheFileAsItWas)
{
    const struct {
        const char* what;
        const wchar_t* fixture; // copied as `name`, or a text file when null
        const wchar_t* name;
        int type;
        std::optional<MediaPicture> picture;
        const wchar_t* reason;
    } cases[] = {
        {"a back cover in MP4", L"pictures.m4a", L"a.m4a", 4, Picture(4, kJpeg),
         L"MP4 files store no picture types: only the front cover (type 3) can be set"},
        {"a description in MP4", L"pictures.m4a", L"a.m4a", 3, Picture(3, kJpeg, L"Vorne"),
         L"MP4 files store no description with a picture"},
        {"a WebP picture in MP4", L"pictures.m4a", L"a.m4a", 3,
         [] {
             MediaPicture p = Picture(3, kJpeg);
             p.mime = L"image/webp";
             return p;
         }(),
         L"MP4 files store JPEG, PNG, BMP and GIF pictures only, not image/webp"},
        {"a type past 20", L"pictures.flac", L"a.flac", 21, std::nullopt,
         L"The picture type must be a number from 0 to 20 (3 is the front cover), not 21"},
        {"a kind without pictures", L"tags.flac", L"a.wav", 3, Picture(3, kJpeg),
         L"Pictures are read and written in MP3, MP4, M4A, FLAC, Ogg, Opus, Speex, WMA, WMV, APE, WavPack and "
         L"Musepack files only"},
        {"a text file named as FLAC", nullptr, L"a.flac", 3, Picture(3, kJpeg),
         L"The file is not a FLAC file: no FLAC header found"},
        {"a read-only file", L"pictures.mp3", L"a.mp3", 3, std::nullopt, L"The file is read-only"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        const std::wstring path = c.fixture ? CopyFixture(std::wstring(L"media/") + c.fixture, dir, c.name)
                                            : dir.MakeFile(c.name, "plain text, not a media file\n");
        if (std::string(c.what) == "a read-only file") SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        const std::string bytes = ReadAll(path);
        std::wstring why;
        EXPECT_FALSE(SetMediaPicture(path, c.type, c.picture, why)) << c.what;
        EXPECT_EQ(why, c.reason) << c.what;
        EXPECT_EQ(ReadAll(path), bytes) << c.what;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{c.name}) << c.what;
    }
}

TEST(MediaPicturesWriting, MakesAPictureOnlyFromBytesWhoseKindItKnowsOrIsTold)
{
    const struct {
        std::string bytes;
        const wchar_t* mime;
        const wchar_t* made; // the MIME type of the picture made, or null when refused
        const wchar_t* reason;
    } cases[] = {
        {kJpeg, L"", L"image/jpeg", L""},
        {kPng, L"IMAGE/PNG", L"image/png", L""},
        {kJpeg, L"image/jpg", L"image/jpeg", L""},
        {"GIF89a\x01\x00\x01\x00", L"", L"image/gif", L""},
        {"II*\x00 tiff bytes", L"image/tiff", L"image/tiff", L""},
        {"II*\x00 tiff bytes", L"", nullptr,
         L"The picture's bytes are of no kind known here (JPEG, PNG, GIF, BMP, WebP): give its \"mime\""},
        {kPng, L"image/jpeg", nullptr, L"The picture's bytes are image/png, not image/jpeg"},
        {"plain text", L"text/plain", nullptr,
         L"The picture's MIME type must be an image type (image/...), not text/plain"},
        {"", L"image/png", nullptr, L"The picture holds no bytes"},
        {std::string(kMaxPictureBytes + 1, 'x'), L"image/png", nullptr, L"The picture is larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        MediaPicture picture;
        std::wstring why;
        const bool made = MakeMediaPicture(3, c.mime, L"", Vector(c.bytes), picture, why);
        EXPECT_EQ(made, c.made != nullptr) << Utf16ToUtf8(c.mime) << ": " << Utf16ToUtf8(why);
        EXPECT_EQ(why, c.reason) << Utf16ToUtf8(c.mime);
        if (made) {
            EXPECT_EQ(picture.mime, c.made);
        }
    }
}

TEST(MediaPicturesWriting, LeavesTheOriginalAsItWasWhateverByteCountTheDiskFillsAt)
{
    // Each save fails after n bytes, for n in steps of 97 (a picture's save writes some 30 kB; a step
    // that shares no factor with the writes' sizes meets each of them at many points) up to the
    // first that lets it succeed.
    const WriteBudgetReset reset;
    const MediaPicture big = Picture(3, kPng + std::string(20000, '\0'));
    for (const wchar_t* fixture : {L"pictures.mp3", L"pictures.flac", L"pictures.ogg", L"pictures.m4a"}) {
        SCOPED_TRACE(Utf16ToUtf8(fixture));
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + fixture, dir);
        const std::string bytes = ReadAll(path);
        uint64_t budget = 0;
        for (;; budget += 97) {
            ASSERT_LT(budget, 1u << 20) << "the save never succeeded";
            FileSave::SetWriteBudgetForTests(budget);
            std::wstring why;
            if (SetMediaPicture(path, 3, big, why)) break;
            ASSERT_EQ(ReadAll(path), bytes) << "after " << budget << " bytes";
            ASSERT_EQ(ScratchFilesIn(dir.Path()), std::vector<std::wstring>{}) << "after " << budget << " bytes";
            ASSERT_NE(why.find(L"(112)"), std::wstring::npos) << "after " << budget << " bytes: " << Utf16ToUtf8(why);
        }
        FileSave::SetWriteBudgetForTests(std::nullopt);
        EXPECT_GT(budget, 0u);
        const std::vector<ReadPicture> ours = Ours(path);
        EXPECT_EQ(
            std::count_if(ours.begin(), ours.end(), [&big](const ReadPicture& p) { return p.data == Bytes(big.data); }),
            1);
    }
}
