/*
 * Reads and replaces the embedded pictures of media files through TagLib's file classes, with one
 * PictureStore subclass per tag layout. OpenStore picks the store from the name's route or
 * extension and refuses a file whose content disagrees. Opened then drops any store that fails
 * IsValid, so Read, Write and Save run only on readable files. SetMediaPicture checks the file,
 * has FileSave copy it, writes and saves the picture in the copy, and records what the store reads
 * before saving. Finish accepts the copy only if a fresh read finds that same set of pictures.
 */
#include "MediaPictures.h"
#include "platform/FileSave.h"
#include "props/exif/ImageSize.h"
#include "props/media/CheckedStream.h"
#include "props/media/Id3Versions.h"
#include "props/media/MediaRoute.h"
#include "props/media/MediaTags.h"
#include "props/media/NamelessStream.h"
#include "props/media/TagText.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <memory>

using namespace TagLib;

namespace {

// Passed as readProperties to every file class here: only tags are used, so audio properties are
// not parsed.
constexpr bool kNoAudioProperties = false;
constexpr AudioProperties::ReadStyle kFast = AudioProperties::Fast;

// Shared reasons: kCouldNotRead when a store fails IsValid in Opened, kCouldNotSave when a store's
// Save returns false.
const wchar_t kCouldNotRead[] = L"The tag library could not read the file's tags";
const wchar_t kCouldNotSave[] = L"The tag library could not save the file";

// Folds ASCII A-Z only and passes other characters unchanged, which is enough for the ASCII MIME
// types, extensions and APE names compared here.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    return text;
}

// A MIME type the store keeps wins; an empty one falls back to what the bytes show, and stays
// empty for bytes of no known kind.
std::wstring ShownMime(const String& stored, const ByteVector& data)
{
    return stored.isEmpty() ? PictureMimeOf(data) : FromTagText(stored);
}

// Width and height of a JPEG or PNG picture, which FLAC's picture block records; 0 when unknown.
PixelSize SizeOf(const ByteVector& data)
{
    PixelSize size;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    if (PictureMimeOf(data) == L"image/jpeg") {
        JpegPixelSize(bytes, data.size(), size);
    } else if (PictureMimeOf(data) == L"image/png" && data.size() >= 24 && data.mid(12, 4) == "IHDR") {
        size.width = data.toUInt(16, true);
        size.height = data.toUInt(20, true);
    }
    return size;
}

// One way of reaching the pictures of a kind of file.
class PictureStore {
public:
    virtual ~PictureStore() = default;
    // The pictures in stored order. Opened hands out only stores whose IsValid held, and the
    // subclasses rely on that when they dereference their file's tag.
    virtual std::vector<MediaPicture> Read() = 0;
    // Replaces the pictures of the type, or removes them; false with the reason.
    virtual bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring& why) = 0;
    // Read and Write work on the tag held in memory; only Save writes to the stream.
    virtual bool Save() = 0;
};

class Id3Store : public PictureStore {
public:
    // version_ is taken from the file as it was opened, before the body normalizes the tag;
    // ID3v2Tag(true) creates a missing tag, so Read and Write always have one.
    explicit Id3Store(IOStream& stream) : file_(&stream, kNoAudioProperties, kFast), version_(Id3SaveVersion(file_))
    {
        NormalizeId3Tag(*file_.ID3v2Tag(true));
    }
    bool IsValid() const { return file_.isValid(); }

    std::vector<MediaPicture> Read() override
    {
        std::vector<MediaPicture> pictures;
        for (const ID3v2::Frame* frame : file_.ID3v2Tag(true)->frameList("APIC")) {
            const auto* apic = dynamic_cast<const ID3v2::AttachedPictureFrame*>(frame);
            // A frame listed under APIC that is not an AttachedPictureFrame is skipped rather than
            // misread.
            if (apic == nullptr) continue;
            pictures.push_back({static_cast<int>(apic->type()), ShownMime(apic->mimeType(), apic->picture()),
                                FromTagText(apic->description()), apic->picture()});
        }
        return pictures;
    }

    bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring&) override
    {
        ID3v2::Tag& tag = *file_.ID3v2Tag(true);
        // Plain pointers: a copy of the tag's list would delete the frames it shares (see Id3Versions).
        const ID3v2::FrameList& list = tag.frameList("APIC");
        // removeFrame changes the tag's lists, so the loop runs over its own vector of pointers
        // instead of the list it removes from.
        for (ID3v2::Frame* frame : std::vector<ID3v2::Frame*>(list.begin(), list.end())) {
            const auto* apic = dynamic_cast<const ID3v2::AttachedPictureFrame*>(frame);
            // Every frame of the type goes, so several pictures of one type collapse into the
            // single new frame.
            if (apic && static_cast<int>(apic->type()) == type) tag.removeFrame(frame);
        }
        if (picture) {
            auto apic = std::make_unique<ID3v2::AttachedPictureFrame>();
            // Written as UTF-16 when the tag is saved as version 2.3, which has no UTF-8.
            apic->setTextEncoding(String::UTF8);
            apic->setType(static_cast<ID3v2::AttachedPictureFrame::Type>(type));
            apic->setMimeType(ToTagText(picture->mime));
            apic->setDescription(ToTagText(picture->description));
            apic->setPicture(picture->data);
            // The tag takes ownership of the added frame, so the unique_ptr gives it up.
            tag.addFrame(apic.release());
        }
        return true;
    }

    // Only the ID3v2 tag: an ID3v1 tag the file has, or lacks, stays as it is.
    bool Save() override { return SaveId3(file_, version_, false); }

private:
    MPEG::File file_;
    ID3v2::Version version_;
};

class Mp4Store : public PictureStore {
public:
    explicit Mp4Store(IOStream& stream) : file_(&stream, kNoAudioProperties, kFast) {}
    // A valid file without a tag would leave Read and Write with a null tag, so it is refused.
    bool IsValid() const { return file_.isValid() && file_.tag() != nullptr; }

    std::vector<MediaPicture> Read() override
    {
        std::vector<MediaPicture> pictures;
        // A file without a covr item has no pictures.
        if (!file_.tag()->contains("covr")) return pictures;
        for (const MP4::CoverArt& cover : file_.tag()->item("covr").toCoverArtList())
            pictures.push_back({kFrontCover, MimeOf(cover), L"", cover.data()});
        return pictures;
    }

    bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring& why) override
    {
        if (type != kFrontCover) {
            // There is nothing of another type to remove.
            if (!picture) return true;
            return why = L"MP4 files store no picture types: only the front cover (type 3) can be set", false;
        }
        if (!picture) {
            file_.tag()->removeItem("covr");
            return true;
        }
        // Refused rather than dropped, since Read always gives an empty description.
        if (!picture->description.empty()) return why = L"MP4 files store no description with a picture", false;
        const std::optional<MP4::CoverArt::Format> format = FormatOf(picture->mime);
        if (!format) return why = L"MP4 files store JPEG, PNG, BMP and GIF pictures only, not " + picture->mime, false;
        MP4::CoverArtList covers;
        // The new list holds just this cover, so every existing covr entry is replaced.
        covers.append(MP4::CoverArt(*format, picture->data));
        file_.tag()->setItem("covr", MP4::Item(covers));
        return true;
    }

    bool Save() override { return file_.save(); }

private:
    static std::wstring MimeOf(const MP4::CoverArt& cover)
    {
        switch (cover.format()) {
        case MP4::CoverArt::JPEG: return L"image/jpeg";
        case MP4::CoverArt::PNG: return L"image/png";
        case MP4::CoverArt::BMP: return L"image/bmp";
        case MP4::CoverArt::GIF: return L"image/gif";
        // A format outside the four named ones falls back to sniffing the bytes.
        default: return PictureMimeOf(cover.data());
        }
    }
    static std::optional<MP4::CoverArt::Format> FormatOf(const std::wstring& mime)
    {
        if (mime == L"image/jpeg") return MP4::CoverArt::JPEG;
        if (mime == L"image/png") return MP4::CoverArt::PNG;
        if (mime == L"image/bmp") return MP4::CoverArt::BMP;
        if (mime == L"image/gif") return MP4::CoverArt::GIF;
        return std::nullopt;
    }

    MP4::File file_;
};

