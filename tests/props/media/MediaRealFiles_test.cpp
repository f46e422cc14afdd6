// The media handler on real files: TagLib's and mutagen's test files of every format the tag
// library reads, and files tagged by mutagen and ffmpeg (tests/data/media/real/, README.md there
// says what each holds). Each copy is written once through the handler as the engine writes it,
// and what mutagen, ffprobe and ffmpeg see is compared before and after
// (tests/readers/media_state.py): every frame, field and item with its values and what else it
// carries, pictures and other binary values by their digest, the chunks and blocks that are not
// tags, and the audio packets. Only the fields asked for may change; every other difference is
// printed, with the file and the values before and after.
#include "props/media/MediaProps.h"
#include "core/JsonWrapper.h"
#include "core/TextConvert.h"
#include "tests/support/Fixture.h"
#include "tests/support/Requests.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One member of a request, as the page sends it.
struct Member {
    const wchar_t* key;
    const wchar_t* data;
};

// A field of the reader's listing that may change: to these values (none: it is gone), or, with
// `any`, to whatever the write makes of it (an ID3v1 copy of the title, a new tag's version).
struct Change {
    std::string key;
    std::vector<std::string> values;
    bool any = false;
};

Change Is(const char* key, std::vector<std::string> values)
{
    return {key, std::move(values), false};
}

Change Any(const char* key)
{
    return {key, {}, true};
}

enum class Outcome { Written, Refused };

struct RealCase {
    const char* name;
    const wchar_t* file; // below tests/data/media/real/
    std::vector<Member> write;
    std::vector<Change> changes;
    Outcome outcome = Outcome::Written;
};

// Failures name the case, not its members.
void PrintTo(const RealCase& c, std::ostream* out)
{
    *out << c.name;
}

// A title no single-byte character set holds, and one that Latin-1 does, for the tags that store
// Latin-1 only (module titles, RIFF INFO, ID3v1).
#define TITLE "Новое название – Café"
#define LATIN_TITLE "Café au lait"
const wchar_t kTitle[] = L"" TITLE;
const wchar_t kLatinTitle[] = L"" LATIN_TITLE;
const Member kTitleMember{L"TITLE", kTitle};
const Member kTit2{L"TIT2", kTitle};

// A new ID3v2 tag: its version is the writer's choice.
const Change kNewId3v2 = Any("ID3v2 version");
// An ID3v1 tag beside the one written may follow it.
const Change kId3v1Title = Any("ID3v1:title");

