// ID3v2 frames as members of "media", one member each, on real files of other writers and on tags
// built byte by byte for what no fixture shows: their names and texts; writes that change exactly
// the frames they name, as mutagen reads them afterwards; tags saved as version 2.3 holding only
// frames of 2.3, as mutagen lists them as stored; and what a tag cannot hold refused with the
// reason, the file left as it was.
#include "props/media/MediaProps.h"
#include "core/TextConvert.h"
#include "tests/props/media/MediaChecks.h"
#include "tests/support/Fixture.h"
#include "tests/support/Requests.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::wstring>;
using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

JsonWrapper Read(const std::wstring& path)
{
    MediaProps handler;
    JsonWrapper media;
    handler.GetProps(path, media);
    return media;
}

Entries EntriesOf(const JsonWrapper& media)
{
    Entries entries;
    for (const JsonView entry : media.View())
        entries.emplace_back(entry.Name(), MemberText(entry, L"data"));
    return entries;
}

std::string Describe(const Entries& entries)
{
    std::string text;
    for (const auto& [key, data] : entries)
        text += "\n  " + Utf16ToUtf8(key) + " = " + Utf16ToUtf8(data);
    return text;
}

// The reason a write gives; empty when it was written.
std::wstring Write(const std::wstring& path, const JsonObject& request)
{
    MediaProps handler;
    std::wstring error;
    const bool written = handler.SetProps(path, request.Document().View(), error);
    EXPECT_EQ(written, error.empty()) << Utf16ToUtf8(error);
    return error;
}

JsonObject Data(const std::wstring& text)
{
    return Object().Text(L"data", text);
}

// An ID3v2 tag of version 2.3 or 2.4 holding the frames (identifier, field bytes) as given, and
// the audio of plain.mp3 after it.
std::string TagBytes(int version, const std::vector<std::pair<std::string, std::string>>& frames)
{
    const auto syncSafe = [](size_t n) {
        return std::string{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                           static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
    };
    const auto bigEndian = [](size_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    };
    std::string body;
    for (const auto& [id, fields] : frames)
        body +=
            id + (version == 4 ? syncSafe(fields.size()) : bigEndian(fields.size())) + std::string(2, '\0') + fields;
    return "ID3" + std::string{static_cast<char>(version), '\0', '\0'} + syncSafe(body.size()) + body +
           ReadAll(FixturePath(L"media/plain.mp3"));
}

// Field bytes: a Latin-1 text frame's, a TXXX's, a COMM's.
std::string Text(const std::string& text)
{
    return std::string(1, '\0') + text;
}
std::string UserText(const std::string& description, const std::string& text)
{
    return std::string(1, '\0') + description + std::string(1, '\0') + text;
}
std::string Comment(const std::string& language, const std::string& description, const std::string& text)
{
    return std::string(1, '\0') + language + description + std::string(1, '\0') + text;
}

struct RawTag {
    bool found = false;
    std::string missing;
    std::wstring version;
    std::vector<std::wstring> frames;
};

// The frames as stored, by mutagen without its conversion to version 2.4.
RawTag RawFrames(const std::wstring& path)
{
    RawTag tag;
    const ReaderResult result = RunReader(L"id3_frames.py", {path});
    if (!result.found) {
        tag.missing = result.missing;
        return tag;
    }
    tag.found = true;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const JsonWrapper dump = Parsed(Utf8ToUtf16(result.out));
    tag.version = MemberText(dump, L"version");
    tag.frames = TextItems(dump.Member(L"frames"));
    return tag;
}

// Frames of version 2.4 that 2.3 does not have.
const std::vector<std::wstring> kVersion24Only = {L"ASPI", L"EQU2", L"RVA2", L"SEEK", L"SIGN", L"TDEN",
                                                  L"TDOR", L"TDRC", L"TDRL", L"TDTG", L"TIPL", L"TMCL",
                                                  L"TMOO", L"TPRO", L"TSOA", L"TSOP", L"TSOT", L"TSST"};

} // namespace

