#!/usr/bin/env python3
"""Prints, as JSON, everything an audio or video file holds besides its audio as readers that are
not ours see it, so that a test can compare a file before and after a write:

- "entries": [key, value] pairs in the file's order, one pair per value, so that a field with two
  values gives two pairs and two frames of one kind give a pair each. Keys name the tag block:
  "ID3v2:<mutagen's frame key>", "ID3v1:<field>", "APE:<item>", "Vorbis:<field>", "MP4:<atom>",
  "ASF:<attribute>", "INFO:<chunk>", "module:<field>", "ffprobe:<tag>". A key ending in "#" holds
  what else a frame or item carries (its encoding, language, flags, value type), so that a frame
  whose text stays but whose bytes differ still shows. Pictures and other binary values read as
  their size and MD5. Chunks and metadata blocks that are not tags read as their MD5
  ("chunk:<id>", "FLAC block:<type>"), and the stream parameters as mutagen prints them ("stream").
- "audio": ffmpeg's MD5 of the audio packets as stored, or "not read: " and ffmpeg's first line.

Frames are listed as they stand in the file: mutagen's own reading merges frames of one key and
upgrades old versions, which would hide exactly what a test looks for.

Usage: media_state.py FILE (exit code 127 when mutagen or ffmpeg is not installed)
"""
import base64
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    import mutagen
    from mutagen import apev2, asf, flac, id3, mp4
    from mutagen.id3 import _tags as id3_tags
except ImportError:
    sys.stderr.write("media_state: python3-mutagen is not installed\n")
    sys.exit(127)


def digest(data):
    return "%d bytes, MD5 %s" % (len(data), hashlib.md5(data).hexdigest())


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


class State:
    def __init__(self):
        self.entries = []

    def add(self, key, value):
        self.entries.append([key, value])


# --- ID3v2: every frame as read, before mutagen merges or upgrades it -----------------------------
RAW_FRAMES = []
_add = id3_tags.ID3Tags._add


UPGRADING = []


def _recording_add(self, frame, strict):
    if not UPGRADING:
        RAW_FRAMES.append(describe_frame(frame))
    return _add(self, frame, strict)


def _not_recorded(method):
    """mutagen's upgrade after reading adds frames (TDRC of TYER) that the file does not hold."""
    def upgrade(self, *args, **kwargs):
        UPGRADING.append(True)
        try:
            return method(self, *args, **kwargs)
        finally:
            UPGRADING.pop()
    return upgrade


# mutagen adds the fields of an ID3v1 tag as frames where the ID3v2 tag lacks them; the ID3v1 tag
# is listed on its own (below), so the ID3v2 tag is read without it.
_load = id3.ID3.load


def _load_v2_only(self, *args, **kwargs):
    kwargs["load_v1"] = False
    return _load(self, *args, **kwargs)


id3.ID3.load = _load_v2_only
id3_tags.ID3Tags._add = _recording_add
id3_tags.ID3Tags.update_to_v24 = _not_recorded(id3_tags.ID3Tags.update_to_v24)
id3_tags.ID3Tags.update_to_v23 = _not_recorded(id3_tags.ID3Tags.update_to_v23)


def field_text(value):
    if isinstance(value, bytes):
        return digest(value)
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(field_text(v) for v in value) + "]"
    return repr(value) if isinstance(value, str) else str(value)


def describe_frame(frame):
    """The frame's key, its texts, and everything else it carries."""
    # A version 2.2 frame reads under the name it has in later versions, as mutagen and TagLib
    # both upgrade it: a tag that must be saved in a later version keeps its frames.
    if len(type(frame).__name__) == 3:
        frame = type(frame).__base__(frame)
    values, rest = [], []
    for spec in frame._framespec + frame._optionalspec:
        if not hasattr(frame, spec.name):
            continue
        value = getattr(frame, spec.name)
        if spec.name == "text":  # a list in text frames, one text in lyrics
            values = [str(v) for v in value] if isinstance(value, list) else [value]
        elif spec.name == "url":
            values = [value]
        elif spec.name == "people":
            values = ["%s=%s" % (role, person) for role, person in value]
        else:
            rest.append("%s=%s" % (spec.name, field_text(value)))
    flags = getattr(frame, "_flags", 0)
    if flags:
        rest.append("flags=%#x" % flags)
    return frame.HashKey, values, rest


def id3v2(state, path, tags):
    """The frames recorded while mutagen read the file's ID3 tag (any container), or, for a file
    whose own kind has no ID3 tag, an ID3v2 tag at its start."""
    if tags is None:
        del RAW_FRAMES[:]
        try:
            tags = id3.ID3(path, translate=False, load_v1=False)
        except Exception:  # no ID3v2 tag at the start
            return
    if tags.version < (2, 2, 0):  # mutagen's reading of an ID3v1 tag, listed apart
        del RAW_FRAMES[:]
        return
    state.add("ID3v2 version", ".".join(str(n) for n in tags.version))
    for key, values, rest in RAW_FRAMES:
        for value in values:
            state.add("ID3v2:" + key, value)
        state.add("ID3v2:" + key + "#", "; ".join(rest))
    del RAW_FRAMES[:]


