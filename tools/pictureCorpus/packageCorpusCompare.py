#!/usr/bin/python3
"""Compares what quorvane-render decodes of real pictures with what other
decoders make of them, and counts the verdicts.

  packageCorpusCompare.py make DIR PACKAGE...      copy pictures of installed
                                                   Debian packages into DIR
  packageCorpusCompare.py compare RENDERER DIR [--jobs N] [--details FILE]

"make" takes every picture file (by its ending) of the named installed
packages, all of them but PNG, of which at most 140 a package are drawn at
random (always the same ones), and copies them into DIR under names that
keep the package and the path; a test suite's own reference picture of a
file (NAME.ref.png, or the first frame its NAME.conf names) goes into
DIR.references. The corpus is never committed.

"compare" renders each file of DIR with `RENDERER --mode Normal --mix 0
--keep-alpha FILE FILE OUT.png` (the viewer's own shaders from the source
tree), at most N at once (default 6), and decodes it with the references:
the package's own reference picture where it has one, PIL (its EXIF turn applied, an embedded colour profile converted to sRGB by
Little CMS through ImageCms, a PNG's gAMA alone applied for a 2.2 display as
browsers do), and, for pictures without a profile, ImageMagick (the first
frame, coalesced onto its screen), djpeg for JPEG not turned by EXIF and
dwebp for WebP. A picture is equal when the renderer's pixels are within
2/255 of any reference's in every channel (colour not compared where both
are fully transparent). Verdicts: equal, different, refused by us only,
refused by every reference only, refused by both, crash, hang. With
--details every picture that disagrees is listed with what was seen.
Needs python3-pil, imagemagick, libjpeg-turbo-progs and webp.
"""
import io
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from PIL import Image, ImageChops, ImageCms, ImageOps

ENDINGS = (".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff", ".tga", ".webp", ".pbm", ".pgm", ".ppm",
           ".pnm")
HERE = os.path.dirname(os.path.abspath(__file__))
SHADERS = os.path.join(HERE, "..", "..", "data", "shaders")
TIMEOUT = 60


# ---------------------------------------------------------------------------
# The corpus
# ---------------------------------------------------------------------------

def own_reference(path):
    """A package's own reference picture for `path`: a test suite's
    NAME.ref.png beside it, or the first frame a NAME.conf beside it names
    (as a PNG of the .rgba it gives)."""
    if os.path.isfile(path + ".ref.png"):
        return path + ".ref.png"
    conf = os.path.splitext(path)[0] + ".conf"
    if not os.path.isfile(conf):
        return None
    section = None
    with open(conf, errors="replace") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif section == "[frame0]" and line.startswith("pixels ="):
                png = os.path.join(os.path.dirname(path), line.split("=", 1)[1].strip()[:-len(".rgba")] + ".png")
                return png if os.path.isfile(png) else None
    return None


def make_corpus(folder, packages):
    random.seed(34)
    os.makedirs(folder, exist_ok=True)
    references = folder.rstrip("/") + ".references"
    os.makedirs(references, exist_ok=True)
    seen = set()
    count = 0
    for package in packages:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout.split("\n")
        files = sorted(f for f in listed if f.lower().endswith(ENDINGS) and os.path.isfile(f))
        png = [f for f in files if f.lower().endswith(".png")]
        random.shuffle(png)
        for path in [f for f in files if not f.lower().endswith(".png")] + png[:140]:
            real = os.path.realpath(path)
            if real in seen:
                continue
            seen.add(real)
            name = (package + "__" + path.strip("/").replace("/", "_"))[-200:]
            with open(real, "rb") as source, open(os.path.join(folder, name), "wb") as target:
                target.write(source.read())
            reference = own_reference(path)
            if reference:
                with open(reference, "rb") as source, open(os.path.join(references, name + ".png"), "wb") as target:
                    target.write(source.read())
            count += 1
    print("%d pictures from %d packages in %s" % (count, len(packages), folder))


# ---------------------------------------------------------------------------
# References
# ---------------------------------------------------------------------------

def png_chunks(data):
    """The chunk types and data before the first IDAT."""
    chunks = {}
    at = 8
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        if kind == b"IDAT":
            break
        chunks.setdefault(kind, data[at + 8:at + 8 + length])
        at += 12 + length
    return chunks


def with_gamma(image, gamma):
    """Values v shown as v^(1/(2.2 gamma)), alpha kept."""
    exponent = 1.0 / (2.2 * gamma)
    table = [min(255, int(round(255.0 * (v / 255.0) ** exponent))) for v in range(256)]
    bands = image.split()
    colour = [b.point(table) for b in bands[:3]]
    return Image.merge(image.mode, colour + list(bands[3:]))


def pil_reference(path):
    image = Image.open(path)
    image.seek(0)
    image.load()
    image = ImageOps.exif_transpose(image)
    icc = image.info.get("icc_profile")
    if image.mode in ("I;16", "I;16B", "I;16L", "I"):
        image = image.point(lambda v: v / 257).convert("L")
    elif image.mode == "F":
        image = image.point(lambda v: v * 255).convert("L")
    if icc and image.mode in ("RGB", "RGBA", "CMYK"):
        try:
            source = ImageCms.ImageCmsProfile(io.BytesIO(icc))
            out_mode = "RGBA" if image.mode == "RGBA" else "RGB"
            image = ImageCms.profileToProfile(image, source, ImageCms.createProfile("sRGB"), renderingIntent=0,
                                              outputMode=out_mode)
        except (ImageCms.PyCMSError, OSError):
            pass
    image = image.convert("RGBA")
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        chunks = png_chunks(data)
        if b"gAMA" in chunks and not any(k in chunks for k in (b"iCCP", b"sRGB", b"cICP")):
            gamma = int.from_bytes(chunks[b"gAMA"][:4], "big") / 100000.0
            if gamma > 0:
                image = with_gamma(image, gamma)
    return image, bool(icc)