TEST(Id3MembersReading, ShowsEveryFrameOfRealFilesAsAMemberOfItsOwn)
{
    const struct {
        const wchar_t* fixture;
        Entries expected;
    } cases[] = {
        // Two TXXX frames, which used to read as one.
        {L"lame_cbr.mp3",
         {{L"TXXX:replaygain_track_gain", L"-1.020000 dB"}, {L"TXXX:replaygain_track_peak", L"0.920032"}}},
        // Several values; a genre number; links with and without a description; a binary UFID.
        {L"rare_frames.mp3",
         {{L"COMM:XXX:", L"A COMMENT"},
          {L"TXXX:userTextDescription1", L"userTextData1; userTextData2"},
          {L"TXXX:QuodLibet::userTextDescription2", L"userTextData1; userTextData2"},
          {L"TCON", L"Pop"},
          {L"WXXX:userUrl", L"http://a.user.url"},
          {L"WXXX:", L"http://a.user.url/with/empty/description"},
          {L"UFID:supermihi@web.de", L""}}},
        // Version 2.2's year, day and month: one date.
        {L"id3v22-tda.mp3", {{L"TRCK", L"1"}, {L"TDRC", L"2010-04-03"}}},
        // Version 2.2 by iTunes: a PIC picture, two comments, lyrics, the sort orders, and RVA,
        // under the name version 2.3 has for it, as its bytes.
        {L"itunes10.mp3",
         {{L"TIT2", L"iTunes10MP3"},
          {L"TPE1", L"Artist"},
          {L"TPE2", L"Album Artist"},
          {L"TCOM", L"Composer"},
          {L"TALB", L"Album"},
          {L"TIT1", L"Grouping"},
          {L"TRCK", L"1/10"},
          {L"TPOS", L"1/2"},
          {L"TDRC", L"2011"},
          {L"TBPM", L"180"},
          {L"TCON", L"Heavy Metal"},
          {L"COMM:eng:", L"Comments"},
          {L"TCMP", L"1"},
          {L"USLT:eng:", L"Lyrics"},
          {L"APIC:0", L""},
          {L"COMM:eng:iTunPGAP", L"1"},
          {L"TIT3", L"Description"},
          {L"TSOT", L"Sort Name"},
          {L"TSOA", L"Sort Album"},
          {L"TSOP", L"Sort Artist"},
          {L"TSO2", L"Sort Album Artist"},
          {L"TSOC", L"Sort Composer"},
          {L"RVAD", L""}}},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        const Entries read = EntriesOf(Read(path));
        EXPECT_EQ(read, c.expected) << Utf16ToUtf8(c.fixture) << ":" << Describe(read);
        // mutagen's reading of every text member, under mutagen's names for them (COMM and USLT
        // name the description before the language); genres aside, which mutagen keeps as stored.
        MutagenView mutagen = ReadWithMutagen(path);
        if (!mutagen.found) continue;
        const JsonWrapper media = Read(path);
        for (const JsonView entry : media.View()) {
            bool binary = false;
            entry.Member(L"binary").GetBool(binary);
            const std::wstring frame = MemberText(entry, L"frame");
            if (binary || frame == L"TCON") continue;
            std::wstring key = entry.Name();
            if (frame == L"COMM" || frame == L"USLT")
                key = frame + L":" + MemberText(entry, L"description") + L":" + MemberText(entry, L"language");
            const JsonView values = entry.Member(L"values");
            const Values ours = values.IsEmpty() ? Values{MemberText(entry, L"data")} : TextItems(values);
            EXPECT_EQ(mutagen.tags[key], ours) << Utf16ToUtf8(c.fixture) << " " << Utf16ToUtf8(key);
        }
    }
}