// FLAC's picture blocks, held by a FLAC file itself or by the comment of an Ogg stream.
template <typename Holder> std::vector<MediaPicture> FlacPicturesOf(Holder& holder)
{
    std::vector<MediaPicture> pictures;
    for (const FLAC::Picture* picture : holder.pictureList()) {
        pictures.push_back({static_cast<int>(picture->type()), ShownMime(picture->mimeType(), picture->data()),
                            FromTagText(picture->description()), picture->data()});
    }
    return pictures;
}

template <typename Holder> void WriteFlacPicture(Holder& holder, int type, const std::optional<MediaPicture>& picture)
{
    for (FLAC::Picture* stored : holder.pictureList()) {
        // The true argument makes the holder delete each removed block as well.
        if (static_cast<int>(stored->type()) == type) holder.removePicture(stored, true);
    }
    if (!picture) return;
    auto block = std::make_unique<FLAC::Picture>();
    block->setType(static_cast<FLAC::Picture::Type>(type));
    block->setMimeType(ToTagText(picture->mime));
    block->setDescription(ToTagText(picture->description));
    block->setData(picture->data);
    // FLAC's block records dimensions; GIF, BMP, WebP and unreadable headers give 0 by 0.
    const PixelSize size = SizeOf(picture->data);
    block->setWidth(static_cast<int>(size.width));
    block->setHeight(static_cast<int>(size.height));
    // The holder takes ownership of the block.
    holder.addPicture(block.release());
}

class FlacStore : public PictureStore {
public:
    explicit FlacStore(IOStream& stream) : file_(&stream, kNoAudioProperties, kFast) {}
    bool IsValid() const { return file_.isValid(); }
    std::vector<MediaPicture> Read() override { return FlacPicturesOf(file_); }
    bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring&) override
    {
        WriteFlacPicture(file_, type, picture);
        return true;
    }
    bool Save() override { return file_.save(); }

private:
    FLAC::File file_;
};

// Ogg Vorbis, Opus, Speex and Ogg FLAC: the picture blocks of the stream's comment.
class XiphStore : public PictureStore {
public:
    explicit XiphStore(IOStream& stream)
    {
        // The kinds are tried in this order and the first match is opened; when none matches,
        // file_ stays null.
        if (Ogg::Vorbis::File::isSupported(&stream))
            file_ = std::make_unique<Ogg::Vorbis::File>(&stream, kNoAudioProperties, kFast);
        else if (Ogg::Opus::File::isSupported(&stream))
            file_ = std::make_unique<Ogg::Opus::File>(&stream, kNoAudioProperties, kFast);
        else if (Ogg::Speex::File::isSupported(&stream))
            file_ = std::make_unique<Ogg::Speex::File>(&stream, kNoAudioProperties, kFast);
        else if (Ogg::FLAC::File::isSupported(&stream))
            file_ = std::make_unique<Ogg::FLAC::File>(&stream, kNoAudioProperties, kFast);
        // comment_ is set only for a valid file whose tag is a XiphComment. IsValid therefore
        // covers both a missing file and another tag type, and Read and Write can dereference
        // comment_.
        if (file_ && file_->isValid()) comment_ = dynamic_cast<Ogg::XiphComment*>(file_->tag());
    }
    bool IsValid() const { return comment_ != nullptr; }
    std::vector<MediaPicture> Read() override { return FlacPicturesOf(*comment_); }
    bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring&) override
    {
        WriteFlacPicture(*comment_, type, picture);
        return true;
    }
    bool Save() override { return file_->save(); }

private:
    // Owns the file that comment_ points into; comment_ is usable only while file_ lives.
    std::unique_ptr<File> file_;
    Ogg::XiphComment* comment_ = nullptr;
};

class AsfStore : public PictureStore {
public:
    explicit AsfStore(IOStream& stream) : file_(&stream, kNoAudioProperties, kFast) {}
    bool IsValid() const { return file_.isValid() && file_.tag() != nullptr; }

    std::vector<MediaPicture> Read() override
    {
        std::vector<MediaPicture> pictures;
        for (const ASF::Attribute& attribute : file_.tag()->attribute("WM/Picture")) {
            const ASF::Picture picture = attribute.toPicture();
            // Attributes that do not decode as pictures are skipped on read.
            if (!picture.isValid()) continue;
            pictures.push_back({static_cast<int>(picture.type()), ShownMime(picture.mimeType(), picture.picture()),
                                FromTagText(picture.description()), picture.picture()});
        }
        return pictures;
    }

    bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring&) override
    {
        ASF::AttributeList kept;
        for (const ASF::Attribute& attribute : file_.tag()->attribute("WM/Picture")) {
            const ASF::Picture stored = attribute.toPicture();
            // Kept in their order: attributes that are not valid pictures and pictures of other
            // types. The new picture is appended last.
            if (!stored.isValid() || static_cast<int>(stored.type()) != type) kept.append(attribute);
        }
        if (picture) {
            ASF::Picture added;
            added.setType(static_cast<ASF::Picture::Type>(type));
            added.setMimeType(ToTagText(picture->mime));
            added.setDescription(ToTagText(picture->description));
            added.setPicture(picture->data);
            kept.append(ASF::Attribute(added));
        }
        // An empty list removes the item rather than store an empty attribute list.
        if (kept.isEmpty())
            file_.tag()->removeItem("WM/Picture");
        else
            file_.tag()->setAttribute("WM/Picture", kept);
        return true;
    }

    bool Save() override { return file_.save(); }

private:
    ASF::File file_;
};

// The names of APE's picture items, in the order of the picture types.
constexpr const wchar_t* kApeCoverNames[kLastPictureType + 1] = {
    L"Other",
    L"Icon",
    L"Other Icon",
    L"Front",
    L"Back",
    L"Leaflet",
    L"Media",
    L"Lead Artist",
    L"Artist",
    L"Conductor",
    L"Band",
    L"Composer",
    L"Lyricist",
    L"Recording Location",
    L"During Recording",
    L"During Performance",
    L"Video Capture",
    L"Fish",
    L"Illustration",
    L"Band Logotype",
    L"Publisher Logotype",
};

// The picture type of an APE item's key ("Cover Art (Front)", in any letter case); nothing for an
// item that is no picture, 0 (other) for a picture of a name not in the list.
std::optional<int> ApePictureType(const String& key)
{
    const std::wstring name = Lower(FromTagText(key));
    const std::wstring prefix = L"cover art (";
    // Example: "Cover Art (Back)" lowers to "cover art (back)", whose kind "back" matches index 4;
    // "Cover Art (Spine)" gives 0; "Cover Art" is no longer than the prefix and gives nothing.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name.back() != L')')
        return std::nullopt;
    const std::wstring kind = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    for (int type = 0; type <= kLastPictureType; ++type) {
        if (kind == Lower(kApeCoverNames[type])) return type;
    }
    // Unknown names count as type 0, so a write of type 0 also removes those items.
    return 0;
}

// The file name an APE picture item carries: readers (ffmpeg among them) tell the picture's kind by
// its extension. A description without the extension of the picture's kind gets it, an empty one
// is "cover".
std::wstring FileNameOf(const MediaPicture& picture)
{
    const size_t slash = picture.mime.find(L'/');
    // The extension is the MIME subtype, with "jpeg" shortened to "jpg"; a MIME type without a
    // slash gives "bin".
    std::wstring ext = slash == std::wstring::npos ? L"bin" : picture.mime.substr(slash + 1);
    if (ext == L"jpeg") ext = L"jpg";
    const std::wstring name = picture.description.empty() ? L"cover" : picture.description;
    const std::wstring end = L"." + ext;
    // Example with image/jpeg: "" becomes "cover.jpg" and "Front" becomes "Front.jpg", while
    // "front.JPG" and "front.jpeg" stay as they are. hasExt needs the name to be longer than the
    // extension.
    const bool hasExt = name.size() > end.size() && Lower(name.substr(name.size() - end.size())) == end;
    return hasExt || (ext == L"jpg" && Lower(name).size() > 5 && Lower(name).substr(name.size() - 5) == L".jpeg")
               ? name
               : name + end;
}

