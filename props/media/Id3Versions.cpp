#include "Id3Versions.h"
#include "props/media/Id3Frames.h"

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace TagLib;

namespace {

bool IsOneOf(const ByteVector& id, std::initializer_list<const char*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&id](const char* one) { return id == one; });
}

// Frames of version 2.4 that 2.3 lacks, but for those the library or the save converts (TDRC,
// TDOR, TIPL, and the sort orders).
bool IsOfVersion24Only(const ByteVector& id)
{
    return IsOneOf(id,
                   {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDRL", "TDTG", "TMCL", "TMOO", "TPRO", "TSST"});
}

// Frames of version 2.3 that 2.4 dropped, which the library keeps as they are stored.
bool IsOfVersion23Only(const ByteVector& id)
{
    return IsOneOf(id, {"EQUA", "RVAD", "TRDA", "TSIZ"});
}

std::wstring Name(const ByteVector& id)
{
    return String(id, String::Latin1).toWString();
}

bool IsDigits(const String& text, unsigned int from, unsigned int count)
{
    if (from + count > text.size()) return false;
    for (unsigned int i = from; i < from + count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
    }
    return true;
}

// The forms of a recording date that TYER, TDAT and TIME hold without a loss.
bool IsVersion23Date(const String& text)
{
    const auto at = [&text](unsigned int i, wchar_t c) { return text[i] == c; };
    switch (text.size()) {
    case 4: return IsDigits(text, 0, 4);
    case 10: return IsDigits(text, 0, 4) && at(4, L'-') && IsDigits(text, 5, 2) && at(7, L'-') && IsDigits(text, 8, 2);
    case 16:
        return IsVersion23Date(text.substr(0, 10)) && at(10, L'T') && IsDigits(text, 11, 2) && at(13, L':') &&
               IsDigits(text, 14, 2);
    default: return false;
    }
}

// The one frame of an identifier, or null when there is none or more than one.
ID3v2::Frame* OnlyFrame(const ID3v2::Tag& tag, const char* id)
{
    const ID3v2::FrameList& frames = tag.frameList(id);
    return frames.size() == 1 ? frames.front() : nullptr;
}

// Four digits of the one unknown frame of an identifier (DDMM, or HHMM); empty text otherwise.
String FourDigitsOf(ID3v2::Frame* frame)
{
    const StringList texts = TextsOfUnknownId3Frame(*frame);
    return texts.size() == 1 && texts.front().size() == 4 && IsDigits(texts.front(), 0, 4) ? texts.front() : String();
}

// The recording date of an older version in one TDRC. The library folds version 2.3's day and time
// into TDRC but keeps their frames as well (a 2.3 save would then write them twice), and does not
// fold version 2.2's, whose day and time frames a save drops.
void FoldDate(ID3v2::Tag& tag, const char* dayId, const char* timeId)
{
    auto* date = dynamic_cast<ID3v2::TextIdentificationFrame*>(OnlyFrame(tag, "TDRC"));
    ID3v2::Frame* dayFrame = OnlyFrame(tag, dayId);
    if (date == nullptr || dayFrame == nullptr || date->fieldList().size() != 1) return;
    const String text = date->fieldList().front();
    const String day = FourDigitsOf(dayFrame);
    if (text.size() < 4 || !IsDigits(text, 0, 4) || day.isEmpty()) return;
    const String withDay = text.substr(0, 4) + "-" + day.substr(2, 2) + "-" + day.substr(0, 2);
    ID3v2::Frame* timeFrame = OnlyFrame(tag, timeId);
    const String time = timeFrame ? FourDigitsOf(timeFrame) : String();
    const String withTime = time.isEmpty() ? String() : withDay + "T" + time.substr(0, 2) + ":" + time.substr(2, 2);
    bool timeUsed = false;
    if (text.size() == 4) {
        date->setText(withTime.isEmpty() ? withDay : withTime);
        timeUsed = !withTime.isEmpty();
    } else if (!withTime.isEmpty() && text == withTime) {
        timeUsed = true;
    } else if (text != withDay) {
        return;
    }
    tag.removeFrame(dayFrame);
    if (timeUsed) tag.removeFrame(timeFrame);
}

// The frames of a list as plain pointers. A copy of the tag's own list would share its storage,
// which deletes every frame it holds once the tag, changed meanwhile, has made a copy of its own.
std::vector<ID3v2::Frame*> Frames(const ID3v2::FrameList& list)
{
    return std::vector<ID3v2::Frame*>(list.begin(), list.end());
}

constexpr const char* kSortOrders[][2] = {{"TSOA", "XSOA"}, {"TSOP", "XSOP"}, {"TSOT", "XSOT"}};

// A text frame under another identifier, holding the same texts.
ID3v2::TextIdentificationFrame* Renamed(const ByteVector& id, String::Type encoding, const StringList& texts)
{
    auto* frame = new ID3v2::TextIdentificationFrame(id, encoding);
    frame->setText(texts);
    return frame;
}

// Version 2.3's experimental sort-order frames read as the frames 2.4 has for them.
void ReadSortOrders(ID3v2::Tag& tag)
{
    for (const auto& [id, experimental] : kSortOrders) {
        if (!tag.frameList(id).isEmpty()) continue;
        for (ID3v2::Frame* frame : Frames(tag.frameList(experimental))) {
            const StringList texts = TextsOfUnknownId3Frame(*frame);
            if (texts.isEmpty()) continue;
            const auto encoding = static_cast<String::Type>(dynamic_cast<ID3v2::UnknownFrame*>(frame)->data()[0]);
            tag.addFrame(Renamed(id, encoding, texts));
            tag.removeFrame(frame);
        }
    }
}

// What the library leaves in a tag saved as 2.3 that 2.3 has no frame for.
void PrepareForVersion23(ID3v2::Tag& tag)
{
    for (ID3v2::Frame* frame : Frames(tag.frameList())) {
        const ByteVector id = frame->frameID();
        if (id == "TDEN") {
            tag.removeFrame(frame);
            continue;
        }
        for (const auto& [sortId, experimental] : kSortOrders) {
            auto* text = dynamic_cast<ID3v2::TextIdentificationFrame*>(frame);
            if (id != sortId || text == nullptr) continue;
            tag.addFrame(Renamed(experimental, text->textEncoding(), text->fieldList()));
            tag.removeFrame(frame);
            break;
        }
    }
}

// The frames of an older version that 2.4 dropped. The library keeps them as bytes, marked to be
// left out of any save; a tag saved as 2.3 holds them (version 2.2's under their 2.3 names).
void KeepOlderFrames(ID3v2::Tag& tag, unsigned int version)
{
    constexpr const char* kRenamed[][2] = {{"RVA", "RVAD"}, {"EQU", "EQUA"}, {"TSI", "TSIZ"}};
    for (ID3v2::Frame* frame : Frames(tag.frameList())) {
        if (dynamic_cast<ID3v2::UnknownFrame*>(frame) == nullptr) continue;
        const ByteVector id = frame->frameID();
        if (version == 3 && IsOneOf(id, {"EQUA", "RVAD", "TRDA", "TSIZ", "TDAT", "TIME"})) {
            frame->header()->setTagAlterPreservation(false);
            continue;
        }
        for (const auto& [old, renamed] : kRenamed) {
            if (version != 2 || id != old) continue;
            tag.removeFrame(frame, false);
            frame->header()->setFrameID(renamed);
            frame->header()->setTagAlterPreservation(false);
            tag.addFrame(frame);
        }
    }
}

} // namespace

void NormalizeId3Tag(ID3v2::Tag& tag)
{
    const unsigned int version = tag.header()->majorVersion();
    switch (version) {
    case 2: FoldDate(tag, "TDA", "TIM"); break;
    case 3:
        FoldDate(tag, "TDAT", "TIME");
        ReadSortOrders(tag);
        break;
    default: break;
    }
    if (version < 4) KeepOlderFrames(tag, version);
}

ID3v2::Version Id3SaveVersion(MPEG::File& file)
{
    // The library makes an empty tag for a file without one as it reads, so whether the file has
    // one is asked apart.
    return file.hasID3v2Tag() && file.ID3v2Tag()->header()->majorVersion() == 4 ? ID3v2::v4 : ID3v2::v3;
}

std::wstring Id3FrameRefusal(const ByteVector& id, ID3v2::Version version)
{
    if (IsOneOf(id, {"TYER", "TDAT", "TIME"})) return L"TYER, TDAT and TIME are read and written together as TDRC";
    if (id == "TORY") return L"TORY is read and written as TDOR";
    if (id == "IPLS") return L"IPLS is read and written as TIPL";
    if (version == ID3v2::v3 && IsOfVersion24Only(id))
        return L"The tag is saved as ID3v2.3, which has no " + Name(id) + L" frame";
    if (version == ID3v2::v4 && IsOfVersion23Only(id))
        return L"The tag is saved as ID3v2.4, which has no " + Name(id) + L" frame";
    return {};
}

std::wstring Id3TextRefusal(const ByteVector& id, const StringList& values, ID3v2::Version version)
{
    if ((id == "TIPL" || id == "TMCL") && values.size() % 2 != 0)
        return Name(id) + L" holds pairs of a role and a name: give them as \"values\", a role before each name";
    if (version != ID3v2::v3) return {};
    const std::wstring given = values.isEmpty() ? std::wstring() : values.front().toWString();
    if (id == "TDRC" && (values.size() != 1 || !IsVersion23Date(values.front())))
        return L"The tag is saved as ID3v2.3, which keeps a recording date only as yyyy, yyyy-MM-dd or "
               L"yyyy-MM-ddTHH:mm, not \"" +
               given + L"\"";
    if (id == "TDOR" && (values.size() != 1 || values.front().size() != 4 || !IsDigits(values.front(), 0, 4)))
        return L"The tag is saved as ID3v2.3, which keeps an original release date only as a year (yyyy), not \"" +
               given + L"\"";
    return {};
}

void PrepareId3ForVersion(ID3v2::Tag& tag, ID3v2::Version version)
{
    if (version == ID3v2::v3) PrepareForVersion23(tag);
}

bool SaveId3(MPEG::File& file, ID3v2::Version version, bool withId3v1)
{
    PrepareId3ForVersion(*file.ID3v2Tag(true), version);
    // Never the library's duplication: it would make an ID3v1 tag the file did not have and fill
    // ID3v2 frames from it that nobody asked for.
    int tags = MPEG::File::ID3v2;
    if (withId3v1 && file.hasID3v1Tag()) tags |= MPEG::File::ID3v1;
    return file.save(tags, MPEG::File::StripNone, version, MPEG::File::DoNotDuplicate);
}

void CopyBasicFieldsToId3v1(MPEG::File& file, const std::vector<ByteVector>& ids)
{
    if (!file.hasID3v1Tag() || ids.empty()) return;
    ID3v1::Tag& v1 = *file.ID3v1Tag(true);
    const ID3v2::Tag& v2 = *file.ID3v2Tag(true);
    const auto touched = [&ids](const char* id) {
        return std::find(ids.begin(), ids.end(), ByteVector(id)) != ids.end();
    };
    if (touched("TIT2")) v1.setTitle(v2.title());
    if (touched("TPE1")) v1.setArtist(v2.artist());
    if (touched("TALB")) v1.setAlbum(v2.album());
    if (touched("COMM")) v1.setComment(v2.comment());
    if (touched("TCON")) v1.setGenre(v2.genre());
    if (touched("TDRC")) v1.setYear(v2.year());
    if (touched("TRCK")) v1.setTrack(v2.track());
}
