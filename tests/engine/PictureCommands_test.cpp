// "getpicture" and "setpicture" as the page sends them: the answers' shapes, the picture as Base64
// text or a file's path, removal, the cap on what a request carries, and every refusal in words;
// what was written is read back by ffmpeg, whose bytes must be ours.
#include "engine/CommandEngine.h"
#include "core/Base64.h"
#include "core/TextConvert.h"
#include "platform/FileSave.h"
#include "tests/props/media/PictureChecks.h"
#include "tests/support/Fixture.h"
#include "tests/support/Requests.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PictureCommandsTest : public ::testing::Test {
protected:
    // Prints the request as JSON text, hands it to the engine as the page would send it, and
    // parses the reply, so tests can compare the whole printed answer or pick out single members.
    JsonWrapper Answer(const JsonObject& request) { return Parsed(AnswerTo(*engine, request.Print())); }

    // Only the command and the file name are set here; tests chain "type", "data" and the like
    // onto the returned object before Answer sends it.
    static JsonObject Get(const std::wstring& file) { return Request(L"getpicture").Text(L"filename", file); }
    static JsonObject Set(const std::wstring& file) { return Request(L"setpicture").Text(L"filename", file); }

    std::unique_ptr<CommandEngine> engine = std::make_unique<CommandEngine>();
    TempDir dir;
};

// The fixture images' raw bytes, read once. Their sizes give the expected "size" members, and
// their Base64 gives the expected "data".
const std::string kJpeg = ReadAll(FixturePath(L"media/cover.jpg"));
const std::string kPng = ReadAll(FixturePath(L"media/cover.png"));

// Encodes to Base64 as narrow text, then widens it, because requests and answers are wide strings.
std::wstring Base64Of(const std::string& bytes)
{
    return Utf8ToUtf16(Base64Encode(bytes));
}

// Builds the expected reads with type -1 and empty MIME type and description, so a comparison
// turns on the bytes alone. Sorting means a case may list its pictures in any order.
std::vector<ReadPicture> BytesOnly(std::vector<std::string> pictures)
{
    std::vector<ReadPicture> read;
    for (std::string& bytes : pictures)
        read.push_back({-1, L"", L"", std::move(bytes)});
    std::sort(read.begin(), read.end());
    return read;
}

// The whole answer to a setpicture that wrote without "keeptimes". It is compared as printed text,
// so any extra member fails the check.
const std::wstring kWritten = L"{\"result\":true,\"error\":\"\"}";

} // namespace

// From the expected list, pictures.flac holds a front-cover JPEG and a back PNG, in that order.
// Each answer lists every picture without its bytes, and only the chosen one also carries "data".
TEST_F(PictureCommandsTest, AnswersTheListAndTheChosenPictureAsBase64)
{
    const std::wstring path = CopyFixture(L"media/pictures.flac", dir);
    const std::wstring list = L"\"pictures\":[{\"type\":3,\"mime\":\"image/jpeg\",\"size\":" +
                              std::to_wstring(kJpeg.size()) +
                              L",\"description\":\"Front\"}, {\"type\":4,\"mime\":"
                              L"\"image/png\",\"size\":" +
                              std::to_wstring(kPng.size()) + L",\"description\":\"Back\"}]";
    // "type" is given as raw JSON, so the number 4 and the string "4" are both tried. For type 8,
    // which the file lacks, the answer ends right after the list.
    const struct {
        const wchar_t* type; // the request's "type" as JSON, or null for none
        std::wstring chosen; // what follows the list
    } cases[] = {
        // The front cover without a type, the type asked for, none of a type the file lacks.
        {nullptr, L",\"type\":3,\"mime\":\"image/jpeg\",\"size\":" + std::to_wstring(kJpeg.size()) + L",\"data\":\"" +
                      Base64Of(kJpeg) + L"\""},
        {L"4", L",\"type\":4,\"mime\":\"image/png\",\"size\":" + std::to_wstring(kPng.size()) + L",\"data\":\"" +
                   Base64Of(kPng) + L"\""},
        {L"\"4\"", L",\"type\":4,\"mime\":\"image/png\",\"size\":" + std::to_wstring(kPng.size()) + L",\"data\":\"" +
                       Base64Of(kPng) + L"\""},
        {L"8", L""},
    };
    for (const auto& c : cases) {
        JsonObject request = Get(path);
        if (c.type) request.Json(L"type", c.type);
        // The streamed type names the failing case; the case without a type prints nothing there.
        EXPECT_EQ(Answer(request).Print(), L"{\"result\":true," + list + c.chosen + L"}") << (c.type ? c.type : L"");
    }
    // Without a front cover the first picture is chosen.
    ASSERT_EQ(Answer(Set(path).Number(L"type", 3)).Print(), kWritten);
    EXPECT_EQ(MemberText(Answer(Get(path)), L"type"), L"4");
    // A file without pictures.
    EXPECT_EQ(Answer(Get(CopyFixture(L"media/tags.flac", dir))).Print(), L"{\"result\":true,\"pictures\":[]}");
}

