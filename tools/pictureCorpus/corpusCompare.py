#!/usr/bin/python3
"""Makes a small corpus of photo-like pictures of every kind the decoder
reads differently (JPEG subsamplings, progressive, grey, CMYK, EXIF turns,
colour profiles in JPEG, PNG, WebP and TIFF, lossy WebP wider than 512,
GIFs of several blocks) and compares what quorvane-render decodes of each
with PIL, its colour profile converted to sRGB by Little CMS (ImageCms).

  corpusCompare.py RENDERER [--keep DIR]

Prints one line a picture (its worst channel difference) and the counts:
equal (no difference), close (at most 2/255), different. Needs ImageMagick
(convert), cwebp and python3-pil.
"""
import io
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageCms, ImageOps

PROFILES = "/usr/share/color/icc"
ADOBE = PROFILES + "/colord/AdobeRGB1998.icc"
PROPHOTO = PROPHOTO_PATH = PROFILES + "/colord/ProPhotoRGB.icc"
SRGB = PROFILES + "/colord/sRGB.icc"


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_corpus(folder):
    photo = os.path.join(folder, "photo.png")
    # A fractal landscape, blurred to photo-like edges, with fine detail on top.
    run("convert", "-size", "1200x800", "-seed", "7", "plasma:fractal", "-blur", "0x2",
        "(", "-size", "1200x800", "-seed", "3", "plasma:", "-colorspace", "gray", ")",
        "-compose", "overlay", "-composite", "-depth", "8", photo)
    small = os.path.join(folder, "small.png")
    run("convert", photo, "-resize", "400x300", small)
    alpha = os.path.join(folder, "alpha.png")
    run("convert", small, "(", "-size", "400x300", "radial-gradient:white-black", ")",
        "-alpha", "off", "-compose", "copy_opacity", "-composite", alpha)
    files = []

    def add(name, *args):
        path = os.path.join(folder, name)
        run(*[a.replace("$OUT", path) for a in args])
        files.append(path)

    for sampling in ("4:2:0", "4:2:2", "4:4:4"):
        add("jpeg-%s.jpg" % sampling.replace(":", ""), "convert", photo, "-quality", "88",
            "-sampling-factor", sampling, "$OUT")
    add("jpeg-progressive.jpg", "convert", photo, "-quality", "85", "-interlace", "JPEG", "$OUT")
    add("jpeg-grey.jpg", "convert", photo, "-colorspace", "gray", "-quality", "90", "$OUT")
    add("jpeg-cmyk.jpg", "convert", small, "-colorspace", "cmyk", "-quality", "92", "$OUT")
    add("jpeg-turned6.jpg", "convert", small, "-orient", "right-top", "-quality", "90", "$OUT")
    add("jpeg-adobe.jpg", "convert", photo, "-quality", "90", "-profile", ADOBE, "$OUT")
    add("jpeg-prophoto-progressive.jpg", "convert", small, "-quality", "90", "-interlace", "JPEG",
        "-profile", PROPHOTO, "$OUT")
    add("jpeg-srgb.jpg", "convert", small, "-quality", "90", "-profile", SRGB, "$OUT")
    add("png-plain.png", "convert", photo, "$OUT")
    add("png-adobe.png", "convert", small, "-profile", ADOBE, "$OUT")
    add("png-alpha-prophoto.png", "convert", alpha, "-profile", PROPHOTO, "$OUT")
    add("png-16bit.png", "convert", small, "-depth", "16", "$OUT")
    add("png-palette.png", "convert", small, "-colors", "200", "PNG8:$OUT")
    add("tiff-adobe.tif", "convert", small, "-profile", ADOBE, "$OUT")
    add("webp-lossy-1200.webp", "cwebp", "-quiet", "-q", "80", photo, "-o", "$OUT")
    add("webp-lossy-alpha.webp", "cwebp", "-quiet", "-q", "80", alpha, "-o", "$OUT")
    add("webp-lossless.webp", "cwebp", "-quiet", "-lossless", small, "-o", "$OUT")
    big = os.path.join(folder, "big.png")
    run("convert", photo, "-resize", "4096x4096!", big)
    add("webp-lossy-4096.webp", "cwebp", "-quiet", "-q", "75", big, "-o", "$OUT")
    adobe_png = os.path.join(folder, "adobe-src.png")
    run("convert", small, "-profile", ADOBE, adobe_png)
    add("webp-adobe.webp", "cwebp", "-quiet", "-q", "90", "-metadata", "icc", adobe_png, "-o", "$OUT")
    add("gif-dithered.gif", "convert", small, "-colors", "256", "$OUT")
    add("gif-offset-frame.gif", "convert", "-size", "64x48", "xc:none", "(", small, "-resize", "32x24!",
        "-colors", "64", ")", "-geometry", "+10+8", "-compose", "copy", "-composite", "-layers", "optimize", "$OUT")
    return files


def reference(path):
    image = Image.open(path)
    image.load()
    image = ImageOps.exif_transpose(image)
    icc = image.info.get("icc_profile")
    if image.mode in ("P", "LA", "PA") or (image.mode == "RGBA"):
        image = image.convert("RGBA")
    elif image.mode in ("I;16", "I;16B", "I"):
        image = Image.eval(image, lambda v: v / 257).convert("L")
    if icc and image.mode in ("RGB", "RGBA", "CMYK"):
        try:
            source = ImageCms.ImageCmsProfile(io.BytesIO(icc))
            target = ImageCms.createProfile("sRGB")
            out_mode = "RGBA" if image.mode == "RGBA" else "RGB"
            image = ImageCms.profileToProfile(image, source, target, renderingIntent=0, outputMode=out_mode)
        except (ImageCms.PyCMSError, OSError):
            pass
    return image.convert("RGBA")


def worst_difference(a, b):
    if a.size != b.size:
        return None
    worst = 0
    pa, pb = a.tobytes(), b.tobytes()
    for i in range(0, len(pa), 4):
        if pa[i + 3] == 0 and pb[i + 3] == 0:
            continue
        d = max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2]), abs(pa[i + 3] - pb[i + 3]))
        if d > worst:
            worst = d
            if worst == 255:
                break
    return worst


def main():
    renderer = sys.argv[1]
    keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
    folder = keep or tempfile.mkdtemp(prefix="corpus-")
    os.makedirs(folder, exist_ok=True)
    counts = {"equal": 0, "close": 0, "different": 0, "refused": 0}
    for path in make_corpus(folder):
        out = path + ".out.png"
        done = subprocess.run([renderer, "--mode", "Normal", "--mix", "0", "--keep-alpha", path, path, out],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        name = os.path.basename(path)
        if done.returncode != 0:
            counts["refused"] += 1
            print("%-32s refused: %s" % (name, done.stderr.strip()))
            continue
        worst = worst_difference(reference(path), Image.open(out).convert("RGBA"))
        verdict = "different" if worst is None or worst > 2 else "close" if worst > 0 else "equal"
        counts[verdict] += 1
        print("%-32s %-9s worst %s/255" % (name, verdict, "size" if worst is None else worst))
    print("equal %(equal)d, close %(close)d, different %(different)d, refused %(refused)d" % counts)


if __name__ == "__main__":
    main()