def id3v1(state, data):
    end = len(data)
    if end >= 128 and data[end - 128:end - 125] == b"TAG":
        tag = data[end - 128:]
        text = lambda raw: raw.split(b"\0", 1)[0].decode("latin-1").rstrip(" ")
        state.add("ID3v1:title", text(tag[3:33]))
        state.add("ID3v1:artist", text(tag[33:63]))
        state.add("ID3v1:album", text(tag[63:93]))
        state.add("ID3v1:year", text(tag[93:97]))
        if tag[125] == 0 and tag[126] != 0:
            state.add("ID3v1:comment", text(tag[97:125]))
            state.add("ID3v1:track", str(tag[126]))
        else:
            state.add("ID3v1:comment", text(tag[97:127]))
        state.add("ID3v1:genre", str(tag[127]))


def ape(state, path):
    try:
        tag = apev2.APEv2(path)
    except Exception:
        return
    # Item keys are case-insensitive in an APE tag, and the tag library writes a key it sets in
    # upper case: keys are listed so.
    for key, value in tag.items():
        key = key.upper()
        if value.kind == apev2.TEXT:
            for text in value:
                state.add("APE:" + key, text)
        elif value.kind == apev2.BINARY:
            state.add("APE:" + key, "binary " + digest(value.value))
        else:
            state.add("APE:" + key, "external " + value.value.decode("utf-8", "replace"))
        state.add("APE:" + key + "#", "kind=%d" % value.kind)


def picture_text(data):
    try:
        picture = flac.Picture(data)
    except Exception:
        return "not a picture block: " + digest(data)
    return "type %d %s desc=%r %dx%d depth %d colors %d, %s" % (
        picture.type, picture.mime, picture.desc, picture.width, picture.height, picture.depth,
        picture.colors, digest(picture.data))


def vorbis(state, comment):
    # Field names are case-insensitive in a Vorbis comment, and the tag library writes every name
    # in upper case: a name is listed so, which keeps a change of case from hiding real changes.
    for key, value in comment:
        key = key.upper()
        if key.upper() == "METADATA_BLOCK_PICTURE":
            try:
                value = "picture " + picture_text(base64.b64decode(value, validate=True))
            except Exception:
                value = "not base64: " + digest(value.encode("utf-8"))
        elif key.upper() == "COVERART":
            value = "base64 " + digest(value.encode("utf-8"))
        state.add("Vorbis:" + key, value)
    state.add("Vorbis vendor", comment.vendor)


def flac_blocks(state, audio):
    for block in audio.metadata_blocks:
        code = block.code
        if code in (flac.VCFLACDict.code, flac.Padding.code):
            continue
        if code == flac.Picture.code:
            state.add("FLAC picture", picture_text(block.write()))
        else:
            state.add("FLAC block:%s" % type(block).__name__, digest(block.write()))


def mp4_value(value):
    if isinstance(value, mp4.MP4Cover):
        return "cover format %d, %s" % (value.imageformat, digest(bytes(value)))
    if isinstance(value, mp4.MP4FreeForm):
        return "freeform format %d: %s" % (value.dataformat, bytes(value).decode("utf-8", "replace"))
    if isinstance(value, tuple):
        return "/".join(str(n) for n in value)
    if isinstance(value, bool):
        return "bool %s" % value
    if isinstance(value, int):
        return "int %d" % value
    return str(value)


def mp4_tags(state, tags):
    for key, values in tags.items():
        for value in values if isinstance(values, list) else [values]:
            state.add("MP4:" + key, mp4_value(value))


def asf_tags(state, tags):
    for key, values in tags.items():
        for value in values:
            if isinstance(value, asf.ASFUnicodeAttribute):
                text = value.value
            elif isinstance(value, asf.ASFByteArrayAttribute):
                text = "bytes " + digest(value.value)
            else:
                text = "%s %s" % (type(value).__name__.replace("ASF", "").replace("Attribute", ""), value.value)
            state.add("ASF:" + key, text)
            extra = [n + "=" + str(getattr(value, n)) for n in ("language", "stream") if getattr(value, n, None)]
            state.add("ASF:" + key + "#", "; ".join(extra))