TEST_F(PictureCommandsTest, SetsAPictureFromBase64OrAFileAndRemovesOneType)
{
    // The name holds spaces, and the path is sent as it stands. Its bytes are kPng, so ffmpeg must
    // find the PNG afterwards.
    const std::wstring picture = dir.MakeFile(L"Bild mit Namen.png", kPng);
    // In the split case the first part is 30 bytes. Since 30 is a multiple of 3, it encodes to
    // exactly 40 characters with no padding, so the two parts joined by CR LF decode to the whole
    // PNG once the line break is skipped. No MIME type is sent there, so the kind comes from the
    // bytes. Sending a type with neither data nor path removes that type. Removing a type the file
    // lacks still answers success and leaves both pictures.
    const struct {
        const char* what;
        const wchar_t* fixture;
        JsonObject request;                // without the file name
        std::vector<std::string> pictures; // the bytes ffmpeg must find afterwards
    } cases[] = {
        {"Base64 with a MIME type",
         L"tags.m4a",
         Object().Number(L"type", 3).Text(L"mime", L"image/jpeg").Text(L"data", Base64Of(kJpeg)),
         {kJpeg}},
        {"Base64 in lines, its kind from its bytes",
         L"id3v23.mp3",
         Object().Number(L"type", 3).Text(L"data", Base64Of(kPng.substr(0, 30)) + L"\r\n" + Base64Of(kPng.substr(30))),
         {kPng}},
        {"a file's bytes", L"pictures.ogg", Object().Number(L"type", 4).Text(L"path", picture), {kJpeg, kPng}},
        {"the front cover when no type is given",
         L"pictures.wma",
         Object().Text(L"data", Base64Of(kPng)),
         {kPng, kPng}},
        {"removal", L"pictures.mp3", Object().Number(L"type", 4), {kJpeg}},
        {"removal of a type the file lacks", L"pictures.mp3", Object().Number(L"type", 8), {kJpeg, kPng}},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy of its fixture, so earlier cases leave nothing
        // behind.
        const std::wstring path = CopyFixture(std::wstring(L"media/") + c.fixture, dir);
        JsonObject request = c.request;
        // The cases are const, so the file name and command go onto a copy of the case's request.
        request.Text(L"filename", path).Text(L"cmd", L"setpicture");
        EXPECT_EQ(Answer(request).Print(), kWritten) << c.what;
        const PictureView ffmpeg = PictureBytesByFfmpeg(path);
        // If ffmpeg is not at hand, the test is skipped rather than failed. GTEST_SKIP returns
        // from the test body, so the remaining cases do not run.
        if (!ffmpeg.found) GTEST_SKIP() << ffmpeg.missing;
        EXPECT_EQ(ffmpeg.pictures, BytesOnly(c.pictures)) << c.what << Describe(ffmpeg.pictures);
    }
}

// Checks the answer with "keeptimes", the modification time afterwards, and a read-back by both
// this engine and mutagen.
TEST_F(PictureCommandsTest, GivesBackWhatItSetAndKeepsTheTimesWhenAsked)
{
    const std::wstring path = CopyFixture(L"media/pictures.mp3", dir);
    // A fixed past moment, so a save that kept the time can be told apart from one that just
    // wrote.
    const FILETIME written = MakeFileTime(2003, 4, 5, 6, 7, 8);
    ASSERT_TRUE(SetTimes(path, nullptr, nullptr, &written));
    const JsonWrapper answer = Answer(Set(path)
                                          .Number(L"type", 3)
                                          .Text(L"data", Base64Of(kPng))
                                          .Text(L"description", L"Vorne ☕")
                                          .Bool(L"keeptimes", true));
    // With "keeptimes", the answer gains "timeskept":true after the usual members.
    EXPECT_EQ(answer.Print(), L"{\"result\":true,\"error\":\"\",\"timeskept\":true}");
    FILETIME created{}, accessed{}, modified{};
    ASSERT_TRUE(GetTimes(path, created, accessed, modified));
    EXPECT_EQ(Ticks(modified), Ticks(written));
    // No MIME type was sent, so the "image/png" read back must come from the picture's own bytes.
    const JsonWrapper got = Answer(Get(path).Number(L"type", 3));
    EXPECT_EQ(MemberText(got, L"data"), Base64Of(kPng));
    EXPECT_EQ(MemberText(got, L"mime"), L"image/png");
    // A second, independent reader checks that the type, MIME type, non-ASCII description and
    // bytes all survived.
    const PictureView mutagen = PicturesByMutagen(path);
    if (!mutagen.found) GTEST_SKIP() << mutagen.missing;
    // The check looks for a matching entry rather than an equal list, because the file's other
    // pictures remain.
    EXPECT_NE(
        std::find(mutagen.pictures.begin(), mutagen.pictures.end(), ReadPicture{3, L"image/png", L"Vorne ☕", kPng}),
        mutagen.pictures.end())
        << Describe(mutagen.pictures);
}