// Monkey's Audio, WavPack and Musepack files, through their APE tag. A picture item holds a file
// name (the description), a zero, and the picture's bytes.
template <typename ApeFile> class ApeStore : public PictureStore {
public:
    explicit ApeStore(IOStream& stream) : file_(&stream, kNoAudioProperties, kFast) {}
    bool IsValid() const { return file_.isValid(); }

    std::vector<MediaPicture> Read() override
    {
        std::vector<MediaPicture> pictures;
        // false: reading creates no APE tag, and a file without one has no pictures.
        const APE::Tag* tag = file_.APETag(false);
        if (tag == nullptr) return pictures;
        for (const auto& [key, item] : tag->itemListMap()) {
            const std::optional<int> type = ApePictureType(key);
            if (!type || item.type() != APE::Item::Binary) continue;
            ByteVector data = item.binaryData();
            String description;
            // Some writers store the bytes alone: a picture's own start is never taken for a name.
            const int zero = PictureMimeOf(data).empty() ? data.find('\0') : -1;
            // Example: "cover.jpg", a zero, then JPEG bytes. The whole value does not start like a
            // picture, so the zero at 9 splits off the name and the rest is sniffed as image/jpeg.
            if (zero >= 0) {
                description = String(data.mid(0, zero), String::UTF8);
                data = data.mid(zero + 1);
            }
            // The MIME type always comes from the bytes, so bytes of unknown kind read with an
            // empty one.
            pictures.push_back({*type, PictureMimeOf(data), FromTagText(description), data});
        }
        return pictures;
    }

    bool Write(int type, const std::optional<MediaPicture>& picture, std::wstring&) override
    {
        // true: a file without an APE tag gets one.
        APE::Tag& tag = *file_.APETag(true);
        // Keys are gathered first and removed afterwards, so the item map is not changed while it
        // is iterated.
        StringList keys;
        for (const auto& [key, item] : tag.itemListMap()) {
            // An optional compared with an int: keys that are no picture (nullopt) never match,
            // and unknown names match only type 0.
            if (ApePictureType(key) == type) keys.append(key);
        }
        for (const String& key : keys)
            tag.removeItem(key);
        if (picture) {
            // type is within 0..20 here because SetMediaPicture checks it, which keeps the array
            // index in range.
            const String key = String("Cover Art (") + ToTagText(kApeCoverNames[type]) + ")";
            ByteVector value = ToTagText(FileNameOf(*picture)).data(String::UTF8);
            value.append('\0');
            value.append(picture->data);
            // The third argument marks the item as binary, which Read requires before it takes an
            // item as a picture.
            tag.setItem(key, APE::Item(key, value, true));
        }
        return true;
    }

    bool Save() override { return file_.save(); }

private:
    ApeFile file_;
};

// Every path that hands out a store passes through here, so no store's Read, Write or Save sees a
// file that failed IsValid.
template <typename Store> std::unique_ptr<PictureStore> Opened(IOStream& stream, std::wstring& why)
{
    auto store = std::make_unique<Store>(stream);
    if (!store->IsValid()) {
        why = kCouldNotRead;
        return nullptr;
    }
    return store;
}

std::unique_ptr<PictureStore> OpenStore(IOStream& stream, std::wstring& why)
{
    const std::wstring name = stream.name().wstr();
    const auto notOfKind = [&why](const wchar_t* kind, const wchar_t* header) {
        why = std::wstring(L"The file is not ") + kind + L" file: no " + header + L" found";
        return nullptr;
    };
    // The name's route settles MP3, MP4 and ASF, and their content must agree; TagMap names fall
    // through to the extension checks below.
    switch (MediaRouteOf(name)) {
    case MediaRoute::Id3v2Frames:
        if (!IsOfRouteKind(stream, MediaRoute::Id3v2Frames, why)) return nullptr;
        return Opened<Id3Store>(stream, why);
    case MediaRoute::Mp4Map:
        if (!IsOfRouteKind(stream, MediaRoute::Mp4Map, why)) return nullptr;
        return Opened<Mp4Store>(stream, why);
    case MediaRoute::AsfMap:
        if (!IsOfRouteKind(stream, MediaRoute::AsfMap, why)) return nullptr;
        return Opened<AsfStore>(stream, why);
    case MediaRoute::TagMap: break;
    }
    // Each extension's content is checked before its store is built, so a misnamed file gets a
    // specific reason rather than kCouldNotRead.
    const std::wstring ext = UpperExtension(stream);
    if (ext == L"FLAC") {
        if (!FLAC::File::isSupported(&stream)) return notOfKind(L"a FLAC", L"FLAC header");
        return Opened<FlacStore>(stream, why);
    }
    if (ext == L"OGG" || ext == L"OGA" || ext == L"OPUS" || ext == L"SPX") {
        if (!Ogg::Vorbis::File::isSupported(&stream) && !Ogg::Opus::File::isSupported(&stream) &&
            !Ogg::Speex::File::isSupported(&stream) && !Ogg::FLAC::File::isSupported(&stream))
            return notOfKind(L"an Ogg", L"Vorbis, Opus, Speex or FLAC stream");
        return Opened<XiphStore>(stream, why);
    }
    if (ext == L"APE") {
        if (!APE::File::isSupported(&stream)) return notOfKind(L"a Monkey's Audio", L"Monkey's Audio header");
        return Opened<ApeStore<APE::File>>(stream, why);
    }
    if (ext == L"WV") {
        if (!WavPack::File::isSupported(&stream)) return notOfKind(L"a WavPack", L"WavPack header");
        return Opened<ApeStore<WavPack::File>>(stream, why);
    }
    if (ext == L"MPC") {
        if (!MPC::File::isSupported(&stream)) return notOfKind(L"a Musepack", L"Musepack header");
        return Opened<ApeStore<MPC::File>>(stream, why);
    }
    // Any other name, including TagMap kinds that hold no pictures, ends here.
    why = L"Pictures are read and written in MP3, MP4, M4A, FLAC, Ogg, Opus, Speex, WMA, WMV, APE, WavPack and "
          L"Musepack files only";
    return nullptr;
}

