#pragma once
// What the picture tests check a file with, besides mutagen: the pictures as mutagen reads them
// (tests/readers/mutagen_pictures.py) and the bytes ffmpeg takes out of the file as its attached
// pictures, both readers that are not ours. A test skips when a reader is not installed.
#include "tests/support/Fixture.h"

#include <string>
#include <vector>

struct ReadPicture {
    int type = -1;
    std::wstring mime; // empty where the kind stores none (APE) and the reader gives none
    std::wstring description;
    std::string data;

    bool operator<(const ReadPicture& other) const;
    bool operator==(const ReadPicture& other) const;
};

struct PictureView {
    bool found = false;
    std::string missing;
    std::vector<ReadPicture> pictures; // sorted, so that lists compare whatever the stored order
};

PictureView PicturesByMutagen(const std::wstring& path);

// The bytes of every attached picture ffmpeg finds in the file, sorted; `found` false with
// `missing` set when ffmpeg is not installed.
PictureView PictureBytesByFfmpeg(const std::wstring& path);

// The pictures for failure messages: type, MIME type, description and size of each.
std::string Describe(const std::vector<ReadPicture>& pictures);
