"""Prints the frames of an MP3 file's ID3v2 tag as they are stored, read by mutagen without its
conversion to version 2.4, so that tests can check which frames a saved tag holds:

    {"version": "2.3.0", "frames": ["TIT2", "TYER", "TDAT", "XSOP", ...]}

"frames" lists every frame's identifier in the order stored, frames mutagen does not know among
them (from the raw bytes it keeps for them). With --v1, the file's ID3v1 tag (its last 128 bytes,
in a file of any kind) as mutagen translates it: {"TIT2": ["Morning Tune"], "TCON": ["Jazz"], ...},
genres by name. Exits with 127 when mutagen is not installed, 2 when the file has no such tag.
"""
import json
import sys

try:
    from mutagen import id3
except ImportError:
    sys.stderr.write("id3_frames: python3-mutagen is not installed\n")
    sys.exit(127)


def main_v1(path):
    with open(path, "rb") as f:
        f.seek(0, 2)
        f.seek(max(0, f.tell() - 128))
        frames = id3.ParseID3v1(f.read())
    if frames is None:
        sys.stderr.write(f"id3_frames: no ID3v1 tag in {path}\n")
        sys.exit(2)
    out = {}
    for frame in frames.values():
        out[frame.FrameID] = frame.genres if frame.FrameID == "TCON" else [str(t) for t in frame.text]
    json.dump(out, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


def main(path):
    try:
        tags = id3.ID3(path, translate=False)
    except id3.ID3NoHeaderError:
        sys.stderr.write(f"id3_frames: no ID3v2 tag in {path}\n")
        sys.exit(2)
    frames = [frame.FrameID for frame in tags.values()]
    frames += [raw[:4].decode("latin-1") for raw in tags.unknown_frames]
    json.dump({"version": ".".join(str(n) for n in tags.version), "frames": frames}, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--v1":
        main_v1(sys.argv[2])
    elif len(sys.argv) == 2:
        main(sys.argv[1])
    else:
        sys.exit("usage: id3_frames.py [--v1] FILE")