def iff_chunks(state, data):
    """RIFF (WAV) and FORM (AIFF) chunks: the INFO list by item, other chunks by their MD5."""
    if data[:4] == b"RIFF" and data[8:12] == b"WAVE":
        order, start = "<", 12
    elif data[:4] == b"FORM" and data[8:12] in (b"AIFF", b"AIFC"):
        order, start = ">", 12
    else:
        return
    at = start
    while at + 8 <= len(data):
        kind = data[at:at + 4]
        size = struct.unpack_from(order + "I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        name = kind.decode("latin-1")
        if kind == b"LIST" and body[:4] == b"INFO":
            inner = 4
            while inner + 8 <= len(body):
                item = body[inner:inner + 4].decode("latin-1")
                length = struct.unpack_from("<I", body, inner + 4)[0]
                raw = body[inner + 8:inner + 8 + length].rstrip(b"\0")
                try:
                    text = raw.decode("utf-8")
                except UnicodeDecodeError:
                    text = raw.decode("latin-1")
                state.add("INFO:" + item, text)
                inner += 8 + length + (length & 1)
        elif kind.lower() != b"id3 ":  # the ID3 tag is read frame by frame
            state.add("chunk:" + name, digest(body))
        at += 8 + size + (size & 1)


# Where each module format keeps its title, and how long it is.
MODULE_TITLES = {".mod": (0, 20), ".s3m": (0, 28), ".xm": (17, 20), ".it": (4, 26)}


def module(state, path, data):
    for ext, (start, length) in MODULE_TITLES.items():
        if path.lower().endswith(ext):
            raw = data[start:start + length]
            state.add("module:title", raw.split(b"\0", 1)[0].decode("latin-1"))
            # Everything else: sample and instrument names (the tag's comment), patterns, samples.
            state.add("module:rest", digest(data[:start] + data[start + length:]))


def ffprobe(state, path):
    out = run(["ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "json", path])
    try:
        tags = json.loads(out.stdout.decode("utf-8", "replace")).get("format", {}).get("tags", {})
    except ValueError:
        return
    for key, value in tags.items():
        state.add("ffprobe:" + key, value)


def trailing_tags(data):
    """How many bytes of ID3v1 and APE tags end the file. ffmpeg hands the bytes after the last
    whole frame of a truncated stream on as a packet, tags and all, so the audio is hashed
    without them."""
    end = len(data)
    while True:
        if end >= 128 and data[end - 128:end - 125] == b"TAG":
            end -= 128
            continue
        if end >= 32 and data[end - 32:end - 24] == b"APETAGEX":
            size, _, flags = struct.unpack_from("<III", data, end - 20)
            whole = size + (32 if flags & 0x80000000 else 0)
            if 32 <= whole <= end:
                end -= whole
                continue
        return len(data) - end


def audio(path):
    data = open(path, "rb").read()
    cut = trailing_tags(data)
    if cut:
        with tempfile.TemporaryDirectory() as folder:
            bare = os.path.join(folder, "audio" + os.path.splitext(path)[1])
            with open(bare, "wb") as out:
                out.write(data[:len(data) - cut])
            return packets(bare)
    return packets(path)


def packets(path):
    out = run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-c", "copy", "-f", "md5", "-"])
    text = out.stdout.decode("utf-8", "replace").strip()
    if out.returncode == 0 and text.startswith("MD5="):
        return text[4:]
    error = out.stderr.decode("utf-8", "replace").strip().splitlines()
    first = re.sub(r" @ 0x[0-9a-f]+", "", error[0]) if error else "exit %d" % out.returncode
    return "not read: " + first


def main(path):
    state = State()
    data = open(path, "rb").read()
    try:
        found = mutagen.File(path)
    except Exception as error:  # a damaged file reads as what it is
        state.add("mutagen error", "%s: %s" % (type(error).__name__, error))
        found = None
    tags = found.tags if found is not None else None
    if found is not None:
        state.add("type", type(found).__name__)
        stream = found.info.pprint()
        # mutagen takes a Musepack SV7 file's bit rate from the file's size, tags included.
        if type(found.info).__name__ == "MusepackInfo":
            stream = re.sub(r", \d+ bps", "", stream)
        state.add("stream", stream)
    # The frames mutagen recorded while reading belong to the file's own ID3 tag, if any.
    id3v2(state, path, tags if isinstance(tags, id3.ID3) else None)
    if isinstance(tags, mutagen._vorbis.VComment):
        vorbis(state, tags)
    if isinstance(found, flac.FLAC):
        flac_blocks(state, found)
    if isinstance(tags, mp4.MP4Tags):
        mp4_tags(state, tags)
    if isinstance(tags, asf.ASFTags):
        asf_tags(state, tags)
    ape(state, path)
    id3v1(state, data)
    iff_chunks(state, data)
    if found is None:
        module(state, path, data)
        ffprobe(state, path)
    json.dump({"entries": state.entries, "audio": audio(path)}, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: media_state.py FILE")
    if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
        sys.stderr.write("media_state: ffmpeg is not installed\n")
        sys.exit(127)
    main(sys.argv[1])