// Each refusal must come back as these exact words, with the file's bytes unchanged and no other
// file beside it.
TEST_F(PictureCommandsTest, RefusesWhatItCannotWriteInWordsAndLeavesTheFileAsItWas)
{
    const std::wstring picture = dir.MakeFile(L"cover.png", kPng);
    // The PNG plus 16 MiB of zeros, so the file is over the cap by the PNG's size.
    const std::wstring large = dir.MakeFile(L"large.png", kPng + std::string(16u << 20, '\0'));
    // For the text case, (16 << 20) / 3 * 4 + 8 = 22369628 characters would decode to 16777221
    // bytes, just over 16777216.
    const struct {
        const char* what;
        JsonObject request; // without the file name
        std::wstring reason;
    } cases[] = {
        {"text that is not Base64", Object().Text(L"data", L"iVBOR*w0K"), L"\"data\" is not Base64 text"},
        {"data that is not text", Object().Number(L"data", 12), L"\"data\" must be the picture as Base64 text"},
        {"an empty picture", Object().Text(L"data", L""), L"The picture holds no bytes"},
        // Refused from the text's length, before anything is decoded.
        {"more than 16 MiB as text", Object().Text(L"data", std::wstring((16u << 20) / 3 * 4 + 8, L'A')),
         L"The picture is larger than 16 MiB"},
        {"a file of more than 16 MiB", Object().Text(L"path", large), L"The picture file is larger than 16 MiB"},
        {"a file that is not there", Object().Text(L"path", dir.Path() + L"\\missing.png"),
         L"The picture file cannot be opened: " + SystemErrorText(ERROR_FILE_NOT_FOUND)},
        {"both data and a path", Object().Text(L"data", Base64Of(kPng)).Text(L"path", picture),
         L"Give the picture as \"data\" or as \"path\", not both"},
        {"bytes of another kind than the MIME type",
         Object().Text(L"data", Base64Of(kPng)).Text(L"mime", L"image/jpeg"),
         L"The picture's bytes are image/png, not image/jpeg"},
        {"a type that is not a number", Object().Text(L"type", L"front"),
         L"\"type\" must be a picture type from 0 to 20 (3 is the front cover)"},
        {"a type with a fraction", Object().Json(L"type", L"3.5"),
         L"\"type\" must be a picture type from 0 to 20 (3 is the front cover)"},
        {"a type past 20", Object().Number(L"type", 21),
         L"The picture type must be a number from 0 to 20 (3 is the front cover), not 21"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so the folder check sees only this case's files.
        const TempDir files;
        const std::wstring path = CopyFixture(L"media/pictures.flac", files);
        // The copy's bytes are read before the request, to prove the refusal left the file as it
        // was.
        const std::string bytes = ReadAll(path);
        JsonObject request = c.request;
        request.Text(L"filename", path).Text(L"cmd", L"setpicture");
        const JsonWrapper answer = Answer(request);
        // JsonLiteral quotes and escapes the reason as it appears inside the answer.
        EXPECT_EQ(answer.Print(), L"{\"result\":false,\"error\":" + JsonLiteral(c.reason) + L"}") << c.what;
        EXPECT_EQ(ReadAll(path), bytes) << c.what;
        // Only the copy may remain; a scratch file left by the refused save would fail this check.
        EXPECT_EQ(FolderNames(files.Path()), std::vector<std::wstring>{L"pictures.flac"}) << c.what;
    }
    // Names: none, one holding U+0000, one of a file that is not there.
    EXPECT_EQ(Answer(Set(L"").Number(L"type", 3)).Print(), L"{\"result\":false,\"error\":\"No file name was given\"}");
    EXPECT_EQ(Parsed(AnswerTo(*engine, L"{\"cmd\":\"setpicture\",\"filename\":\"a.flac\\u0000.mp3\"}")).Print(),
              L"{\"result\":false,\"error\":\"the file name holds a null character (U+0000)\"}");
    // For getpicture of a missing file, the error is the system's text alone, with no prefix.
    EXPECT_EQ(Answer(Get(dir.Path() + L"\\missing.flac")).Print(),
              L"{\"result\":false,\"error\":" + JsonLiteral(SystemErrorText(ERROR_FILE_NOT_FOUND)) + L"}");
}
