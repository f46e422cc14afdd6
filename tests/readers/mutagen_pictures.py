"""Prints the pictures of an audio file as JSON, read by mutagen, so that tests can check what the
media handler wrote with a reader that is not ours:

    [{"type": 3, "mime": "image/jpeg", "description": "Front", "data": "ffd8ff..."}, ...]

MP3 (APIC), MP4 (covr: no type or description, so 3 and ""), FLAC (picture blocks), Ogg Vorbis and
Opus (METADATA_BLOCK_PICTURE), ASF (WM/Picture, whose bytes mutagen leaves to us) and APEv2 tags
(WavPack, Monkey's Audio: "Cover Art (...)" items, a file name and the bytes; no MIME type, so "").
"data" is the picture's bytes in hexadecimal. Exits with 127 when mutagen is not installed, 2 when
the file is not a known audio format.
"""
import base64
import json
import struct
import sys

try:
    import mutagen
    from mutagen import apev2, asf, flac, id3, mp4
except ImportError:
    sys.stderr.write("mutagen_pictures: python3-mutagen is not installed\n")
    sys.exit(127)

APE_NAMES = ["Other", "Icon", "Other Icon", "Front", "Back", "Leaflet", "Media", "Lead Artist", "Artist",
             "Conductor", "Band", "Composer", "Lyricist", "Recording Location", "During Recording",
             "During Performance", "Video Capture", "Fish", "Illustration", "Band Logotype",
             "Publisher Logotype"]
MP4_MIME = {mp4.MP4Cover.FORMAT_JPEG: "image/jpeg", mp4.MP4Cover.FORMAT_PNG: "image/png"}


class ApeTagsOnly:
    def __init__(self, tags):
        self.tags = tags


def entry(kind, mime, desc, data):
    return {"type": int(kind), "mime": mime, "description": desc, "data": bytes(data).hex()}


def wm_picture(value):
    kind, size = struct.unpack_from("<BI", value)
    at, texts = 5, []
    for _ in range(2):
        end = at
        while value[end:end + 2] != b"\0\0":
            end += 2
        texts.append(value[at:end].decode("utf-16-le"))
        at = end + 2
    return entry(kind, texts[0], texts[1], value[at:at + size])


def pictures(audio):
    tags = audio.tags
    if tags is None:
        return []
    if isinstance(tags, id3.ID3):
        return [entry(f.type, f.mime, f.desc, f.data) for f in tags.getall("APIC")]
    if isinstance(tags, mp4.MP4Tags):
        return [entry(3, MP4_MIME.get(c.imageformat, ""), "", c) for c in tags.get("covr", [])]
    if isinstance(audio, flac.FLAC):
        return [entry(p.type, p.mime, p.desc, p.data) for p in audio.pictures]
    if isinstance(tags, asf.ASFTags):
        return [wm_picture(a.value) for a in tags.get("WM/Picture", [])]
    if isinstance(tags, apev2.APEv2):
        out = []
        for key, value in tags.items():
            if key.lower().startswith("cover art (") and value.kind == apev2.BINARY:
                name, _, data = value.value.partition(b"\0")
                names = [n.lower() for n in APE_NAMES]
                kind = key[len("cover art ("):-1].lower()
                out.append(entry(names.index(kind) if kind in names else 0, "", name.decode("utf-8"), data))
        return out
    # Vorbis comments: Ogg Vorbis, Opus, Speex.
    out = []
    for text in tags.get("metadata_block_picture", []):
        p = flac.Picture(base64.b64decode(text))
        out.append(entry(p.type, p.mime, p.desc, p.data))
    return out


def main(path):
    try:
        audio = mutagen.File(path)
    except mutagen.MutagenError:
        audio = None
    if audio is None and path.lower().endswith(".ape"):
        # A Monkey's Audio file that starts with an ID3v2 tag is taken for an MP3 file, whose audio
        # mutagen then cannot find: its APE tag is read alone.
        try:
            audio = ApeTagsOnly(apev2.APEv2(path))
        except apev2.APENoHeaderError:
            audio = ApeTagsOnly(None)
    if audio is None:
        sys.stderr.write(f"mutagen_pictures: not an audio file mutagen knows: {path}\n")
        sys.exit(2)
    json.dump(pictures(audio), sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: mutagen_pictures.py FILE")
    main(sys.argv[1])