bool SameSet(std::vector<MediaPicture> a, std::vector<MediaPicture> b)
{
    // Order is not compared; each picture must appear as often in one list as in the other under
    // operator== over all four fields. The size check comes first because the three-argument
    // is_permutation reads as many elements of b as a has.
    return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin());
}

std::wstring Describe(const std::vector<MediaPicture>& pictures)
{
    std::wstring text;
    for (const MediaPicture& picture : pictures)
        text += (text.empty() ? L"" : L", ") + std::to_wstring(picture.type) + L" (" + picture.mime + L", " +
                std::to_wstring(picture.data.size()) + L" bytes)";
    return text.empty() ? L"none" : text;
}

} // namespace

std::wstring PictureMimeOf(const ByteVector& data)
{
    // Only leading signatures are examined, and startsWith fails on shorter data. WebP needs 12
    // bytes for the mid at 8, and BMP needs 14 besides its two-letter start.
    if (data.startsWith(ByteVector("\xFF\xD8\xFF", 3))) return L"image/jpeg";
    if (data.startsWith(ByteVector("\x89PNG\r\n\x1A\n", 8))) return L"image/png";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return L"image/gif";
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return L"image/webp";
    if (data.size() >= 14 && data.startsWith("BM")) return L"image/bmp";
    return {};
}

bool MakeMediaPicture(int type, const std::wstring& mime, const std::wstring& description, ByteVector data,
                      MediaPicture& picture, std::wstring& why)
{
    if (type < 0 || type > kLastPictureType)
        return why = L"The picture type must be a number from 0 to 20 (3 is the front cover), not " +
                     std::to_wstring(type),
               false;
    if (data.isEmpty()) return why = L"The picture holds no bytes", false;
    if (data.size() > kMaxPictureBytes) return why = L"The picture is larger than 16 MiB", false;
    const std::wstring shown = PictureMimeOf(data);
    // Example: "IMAGE/JPG" becomes "image/jpg" and then "image/jpeg", and JPEG bytes pass. With
    // PNG bytes it fails as "image/png, not image/jpeg".
    std::wstring given = Lower(mime);
    if (given == L"image/jpg") given = L"image/jpeg";
    if (given.empty()) {
        if (shown.empty())
            return why = L"The picture's bytes are of no kind known here (JPEG, PNG, GIF, BMP, WebP): give its "
                         L"\"mime\"",
                   false;
        given = shown;
    } else if (!shown.empty() && given != shown) {
        return why = L"The picture's bytes are " + shown + L", not " + given, false;
    } else if (given.compare(0, 6, L"image/") != 0) {
        return why = L"The picture's MIME type must be an image type (image/...), not " + given, false;
    }
    picture.type = type;
    picture.mime = given;
    picture.description = description;
    picture.data = std::move(data);
    return true;
}