TEST(Id3MembersReading, DescribesEachFrameInItsEntryAndShowsNoBytes)
{
    const struct {
        const wchar_t* fixture;
        const wchar_t* name;
        const wchar_t* entry;
    } cases[] = {
        {L"lame_cbr.mp3", L"TXXX:replaygain_track_peak",
         L"{\"name\":\"TXXX:replaygain_track_peak\",\"type\":\"String\",\"data\":\"0.920032\",\"frame\":\"TXXX\","
         L"\"description\":\"replaygain_track_peak\"}"},
        {L"rare_frames.mp3", L"TXXX:userTextDescription1",
         L"{\"name\":\"TXXX:userTextDescription1\",\"type\":\"String\",\"data\":\"userTextData1; userTextData2\","
         L"\"values\":[\"userTextData1\", \"userTextData2\"],\"frame\":\"TXXX\",\"description\":"
         L"\"userTextDescription1\"}"},
        {L"rare_frames.mp3", L"UFID:supermihi@web.de",
         L"{\"name\":\"UFID:supermihi@web.de\",\"type\":\"String\",\"data\":\"\",\"frame\":\"UFID\",\"owner\":"
         L"\"supermihi@web.de\",\"binary\":true,\"size\":8}"},
        {L"itunes10.mp3", L"APIC:0",
         L"{\"name\":\"APIC:0\",\"type\":\"String\",\"data\":\"\",\"frame\":\"APIC\",\"description\":\"\","
         L"\"picturetype\":0,\"binary\":true,\"size\":2315}"},
        {L"itunes10.mp3", L"USLT:eng:",
         L"{\"name\":\"USLT:eng:\",\"type\":\"String\",\"data\":\"Lyrics\",\"frame\":\"USLT\",\"description\":\"\","
         L"\"language\":\"eng\"}"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        EXPECT_EQ(Read(path).Member(c.name).Copy().Print(), c.entry) << Utf16ToUtf8(c.name);
    }
    // A list entry for the identifier is copied for each frame of it; one for the whole name wins.
    const TempDir dir;
    const std::wstring path = CopyFixture(L"media/two-comments.mp3", dir);
    MediaProps handler;
    handler.SetPropList(L"{\"COMM\":{\"name\":\"Comment\"},\"COMM:deu:Notiz\":{\"name\":\"Note\"}}");
    JsonWrapper media;
    handler.GetProps(path, media);
    EXPECT_EQ(media.Member(L"COMM:eng:").Copy().Print(),
              L"{\"name\":\"Comment\",\"data\":\"Made for tests\",\"frame\":\"COMM\",\"description\":\"\",\"language\":"
              L"\"eng\"}");
    EXPECT_EQ(MemberText(media.Member(L"COMM:deu:Notiz"), L"name"), L"Note");
}

TEST(Id3MembersReading, NamesFramesOfOneNameApartWithANumberAfterIt)
{
    const TempDir dir;
    for (const int version : {3, 4}) {
        const std::wstring path = dir.MakeFile(L"v" + std::to_wstring(version) + L".mp3",
                                               TagBytes(version, {
                                                                     {"TIT2", Text("Eins")},
                                                                     {"TIT2", Text("Zwei")},
                                                                     {"TXXX", UserText("a", "1")},
                                                                     {"TXXX", UserText("a", "2")},
                                                                     {"TXXX", UserText("a#2", "3")},
                                                                     {"COMM", Comment("eng", "", "c1")},
                                                                     {"COMM", Comment("eng", "", "c2")},
                                                                     {"COMM", Comment(std::string(3, '\0'), "", "c3")},
                                                                     {"PRIV", "owner" + std::string(1, '\0') + "xyz"},
                                                                 }));
        const Entries expected = {
            {L"TIT2", L"Eins"},      {L"TIT2#2", L"Zwei"},  {L"TXXX:a", L"1"},
            {L"TXXX:a#2", L"2"},     {L"TXXX:a#2#2", L"3"}, {L"COMM:eng:", L"c1"},
            {L"COMM:eng:#2", L"c2"}, {L"COMM:???:", L"c3"}, {L"PRIV:owner", L""},
        };
        const Entries read = EntriesOf(Read(path));
        EXPECT_EQ(read, expected) << "version 2." << version << ":" << Describe(read);
    }
}

TEST(Id3MembersReading, ReadsGenreNumbersAsTheirNames)
{
    // As mutagen reads them: ID3v1's numbers alone or in parentheses, RX and CR, a refinement after
    // them, shown once when it repeats the number's name.
    const struct {
        std::string stored;
        const wchar_t* shown;
    } cases[] = {
        {"13", L"Pop"},
        {"(13)", L"Pop"},
        {"(13)Rock", L"Pop; Rock"},
        {"(17)Rock", L"Rock"},
        {"(RX)(CR)", L"Remix; Cover"},
        {"(0)(8)", L"Blues; Jazz"},
        {"Jazz", L"Jazz"},
        {"Sonic Noise", L"Sonic Noise"},
        {std::string("Rock\0"
                     "13",
                     7),
         L"Rock; Pop"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        for (const int version : {3, 4}) {
            const std::wstring path = dir.MakeFile(L"genre.mp3", TagBytes(version, {{"TCON", Text(c.stored)}}));
            EXPECT_EQ(MemberText(Read(path).Member(L"TCON"), L"data"), c.shown) << c.stored << " in 2." << version;
        }
    }
}

TEST(Id3MembersReading, ReadsADateSplitOverTheFramesOfOlderVersionsAsOneDate)
{
    const TempDir dir;
    const struct {
        std::wstring path;
        Entries expected;
    } cases[] = {
        {CopyFixture(L"media/id3v22-tda.mp3", dir), {{L"TRCK", L"1"}, {L"TDRC", L"2010-04-03"}}},
        {dir.MakeFile(L"v23.mp3",
                      TagBytes(3, {{"TYER", Text("2021")}, {"TDAT", Text("0605")}, {"TIME", Text("1020")}})),
         {{L"TDRC", L"2021-05-06T10:20"}}},
        {dir.MakeFile(L"day.mp3", TagBytes(3, {{"TYER", Text("2021")}, {"TDAT", Text("0605")}})),
         {{L"TDRC", L"2021-05-06"}}},
        // A day without a year stays as it is stored.
        {dir.MakeFile(L"alone.mp3", TagBytes(3, {{"TDAT", Text("0605")}})), {{L"TDAT", L"0605"}}},
    };
    for (const auto& c : cases) {
        const Entries read = EntriesOf(Read(c.path));
        EXPECT_EQ(read, c.expected) << Utf16ToUtf8(c.path) << Describe(read);
        // Written again as version 2.3, each of the date's frames once, and the same date read.
        ASSERT_EQ(Write(c.path, Object().Object(L"TIT2", Data(L"Neu"))), L"");
        Entries after = c.expected;
        after.emplace_back(L"TIT2", L"Neu");
        std::sort(after.begin(), after.end());
        Entries reread = EntriesOf(Read(c.path));
        std::sort(reread.begin(), reread.end());
        EXPECT_EQ(reread, after) << Utf16ToUtf8(c.path);
        const RawTag raw = RawFrames(c.path);
        if (!raw.found) continue;
        for (const wchar_t* id : {L"TYER", L"TDAT", L"TIME"})
            EXPECT_LE(std::count(raw.frames.begin(), raw.frames.end(), id), 1) << Utf16ToUtf8(id);
        MutagenView mutagen = ReadWithMutagen(c.path);
        const std::wstring date = c.expected.back().second;
        if (c.expected.back().first == L"TDRC") {
            // mutagen shows a time with its seconds, after a space.
            EXPECT_EQ(mutagen.tags[L"TDRC"],
                      Values{date.size() == 16 ? date.substr(0, 10) + L" " + date.substr(11) + L":00" : date});
        }
    }
}

TEST(Id3MembersWriting, ChangesExactlyTheFramesItsMembersName)
{
    const struct {
        const wchar_t* fixture;
        JsonObject request;
        std::vector<TagChange> changes; // under mutagen's names
        const wchar_t* version;
    } cases[] = {
        // One TXXX frame of two, by its description.
        {L"lame_cbr.mp3",
         Object().Object(L"TXXX:replaygain_track_gain", Data(L"-2.000000 dB")),
         {{L"TXXX:replaygain_track_gain", Values{L"-2.000000 dB"}}},
         L"2.3.0"},
        // The plain identifier sets them all, as it always did.
        {L"lame_cbr.mp3",
         Object().Object(L"TXXX", Data(L"1")),
         {{L"TXXX:replaygain_track_gain", Values{L"1"}}, {L"TXXX:replaygain_track_peak", Values{L"1"}}},
         L"2.3.0"},
        {L"lame_cbr.mp3",
         Object()
             .Object(L"TXXX:replaygain_track_peak", Object().Bool(L"remove", true))
             .Object(L"TXXX:REPLAYGAIN_ALBUM_GAIN", Data(L"-3.000000 dB")),
         {{L"TXXX:replaygain_track_peak", std::nullopt}, {L"TXXX:REPLAYGAIN_ALBUM_GAIN", Values{L"-3.000000 dB"}}},
         L"2.3.0"},
        // One comment of two, by language and description; an empty text removes one.
        {L"two-comments.mp3",
         Object().Object(L"COMM:deu:Notiz", Data(L"Neu")),
         {{L"COMM:Notiz:deu", Values{L"Neu"}}},
         L"2.4.0"},
        {L"two-comments.mp3", Object().Object(L"COMM:eng:", Data(L"")), {{L"COMM::eng", std::nullopt}}, L"2.4.0"},
        // New frames of each kind that repeats, with their descriptions and languages.
        {L"id3v23.mp3",
         Object()
             .Object(L"COMM:deu:Notiz", Data(L"Hallo"))
             .Object(L"USLT:eng:", Data(L"La la"))
             .Object(L"WXXX:shop", Data(L"https://example.com/shop"))
             .Object(L"TXXX:MOOD", Data(L"ruhig 𝄞")),
         {
             {L"COMM:Notiz:deu", Values{L"Hallo"}},
             {L"USLT::eng", Values{L"La la"}},
             {L"WXXX:shop", Values{L"https://example.com/shop"}},
             {L"TXXX:MOOD", Values{L"ruhig 𝄞"}},
         },
         L"2.3.0"},
        // Several values, given as a list; a link of an empty description.
        {L"rare_frames.mp3",
         Object()
             .Object(L"TXXX:userTextDescription1", Object().Json(L"values", L"[\"eins\", \"zwei\", \"drei\"]"))
             .Object(L"WXXX:", Data(L"https://example.com/")),
         {{L"TXXX:userTextDescription1", Values{L"eins", L"zwei", L"drei"}},
          {L"WXXX:", Values{L"https://example.com/"}}},
         L"2.4.0"},
        // "values" that do not make up "data" (sent back unchanged beside a new text) are not used.
        {L"rare_frames.mp3",
         Object().Object(L"TXXX:userTextDescription1",
                         Object().Text(L"data", L"neu").Json(L"values", L"[\"userTextData1\", \"userTextData2\"]")),
         {{L"TXXX:userTextDescription1", Values{L"neu"}}},
         L"2.4.0"},
        // The second of two frames of one identifier; a basic field's name removes its frame and
        // takes the field out of the ID3v1 tag too, so that mutagen finds it in neither.
        {L"id3v23.mp3", Object().Object(L"TITLE", Object().Bool(L"remove", true)), {{L"TIT2", std::nullopt}}, L"2.3.0"},
        {L"id3v1.mp3",
         Object().Object(L"TITLE", Object().Bool(L"remove", true)).Object(L"TPE1", Data(L"Ben Example")),
         // The ID3v2 tag made takes the other fields of the ID3v1 tag, its comment among them.
         {{L"TIT2", std::nullopt}, {L"TPE1", Values{L"Ben Example"}}, {L"COMM::XXX", Values{L"Made for tests"}}},
         L"2.3.0"},
        // A version 2.3 tag takes a full date and the sort orders (stored as XSOP and the like,
        // which mutagen does not list).
        {L"id3v23.mp3",
         Object().Object(L"TDRC", Data(L"2020-01-31T13:45")).Object(L"TSOP", Data(L"Example, Anna")),
         {{L"TDRC", Values{L"2020-01-31 13:45:00"}}},
         L"2.3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.fixture) + " with " + c.request.Utf8());
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        const MutagenView before = ReadWithMutagen(path);
        if (!before.found) GTEST_SKIP() << before.missing;
        std::string missing;
        const std::string audio = AudioDigest(path, missing);

        ASSERT_EQ(Write(path, c.request), L"");

        const MutagenView after = ReadWithMutagen(path);
        const TagValues expected = Changed(before.tags, c.changes);
        EXPECT_EQ(after.tags, expected) << "read back:" << Describe(after.tags) << "\nexpected:" << Describe(expected);
        EXPECT_EQ(after.version, c.version);
        if (!audio.empty()) {
            EXPECT_EQ(AudioDigest(path, missing), audio) << "the audio packets changed";
        }
    }
}

TEST(Id3MembersWriting, SavesATagOfVersion23WithFramesOfVersion23Only)
{
    // Tags of versions 2.2 and 2.3 are saved as 2.3: the library's frames of 2.4 go back to those
    // of 2.3, and what we read afterwards is what we read before, but for the frames written.
    const struct {
        const wchar_t* fixture;
        JsonObject request;
        std::vector<std::pair<std::wstring, std::optional<std::wstring>>> changed; // read afterwards, or gone
    } cases[] = {
        {L"itunes10.mp3", Object().Object(L"TIT2", Data(L"Neu")), {{L"TIT2", L"Neu"}}},
        // Version 2.3's own frames that 2.4 dropped: a day without a year, a recording time.
        {L"v23-old-frames.mp3", Object().Object(L"TIT2", Data(L"Neu")), {{L"TIT2", L"Neu"}}},
        {L"id3v22-tda.mp3", Object().Object(L"TIT2", Data(L"Neu")), {{L"TIT2", L"Neu"}}},
        {L"id3v23.mp3",
         Object()
             .Object(L"TDRC", Data(L"2020-01-31"))
             .Object(L"TSOA", Data(L"Album, Test"))
             .Object(L"TIPL", Object().Json(L"values", L"[\"producer\", \"Ben Example\"]"))
             .Object(L"TDOR", Data(L"1999")),
         {{L"TDRC", L"2020-01-31"},
          {L"TSOA", L"Album, Test"},
          {L"TIPL", L"producer; Ben Example"},
          {L"TDOR", L"1999"}}},
        {L"lame_cbr.mp3", Object().Object(L"TSOT", Data(L"Titel")), {{L"TSOT", L"Titel"}}},
        {L"plain.mp3", Object().Object(L"TIT2", Data(L"Neu")), {{L"TIT2", L"Neu"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.fixture));
        const TempDir dir;
        const std::wstring path =
            c.fixture == std::wstring(L"v23-old-frames.mp3")
                ? dir.MakeFile(c.fixture, TagBytes(3, {{"TDAT", Text("0605")}, {"TRDA", Text("May 6, 2021")}}))
                : CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        Entries expected = EntriesOf(Read(path));
        for (const auto& [name, data] : c.changed) {
            auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == name; });
            if (!data)
                expected.erase(at);
            else if (at == expected.end())
                expected.emplace_back(name, *data);
            else
                at->second = *data;
        }
        ASSERT_EQ(Write(path, c.request), L"");
        Entries read = EntriesOf(Read(path));
        std::sort(read.begin(), read.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected) << "read:" << Describe(read) << "\nexpected:" << Describe(expected);
        const RawTag raw = RawFrames(path);
        if (!raw.found) GTEST_SKIP() << raw.missing;
        EXPECT_EQ(raw.version, L"2.3.0");
        for (const std::wstring& id : raw.frames) {
            EXPECT_EQ(std::count(kVersion24Only.begin(), kVersion24Only.end(), id), 0)
                << Utf16ToUtf8(id) << " is a frame of version 2.4";
        }
    }
}

TEST(Id3MembersWriting, RefusesWhatTheTagCannotHoldAndLeavesTheFileAsItWas)
{
    const struct {
        const char* what;
        const wchar_t* fixture;
        JsonObject request;
        const wchar_t* reason;
    } cases[] = {
        {"a frame version 2.3 lacks", L"id3v23.mp3", Object().Object(L"TMOO", Data(L"ruhig")),
         L"The tag is saved as ID3v2.3, which has no TMOO frame"},
        {"a frame version 2.4 dropped", L"id3v24.mp3", Object().Object(L"TRDA", Data(L"May 2021")),
         L"The tag is saved as ID3v2.4, which has no TRDA frame"},
        {"a date version 2.3 cannot hold", L"id3v23.mp3", Object().Object(L"TDRC", Data(L"2021-05")),
         L"The tag is saved as ID3v2.3, which keeps a recording date only as yyyy, yyyy-MM-dd or yyyy-MM-ddTHH:mm, "
         L"not \"2021-05\""},
        {"an original date with its day", L"lame_cbr.mp3", Object().Object(L"TDOR", Data(L"1999-05-06")),
         L"The tag is saved as ID3v2.3, which keeps an original release date only as a year (yyyy), not "
         L"\"1999-05-06\""},
        {"the year frame", L"id3v24.mp3", Object().Object(L"TYER", Data(L"2020")),
         L"TYER, TDAT and TIME are read and written together as TDRC"},
        {"a credit without a name", L"id3v24.mp3", Object().Object(L"TIPL", Data(L"producer")),
         L"TIPL holds pairs of a role and a name: give them as \"values\", a role before each name"},
        {"a picture", L"id3v24-frames.mp3", Object().Object(L"APIC:3", Data(L"x")),
         L"APIC frames hold no text that could be set; pictures are set with \"setpicture\""},
        {"an identifier", L"rare_frames.mp3", Object().Object(L"UFID:supermihi@web.de", Data(L"x")),
         L"UFID frames hold no text that could be set"},
        {"a new private frame", L"id3v24.mp3", Object().Object(L"PRIV:example.com", Data(L"x")),
         L"PRIV frames hold no text that could be set"},
        {"a description for a frame without one", L"id3v24.mp3", Object().Object(L"TIT2:Titel", Data(L"x")),
         L"TIT2 frames have no description: name them \"TIT2\""},
        {"a comment without its language", L"id3v24.mp3", Object().Object(L"COMM:Notiz", Data(L"x")),
         L"COMM names take a language of three letters and a description: \"COMM:eng:<description>\""},
        {"a second frame the tag lacks", L"id3v24.mp3", Object().Object(L"TIT2#2", Data(L"x")),
         L"The tag has no frame \"TIT2#2\""},
        {"several values for a link", L"rare_frames.mp3",
         Object().Object(L"WXXX:userUrl", Object().Json(L"values", L"[\"a\", \"b\"]")),
         L"WXXX frames hold one text, not several values"},
        {"a member without data", L"id3v24.mp3", Object().Object(L"TIT2", Object().Text(L"label", L"Titel")),
         L"\"TIT2\" gives no \"data\" to write"},
        {"values that are not texts", L"id3v24.mp3", Object().Object(L"TPE1", Object().Json(L"values", L"[1, 2]")),
         L"\"TPE1\" has \"values\" that are not all texts"},
        // The first refusal decides, after any member before it: nothing is saved.
        {"a good member before a bad one", L"id3v23.mp3",
         Object().Object(L"TIT2", Data(L"Neu")).Object(L"TMOO", Data(L"ruhig")),
         L"The tag is saved as ID3v2.3, which has no TMOO frame"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        const std::string bytes = ReadAll(path);
        EXPECT_EQ(Write(path, c.request), c.reason) << c.what;
        EXPECT_EQ(ReadAll(path), bytes) << c.what;
        EXPECT_EQ(FolderNames(dir.Path()).size(), 1u) << c.what;
    }
}

namespace {

// A 128-byte ID3v1.1 tag of the fields, Latin-1, padded with zeros.
std::string Id3v1Tag(const std::string& title, const std::string& artist, unsigned char genre)
{
    const auto field = [](std::string text, size_t size) {
        text.resize(size, '\0');
        return text;
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + field("2021", 4) + field("", 28) +
           std::string(1, '\0') + std::string(1, '\3') + std::string(1, static_cast<char>(genre));
}

} // namespace

TEST(Id3v1OnlyTags, GainATagThatHoldsAnyTextAndKeepTheirOtherFields)
{
    // A WavPack file whose only tag is ID3v1, which holds 30 bytes of Latin-1 a field: the save
    // adds an APE tag, which holds the text whole, and the ID3v1 tag keeps its other fields.
    const std::string file = ReadAll(FixturePath(L"media/click.wv")) + Id3v1Tag("Morning Tune", "Anna Example", 8);
    for (const std::wstring& title :
         {std::wstring(L"Café Morning"), std::wstring(L"Morning ☕ 𝄞"), std::wstring(31, L'x')}) {
        const TempDir dir;
        const std::wstring path = dir.MakeFile(L"click.wv", file);
        JsonObject request;
        request.Object(L"TITLE", Data(title));
        ASSERT_EQ(Write(path, request), L"") << Utf16ToUtf8(title);
        const JsonWrapper media = Read(path);
        EXPECT_EQ(MemberText(media.Member(L"TITLE"), L"data"), title);
        EXPECT_EQ(MemberText(media.Member(L"ARTIST"), L"data"), L"Anna Example");
        const ReaderResult v1 = RunReader(L"id3_frames.py", {L"--v1", path});
        if (v1.found) {
            const JsonWrapper fields = Parsed(Utf8ToUtf16(v1.out));
            EXPECT_EQ(TextItems(fields.Member(L"TPE1")), Values{L"Anna Example"}) << v1.out;
        }
    }
}