const RealCase kMp3Cases[] = {
    // Saved as 2.3, a version 2.2 picture's image format ("PNG") becomes a MIME type.
    // The sort orders go into 2.3's own frames for them (XSOT and the like), which mutagen does not list.
    {"itunes_v22_title",
     L"itunes10.mp3",
     {kTit2},
     {Is("ID3v2:TIT2", {TITLE}), Any("ID3v2 version"), Any("ID3v2:APIC:#"), Is("ID3v2:TSOT", {}), Is("ID3v2:TSOA", {}),
      Is("ID3v2:TSOP", {})}},
    {"v22_with_date_parts_title", L"id3v22-tda.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE}), Any("ID3v2 version")}},
    {"lame_v23_title", L"lame_cbr.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE})}},
    {"lame_v23_one_txxx_of_two",
     L"lame_cbr.mp3",
     {{L"TXXX:replaygain_track_gain", L"-3.000000 dB"}},
     {Is("ID3v2:TXXX:replaygain_track_gain", {"-3.000000 dB"})}},
    {"rare_frames_v24_title", L"rare_frames.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE})}},
    // The comment without a description is the file's own, which its ID3v1 tag holds too.
    {"rare_frames_v24_comment_of_language_xxx",
     L"rare_frames.mp3",
     {{L"COMM:XXX:", L"Another comment"}},
     {Is("ID3v2:COMM::XXX", {"Another comment"}), Is("ID3v1:comment", {"Another comment"})}},
    {"mutagen_v24_title", L"mutagen-v24.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE})}},
    {"mutagen_v24_two_artists_become_three",
     L"mutagen-v24.mp3",
     {{L"TPE1", L"Anna Example; Ben Example; Cleo Example"}},
     {Is("ID3v2:TPE1", {"Anna Example", "Ben Example", "Cleo Example"})}},
    {"mutagen_v24_one_txxx_of_three",
     L"mutagen-v24.mp3",
     {{L"TXXX:CATALOG", L"EX-002"}},
     {Is("ID3v2:TXXX:CATALOG", {"EX-002"})}},
    {"mutagen_v24_lyrics", L"mutagen-v24.mp3", {{L"USLT:eng:", L"Lo lo lo"}}, {Is("ID3v2:USLT::eng", {"Lo lo lo"})}},
    {"mutagen_v23_title", L"mutagen-v23.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE})}},
    {"mutagen_v23_one_txxx_of_three", L"mutagen-v23.mp3", {{L"TXXX:MOOD", L"loud"}}, {Is("ID3v2:TXXX:MOOD", {"loud"})}},
    {"mutagen_v23_comment_of_two",
     L"mutagen-v23.mp3",
     {{L"COMM:deu:Notiz", L"Dritter Kommentar"}},
     {Is("ID3v2:COMM:Notiz:deu", {"Dritter Kommentar"})}},
    // A new ID3v2 tag takes the ID3v1 tag's other fields, since players that find an ID3v2 tag
    // read it alone.
    {"id3v1_only_gets_an_id3v2_title",
     L"ffmpeg-id3v1.mp3",
     {{L"TIT2", kLatinTitle}},
     {Is("ID3v2:TIT2", {LATIN_TITLE}), kNewId3v2, kId3v1Title, Is("ID3v2:TPE1", {"Anna Example"}),
      Is("ID3v2:TALB", {"Test Album"}), Is("ID3v2:COMM::XXX", {"Made for tests"}), Is("ID3v2:TRCK", {"3"}),
      Is("ID3v2:TYER", {"2021"}), Is("ID3v2:TCON", {"Jazz"}), Any("ID3v2:TPE1#"), Any("ID3v2:TALB#"),
      Any("ID3v2:COMM::XXX#"), Any("ID3v2:TRCK#"), Any("ID3v2:TYER#"), Any("ID3v2:TCON#")}},
    {"ape_tag_only_gets_an_id3v2_title", L"ape.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE}), kNewId3v2, Any("APE:TITLE")}},
    {"ape_and_id3v1_gets_an_id3v2_title",
     L"ape-id3v1.mp3",
     {kTit2},
     {Is("ID3v2:TIT2", {TITLE}), kNewId3v2, kId3v1Title, Any("APE:TITLE")}},
    {"id3v1_and_v24_title", L"id3v1v2-combined.mp3", {kTit2}, {Is("ID3v2:TIT2", {TITLE}), kId3v1Title}},
};

// The MP4 and ASF routes write the whole set: the test sends every key the file showed, with the
// members below replacing theirs.
const RealCase kWholeSetCases[] = {
    {"m4a_with_two_covers_title", L"has-tags.m4a", {kTitleMember}, {Is("MP4:\xc2\xa9nam", {TITLE})}},
    {"m4a_with_named_covers_title", L"covr-with-name.m4a", {kTitleMember}, {Is("MP4:\xc2\xa9nam", {TITLE})}},
    {"mutagen_m4a_with_two_artists_title", L"mutagen-covers.m4a", {kTitleMember}, {Is("MP4:\xc2\xa9nam", {TITLE})}},
    {"mutagen_m4a_two_artists_become_others",
     L"mutagen-covers.m4a",
     {{L"ARTIST", L"Anna Example; Cleo Example"}},
     {Is("MP4:\xc2\xa9"
         "ART",
         {"Anna Example", "Cleo Example"})}},
    {"wma_title", L"silence-1.wma", {kTitleMember}, {Is("ASF:Title", {TITLE})}},
    {"lossless_wma_without_content_description_title", L"lossless.wma", {kTitleMember}, {Is("ASF:Title", {TITLE})}},
    {"mutagen_wma_with_picture_title", L"mutagen-picture.wma", {kTitleMember}, {Is("ASF:Title", {TITLE})}},
    {"mutagen_wma_album_artist",
     L"mutagen-picture.wma",
     {{L"ALBUMARTIST", L"Someone Else"}},
     {Is("ASF:WM/AlbumArtist", {"Someone Else"})}},
};

// Every other format: the property-map keys named, and only those.
const RealCase kPropertyCases[] = {
    {"flac_with_lowercase_names_title", L"silence-44-s.flac", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"flac_with_two_comment_blocks_title", L"multiple-vc.flac", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"mutagen_flac_with_pictures_title", L"mutagen-picture.flac", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"mutagen_flac_two_artists_become_three",
     L"mutagen-picture.flac",
     {{L"ARTIST", L"Anna Example; Ben Example; Cleo Example"}},
     {Is("Vorbis:ARTIST", {"Anna Example", "Ben Example", "Cleo Example"})}},
    {"mutagen_flac_album_artist",
     L"mutagen-picture.flac",
     {{L"ALBUMARTIST", L"Someone Else"}},
     {Is("Vorbis:ALBUMARTIST", {"Someone Else"})}},
    {"ogg_vorbis_without_fields_title", L"empty.ogg", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"mutagen_ogg_with_picture_title", L"mutagen-picture.ogg", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"mutagen_ogg_album_artist",
     L"mutagen-picture.ogg",
     {{L"ALBUMARTIST", L"Someone Else"}},
     {Is("Vorbis:ALBUMARTIST", {"Someone Else"})}},
    {"opus_test_vector_title", L"correctness_gain_silent_output.opus", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"mutagen_opus_with_picture_title", L"mutagen-picture.opus", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"speex_title", L"empty.spx", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"ogg_flac_title", L"empty_flac.oga", {kTitleMember}, {Is("Vorbis:TITLE", {TITLE})}},
    {"monkeys_audio_with_ape_and_id3v1_title",
     L"mac-399-tagged.ape",
     {kTitleMember},
     {Is("APE:TITLE", {TITLE}), kId3v1Title}},
    // mutagen cannot read it (it takes the ID3v2 tag at the start for an MP3's), so ffprobe
    // reports the tags it finds too.
    // The library would write an APE tag at the end and leave the ID3v2 tag at the start as it
    // was, so that readers disagree on the title: refused.
    {"monkeys_audio_with_id3v2_refuses_a_title", L"mac-399-id3v2.ape", {kTitleMember}, {}, Outcome::Refused},
    {"monkeys_audio_album_artist",
     L"mac-399-tagged.ape",
     {{L"ALBUMARTIST", L"Someone Else"}},
     {Is("APE:ALBUM ARTIST", {"Someone Else"})}},
    {"musepack_title", L"click.mpc", {kTitleMember}, {Is("APE:TITLE", {TITLE})}},
    {"wavpack_without_tags_title", L"click.wv", {kTitleMember}, {Is("APE:TITLE", {TITLE})}},
    {"wavpack_with_ape_and_id3v1_title", L"tagged.wv", {kTitleMember}, {Is("APE:TITLE", {TITLE}), kId3v1Title}},
    {"mutagen_wavpack_with_cover_title", L"mutagen-cover.wv", {kTitleMember}, {Is("APE:TITLE", {TITLE})}},
    {"mutagen_wavpack_two_artists_become_three",
     L"mutagen-cover.wv",
     {{L"ARTIST", L"Anna Example; Ben Example; Cleo Example"}},
     {Is("APE:ARTIST", {"Anna Example", "Ben Example", "Cleo Example"})}},
    {"mutagen_wavpack_album_artist",
     L"mutagen-cover.wv",
     {{L"ALBUMARTIST", L"Someone Else"}},
     {Is("APE:ALBUM ARTIST", {"Someone Else"})}},
    {"true_audio_with_id3v2_and_id3v1_title", L"tagged.tta", {kTitleMember}, {Is("ID3v2:TIT2", {TITLE}), kId3v1Title}},
    {"aiff_with_two_id3_chunks_title", L"duplicate_id3v2.aiff", {kTitleMember}, {Is("ID3v2:TIT2", {TITLE})}},
    {"mutagen_aiff_v24_title", L"with-id3.aif", {kTitleMember}, {Is("ID3v2:TIT2", {TITLE})}},
    {"mutagen_aiff_v23_with_year_and_genre_number_title",
     L"mutagen-v23.aif",
     {kTitleMember},
     {Is("ID3v2:TIT2", {TITLE})}},
    // Both tags hold the title: both follow, and the ID3 tag keeps its album and artist.
    {"wav_with_id3_and_info_title",
     L"silence-2s-PCM-16000-08-ID3v23.wav",
     {{L"TITLE", kLatinTitle}},
     {Is("ID3v2:TIT2", {LATIN_TITLE}), Is("INFO:INAM", {LATIN_TITLE})}},
    // Two INFO lists (and ID3): the save keeps the first list alone, so that every reader shows
    // one text for a key (ffprobe showed both lists' before).
    {"wav_with_id3_and_two_info_lists_title",
     L"duplicate_tags.wav",
     {{L"TITLE", kLatinTitle}},
     {Is("ID3v2:TIT2", {LATIN_TITLE}), Is("INFO:INAM", {LATIN_TITLE}), Is("INFO:IART", {"Artist1"}),
      Is("INFO:IPRD", {"Album1"})}},
    {"ffmpeg_wav_with_info_title", L"ffmpeg-info.wav", {{L"TITLE", kLatinTitle}}, {Is("INFO:INAM", {LATIN_TITLE})}},
    {"mutagen_wav_with_id3_title", L"mutagen-id3.wav", {kTitleMember}, {Is("ID3v2:TIT2", {TITLE})}},
    {"mutagen_dsf_with_id3_title", L"with-id3.dsf", {kTitleMember}, {Is("ID3v2:TIT2", {TITLE})}},
    {"dsf_without_tags_title", L"empty10ms.dsf", {kTitleMember}, {Is("ID3v2:TIT2", {TITLE}), kNewId3v2}},
    // Module titles are single bytes; ffprobe decodes them in its own character set.
    {"impulse_tracker_title",
     L"test.it",
     {{L"TITLE", kLatinTitle}},
     {Is("module:title", {LATIN_TITLE}), Any("ffprobe:title")}},
    {"protracker_title",
     L"test.mod",
     {{L"TITLE", kLatinTitle}},
     {Is("module:title", {LATIN_TITLE}), Any("ffprobe:title")}},
    {"scream_tracker_title",
     L"test.s3m",
     {{L"TITLE", kLatinTitle}},
     {Is("module:title", {LATIN_TITLE}), Any("ffprobe:title")}},
    {"fasttracker_title",
     L"test.xm",
     {{L"TITLE", kLatinTitle}},
     {Is("module:title", {LATIN_TITLE}), Any("ffprobe:title")}},
    // A title the module cannot hold is refused, not stored as the low bytes of its characters.
    {"impulse_tracker_refuses_a_title_beyond_latin1", L"test.it", {kTitleMember}, {}, Outcome::Refused},
    {"fasttracker_refuses_a_title_beyond_latin1", L"test.xm", {kTitleMember}, {}, Outcome::Refused},
};

// What media_state.py reports of a file.
struct FileState {
    std::map<std::string, std::vector<std::string>> fields; // key to its values, in order
    std::vector<std::string> order;                         // the keys as first listed
    std::string audio;
};

std::string Text(JsonView value)
{
    std::wstring text;
    value.GetText(text);
    return Utf16ToUtf8(text);
}

// False, with the reason, when the reader cannot run here or gave no state.
bool ReadState(const std::wstring& path, FileState& state, std::string& why)
{
    const ReaderResult run = RunReader(L"media_state.py", {path});
    if (!run.found) {
        why = run.missing;
        return false;
    }
    JsonWrapper document;
    if (run.exitCode != 0 || !document.Parse(Utf8ToUtf16(run.out)) || !document.View().IsObject()) {
        why = "media_state.py failed (" + std::to_string(run.exitCode) + "): " + run.err;
        return false;
    }
    for (const JsonView pair : document.View().Member(L"entries")) {
        std::vector<std::string> parts;
        for (const JsonView part : pair)
            parts.push_back(Text(part));
        if (parts.size() != 2) continue;
        if (!state.fields.count(parts[0])) state.order.push_back(parts[0]);
        state.fields[parts[0]].push_back(parts[1]);
    }
    state.audio = Text(document.View().Member(L"audio"));
    return true;
}

std::string Values(const std::vector<std::string>* values)
{
    if (values == nullptr) return "(absent)";
    std::string out;
    for (const std::string& value : *values)
        out += (out.empty() ? "\"" : ", \"") + value + "\"";
    return out.empty() ? "(no value)" : out;
}

// A field the write may change, and what else its frame or item carries ("key#").
bool Allowed(const std::string& key, const std::vector<Change>& changes)
{
    for (const Change& change : changes) {
        if (key == change.key || key == change.key + "#") return true;
    }
    return false;
}

const std::vector<std::string>* Find(const FileState& state, const std::string& key)
{
    const auto found = state.fields.find(key);
    return found == state.fields.end() ? nullptr : &found->second;
}

// Every field that differs and is not one the write may change, as "key: before -> after".
std::string OtherDifferences(const FileState& before, const FileState& after, const std::vector<Change>& changes)
{
    std::vector<std::string> keys = before.order;
    for (const std::string& key : after.order) {
        if (!before.fields.count(key)) keys.push_back(key);
    }
    std::ostringstream out;
    for (const std::string& key : keys) {
        if (Allowed(key, changes)) continue;
        const std::vector<std::string>* old = Find(before, key);
        const std::vector<std::string>* now = Find(after, key);
        if (old != nullptr && now != nullptr && *old == *now) continue;
        out << "  "
            << (old == nullptr   ? "appeared "
                : now == nullptr ? "disappeared "
                                 : "changed ")
            << key << ": " << Values(old) << " -> " << Values(now) << "\n";
    }
    return out.str();
}

// The fields the write was to change that do not read as meant.
std::string MissedChanges(const FileState& before, const FileState& after, const std::vector<Change>& changes)
{
    std::ostringstream out;
    for (const Change& change : changes) {
        if (change.any) continue;
        const std::vector<std::string>* now = Find(after, change.key);
        const bool gone = change.values.empty();
        if (gone ? now == nullptr : now != nullptr && *now == change.values) continue;
        out << "  " << change.key << " reads " << Values(now) << " (was " << Values(Find(before, change.key))
            << "), meant " << (gone ? std::string("(absent)") : Values(&change.values)) << "\n";
    }
    return out.str();
}

// Whether the page sends the whole set to this file.
bool WholeSetRoute(const std::wstring& file)
{
    const std::wstring tail = file.size() >= 4 ? file.substr(file.size() - 4) : file;
    return tail == L".m4a" || tail == L".wma";
}

// The request the page makes: the members alone, or, for the whole-set routes, every value the
// handler read with the members replacing theirs.
JsonObject RequestFor(const RealCase& c, const std::wstring& path)
{
    std::vector<std::pair<std::wstring, std::wstring>> members;
    if (WholeSetRoute(c.file)) {
        MediaProps reader;
        JsonWrapper media;
        reader.GetProps(path, media);
        for (const JsonView entry : media.View())
            members.emplace_back(entry.Name(), MemberText(entry, L"data"));
    }
    for (const Member& member : c.write) {
        bool replaced = false;
        for (auto& [key, data] : members) {
            if (key == member.key) data = member.data, replaced = true;
        }
        if (!replaced) members.emplace_back(member.key, member.data);
    }
    JsonObject request;
    for (const auto& [key, data] : members)
        request.Object(key, Object().Text(L"data", data));
    return request;
}

void Report(const std::string& file, const std::string& what, const std::string& lines)
{
    if (!lines.empty()) ADD_FAILURE() << file << ": " << what << ":\n" << lines;
}

std::string Written(const RealCase& c)
{
    std::string text;
    for (const Member& member : c.write)
        text += (text.empty() ? "" : ", ") + Utf16ToUtf8(member.key) + " = \"" + Utf16ToUtf8(member.data) + "\"";
    return Utf16ToUtf8(c.file) + " (" + text + ")";
}

class WritingOneFieldOfARealMediaFile : public ::testing::TestWithParam<RealCase> {};

TEST_P(WritingOneFieldOfARealMediaFile, ChangesThatFieldAndNothingElseThatMutagenOrFfmpegSees)
{
    const RealCase& c = GetParam();
    const TempDir dir;
    const std::wstring path = CopyFixture(std::wstring(L"media/real/") + c.file, dir);
    FileState before;
    std::string why;
    if (!ReadState(path, before, why)) GTEST_SKIP() << why;
    const std::string bytes = ReadAll(path);
    const std::string file = Written(c);

    MediaProps handler;
    std::wstring error;
    const bool written = handler.SetProps(path, RequestFor(c, path).Document().View(), error);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{c.file});
    if (c.outcome == Outcome::Refused) {
        EXPECT_FALSE(written) << file << ": written, meant to be refused";
        EXPECT_FALSE(error.empty()) << file << ": refused without a reason";
        EXPECT_TRUE(ReadAll(path) == bytes) << file << ": the file changed";
        return;
    }
    ASSERT_TRUE(written) << file << ": " << Utf16ToUtf8(error);

    FileState after;
    ASSERT_TRUE(ReadState(path, after, why)) << why;
    Report(file, "the fields written do not read as meant", MissedChanges(before, after, c.changes));
    Report(file, "other fields changed", OtherDifferences(before, after, c.changes));
    EXPECT_EQ(after.audio, before.audio) << file << ": ffmpeg reads other audio packets";
}

INSTANTIATE_TEST_SUITE_P(Mp3Frames, WritingOneFieldOfARealMediaFile, ::testing::ValuesIn(kMp3Cases),
                         [](const ::testing::TestParamInfo<RealCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(WholeSet, WritingOneFieldOfARealMediaFile, ::testing::ValuesIn(kWholeSetCases),
                         [](const ::testing::TestParamInfo<RealCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(PropertyKeys, WritingOneFieldOfARealMediaFile, ::testing::ValuesIn(kPropertyCases),
                         [](const ::testing::TestParamInfo<RealCase>& info) { return info.param.name; });

} // namespace
