/*
 * Collects a file's pictures from outside readers for the picture tests. The mutagen script prints
 * JSON with each picture's data hex-encoded, while ffprobe lists the streams marked as attached
 * pictures and ffmpeg copies each one's bytes out. Both functions return a PictureView sorted by
 * ReadPicture's ordering, and Describe renders such lists for failure messages. A reader that is
 * not found leaves `found` false with `missing` copied from the reader result.
 */
#include "tests/props/media/PictureChecks.h"
#include "core/JsonWrapper.h"
#include "core/TextConvert.h"
#include "tests/support/Requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// Turns each pair of hex digits into one byte, so "4a6b" gives 0x4A, 0x6B. A trailing odd digit is
// dropped because the loop needs two characters left.
std::string FromHex(const std::wstring& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(Utf16ToUtf8(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

} // namespace

bool ReadPicture::operator<(const ReadPicture& other) const
{
    // Orders by type, then bytes, description and MIME type; std::sort uses this ordering.
    return std::tie(type, data, description, mime) < std::tie(other.type, other.data, other.description, other.mime);
}

bool ReadPicture::operator==(const ReadPicture& other) const
{
    return std::tie(type, data, description, mime) == std::tie(other.type, other.data, other.description, other.mime);
}

PictureView PicturesByMutagen(const std::wstring& path)
{
    PictureView view;
    const ReaderResult result = RunReader(L"mutagen_pictures.py", {path});
    if (!result.found) {
        view.missing = result.missing;
        return view;
    }
    view.found = true;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Returns before parsing when the script failed, so the failure is reported once instead of
    // also as bad JSON.
    if (result.exitCode != 0) return view;
    const JsonWrapper list = Parsed(Utf8ToUtf16(result.out));
    for (const JsonView item : list.View()) {
        ReadPicture picture;
        item.Member(L"type").GetInt(picture.type);
        picture.mime = MemberText(item, L"mime");
        picture.description = MemberText(item, L"description");
        picture.data = FromHex(MemberText(item, L"data"));
        view.pictures.push_back(picture);
    }
    std::sort(view.pictures.begin(), view.pictures.end());
    return view;
}

PictureView PictureBytesByFfmpeg(const std::wstring& path)
{
    PictureView view;
    const ReaderResult streams =
        RunReader(L"ffprobe", {L"-v", L"error", L"-show_entries", L"stream=index:stream_disposition=attached_pic",
                               L"-of", L"json", path});
    if (!streams.found) {
        view.missing = streams.missing;
        return view;
    }
    view.found = true;
    EXPECT_EQ(streams.exitCode, 0) << streams.err;
    const JsonWrapper probed = Parsed(Utf8ToUtf16(streams.out));
    for (const JsonView stream : probed.Member(L"streams")) {
        int attached = 0, index = -1;
        // A stream without a disposition keeps `attached` at 0 and is skipped.
        stream.Member(L"disposition").Member(L"attached_pic").GetInt(attached);
        stream.Member(L"index").GetInt(index);
        if (attached != 1) continue;
        // An attached picture is one packet, the image's bytes as stored.
        const ReaderResult bytes =
            RunReader(L"ffmpeg", {L"-v", L"error", L"-i", path, L"-map", L"0:" + std::to_wstring(index), L"-c", L"copy",
                                  L"-f", L"image2pipe", L"-"});
        EXPECT_EQ(bytes.exitCode, 0) << bytes.err;
        ReadPicture picture;
        // Only the bytes are set, with type -1 and empty texts, so comparisons against these views
        // rest on the data alone.
        picture.data = bytes.out;
        view.pictures.push_back(picture);
    }
    std::sort(view.pictures.begin(), view.pictures.end());
    return view;
}

std::string Describe(const std::vector<ReadPicture>& pictures)
{
    std::string text;
    for (const ReadPicture& p : pictures)
        text += "\n  type " + std::to_string(p.type) + ", " + Utf16ToUtf8(p.mime) + ", \"" +
                Utf16ToUtf8(p.description) + "\", " + std::to_string(p.data.size()) + " bytes";
    // An empty list shows as "(none)" so the failure message never ends blank.
    return text.empty() ? "\n  (none)" : text;
}