bool ReadPictureFile(const std::wstring& path, ByteVector& data, std::wstring& why)
{
    // true opens the file read-only.
    FileStream file(SystemPath(path).c_str(), true);
    if (!file.isOpen()) {
        const DWORD code = GetLastError();
        // A zero last error still yields a reason through ERROR_OPEN_FAILED.
        return why = L"The picture file cannot be opened: " + SystemErrorText(code ? code : ERROR_OPEN_FAILED), false;
    }
    const offset_t length = file.length();
    // A negative length is reported with the same size message.
    if (length < 0 || static_cast<uint64_t>(length) > kMaxPictureBytes)
        return why = L"The picture file is larger than 16 MiB", false;
    data = file.readBlock(static_cast<size_t>(length));
    // A short read fails instead of handing out a truncated picture.
    if (data.size() != static_cast<unsigned int>(length))
        return why = L"The picture file could not be read whole", false;
    return true;
}

bool ReadMediaPictures(IOStream& stream, std::vector<MediaPicture>& pictures, std::wstring& why)
{
    // OpenStore sets why on every null return.
    const std::unique_ptr<PictureStore> store = OpenStore(stream, why);
    if (!store) return false;
    pictures = store->Read();
    return true;
}

bool GetMediaPictures(const std::wstring& fileName, std::vector<MediaPicture>& pictures, std::wstring& why)
{
    if (fileName.empty()) return why = L"No file name was given", false;
    ReadOnlyStream stream(SystemPath(fileName), fileName);
    if (!stream.isOpen()) {
        const DWORD code = GetLastError();
        // As with the picture file, a zero last error falls back to ERROR_OPEN_FAILED so the
        // reason is never empty.
        return why = SystemErrorText(code ? code : ERROR_OPEN_FAILED), false;
    }
    return ReadMediaPictures(stream, pictures, why);
}

bool SetMediaPicture(const std::wstring& fileName, int type, const std::optional<MediaPicture>& picture,
                     std::wstring& why)
{
    if (fileName.empty()) return why = L"No file name was given", false;
    // Checked before any file work; the range also bounds the index into kApeCoverNames in
    // ApeStore::Write.
    if (type < 0 || type > kLastPictureType)
        return why = L"The picture type must be a number from 0 to 20 (3 is the front cover), not " +
                     std::to_wstring(type),
               false;
    const std::wstring path = SystemPath(fileName);
    {
        // A file of no kind that holds pictures, or of another kind than its name's, is refused before
        // it is copied.
        ReadOnlyStream original(path, fileName);
        // Nothing is copied for a file OpenStore refuses; a file that cannot be opened here skips
        // this check.
        if (original.isOpen() && !OpenStore(original, why)) return false;
    }
    FileSave save(fileName);
    // An Ogg comment holds the picture as Base64, a third larger; then the pages around it.
    const uint64_t room = (64u << 10) + (picture ? 2 * static_cast<uint64_t>(picture->data.size()) : 0);
    if (!save.Begin(FileSave::Start::CopyOfOriginal, room)) return why = save.Error(), false;
    std::vector<MediaPicture> expected;
    std::wstring problem;
    bool written = false;
    {
        CheckedStream stream(save, fileName);
        // The store and its stream are destroyed at the end of this block, before Finish reads the
        // saved copy.
        const std::unique_ptr<PictureStore> store = OpenStore(stream, problem);
        if (store && store->Write(type, picture, problem)) {
            // expected is the store's own reading after the change and before saving, pictures of
            // other types included. The check compares against what the library was given to
            // write.
            expected = store->Read();
            written = store->Save();
            if (!written) problem = kCouldNotSave;
        }
    }
    // A failure inside the block is recorded on save with its reason, unless save already failed
    // on its own.
    if (!save.Failed() && !written) save.Fail(problem);
    // Finish runs only when nothing has failed. Its check reopens the scratch copy, rereads it
    // through OpenStore's stores and rejects it unless its pictures equal expected as a set.
    const bool done = !save.Failed() && save.Finish([&](const std::wstring& scratch, std::wstring& check) {
        ReadOnlyStream stream(scratch, fileName);
        std::vector<MediaPicture> found;
        if (!stream.isOpen()) return check = L"The saved file cannot be opened to be checked", false;
        if (!ReadMediaPictures(stream, found, check)) return false;
        if (SameSet(found, expected)) return true;
        check = L"The saved file holds the pictures " + Describe(found) + L", not " + Describe(expected);
        return false;
    });
    if (!done) why = save.Error();
    return done;
}