def raw_rgba(command):
    done = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0 or not done.stdout:
        return None
    return Image.open(io.BytesIO(done.stdout)).convert("RGBA")


def references(path):
    """(name, RGBA image) of every reference that reads the file."""
    found = []
    own = os.path.join(os.path.dirname(path).rstrip("/") + ".references", os.path.basename(path) + ".png")
    if os.path.isfile(own):
        found.append(("the package's reference", Image.open(own).convert("RGBA")))
    profile = False
    try:
        image, profile = pil_reference(path)
        found.append(("PIL", image))
    except Exception:  # PIL refuses the file
        pass
    if profile:
        return found
    lower = path.lower()
    try:
        magick = raw_rgba(["convert", path + "[0]", "-coalesce", "-auto-orient", "PNG32:-"])
        if magick is not None:
            found.append(("ImageMagick", magick))
    except Exception:
        pass
    try:
        if lower.endswith((".jpg", ".jpeg")):
            with Image.open(path) as probe:
                turned = probe.getexif().get(0x0112, 1) not in (0, 1)
            if not turned:
                djpeg = raw_rgba(["djpeg", "-pnm", path])
                if djpeg is not None:
                    found.append(("djpeg", djpeg))
        if lower.endswith(".webp"):
            with tempfile.NamedTemporaryFile(suffix=".pam") as out:
                if subprocess.run(["dwebp", "-quiet", "-pam", path, "-o", out.name]).returncode == 0:
                    found.append(("dwebp", Image.open(out.name).convert("RGBA")))
    except Exception:  # the probe or the tool refuses the file
        pass
    return found


def worst_difference(a, b):
    """The largest channel difference, colour ignored where both are fully
    transparent; None for pictures of different sizes."""
    if a.size != b.size:
        return None
    both_clear = ImageChops.lighter(a.getchannel("A"), b.getchannel("A")).point(lambda v: 255 if v else 0)
    black = Image.new("RGBA", a.size, (0, 0, 0, 0))
    a = Image.composite(a, black, both_clear)
    b = Image.composite(b, black, both_clear)
    return max(high for _, high in ImageChops.difference(a, b).getextrema())


# ---------------------------------------------------------------------------
# One picture
# ---------------------------------------------------------------------------

def judge(renderer, path):
    with tempfile.TemporaryDirectory(prefix="corpus-") as folder:
        out = os.path.join(folder, "out.png")
        try:
            done = subprocess.run([renderer, "--shaders", SHADERS, "--mode", "Normal", "--mix", "0", "--keep-alpha",
                                   path, path, out], capture_output=True, text=True, errors="replace",
                                  timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return "hang", "no end in %d s" % TIMEOUT
        said = done.stderr.strip().split("\n")[-1] if done.stderr.strip() else ""
        if done.returncode < 0 or "crashed" in said:
            return "crash", said or "signal %d" % -done.returncode
        if "hung" in said:
            return "hang", said
        ours = Image.open(out).convert("RGBA") if done.returncode == 0 and os.path.exists(out) else None
        refs = references(path)
        if ours is None:
            return ("refused by us only" if refs else "refused by both"), said
        if not refs:
            return "refused by the references only", "%dx%d" % ours.size
        seen = []
        for name, ref in refs:
            worst = worst_difference(ours, ref)
            if worst is not None and worst <= 2:
                return "equal", name
            seen.append("%s %s" % (name, "size %dx%d, ours %dx%d" % (ref.size + ours.size) if worst is None
                                   else "worst %d/255" % worst))
        return "different", "; ".join(seen)


VERDICTS = ["equal", "different", "refused by us only", "refused by the references only", "refused by both",
            "crash", "hang"]


def compare(renderer, folder, jobs, details):
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        verdicts = list(pool.map(lambda p: judge(renderer, p), files))
    counts = {v: 0 for v in VERDICTS}
    lines = []
    for path, (verdict, what) in zip(files, verdicts):
        counts[verdict] += 1
        if verdict not in ("equal", "refused by both"):
            lines.append("%-30s %s: %s" % (verdict, os.path.basename(path), what))
    if details:
        with open(details, "w") as f:
            f.write("\n".join(lines) + "\n")
    disagreeing = len(files) - counts["equal"] - counts["refused by both"]
    print(", ".join("%s %d" % (v, counts[v]) for v in VERDICTS))
    print("%d pictures, %d disagreeing (%.2f %%)" % (len(files), disagreeing, 100.0 * disagreeing / max(1, len(files))))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "make":
        make_corpus(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "compare":
        args = sys.argv[4:]
        jobs = int(args[args.index("--jobs") + 1]) if "--jobs" in args else 6
        details = args[args.index("--details") + 1] if "--details" in args else None
        compare(os.path.abspath(sys.argv[2]), sys.argv[3], jobs, details)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
