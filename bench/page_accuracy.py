#!/usr/bin/env python3
"""Page reading accuracy: draws text pages with nokari-render and reads them
back with `nokari read`, counting the characters that differ (edit distance
against the drawn text, spaces included).

    python3 bench/page_accuracy.py [BUILD_DIR]

BUILD_DIR holds bin/nokari and bin/nokari-render (default: build). The pages
are the texts of bench/pages (sentences of running Japanese; Japanese with
Latin words, digits and symbols; short phrases with a Latin word set once
with spaces around it and once without) in six faces at 16 to 48 px, the
sentences also vertically, and pages of every level-1 kanji and every kana in an order
shuffled from a fixed seed, four faces at 24 and 40 px; and the sentences
in VL Gothic and Hanazono Mincho at 20, 32 and 48 px made grainy as scans
and photos are (blurred, grey noise added, sometimes darkened) or turned by
0.5 to 3 degrees, as a page laid askew on a scanner is, before they are
read; and the sentences in the same two faces at 32 px set so tightly that
neighbouring characters touch (cells overlapping by 2 to 6 pixels). The faces missing on the machine are skipped. Note that the shipped dictionaries were trained on
all of these faces: the figures measure the page reader (cutting, look-alike
choice, spacing) more than the engine on unseen designs.
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = {
    "VL Gothic": "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "Hanazono Mincho": "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf",
    "IPA Gothic": "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "IPA Mincho": "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
    "Noto Serif CJK JP": "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
    "Ume Mincho": "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf",
}
SHUFFLED_FONTS = ["VL Gothic", "Hanazono Mincho", "IPA Mincho", "Noto Serif CJK JP"]


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i] + [0] * len(b)
        for j, cb in enumerate(b, 1):
            current[j] = min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb))
        previous = current
    return previous[-1]


def shuffled_text():
    """Every level-1 kanji once and every kana six times, 30 to a line."""
    kanji = []
    for row in range(0xB0, 0xD0):
        for cell in range(0xA1, 0xFF):
            try:
                kanji.append(bytes([row, cell]).decode("euc_jp"))
            except UnicodeDecodeError:
                pass
    kana = [chr(c) for c in range(0x3041, 0x3094)] + [chr(c) for c in range(0x30A1, 0x30F7)]
    pool = kanji[:2965] + kana * 6
    random.Random(7).shuffle(pool)
    return [''.join(pool[i:i + 30]) for i in range(0, len(pool), 30)]


# Grainy conditions: (passes of a 3 x 3 binomial blur, noise sigma, darkening).
GRAIN = [(0, 30, 0), (1, 30, 0), (2, 40, 0), (1, 20, 60)]


def read_grey_png(path):
    """The 8-bit grey PNG that nokari-render writes, as (width, height, pixels)."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
    raw, pixels, previous, at = zlib.decompress(idat), bytearray(), bytearray(width), 0
    for _ in range(height):
        kind, row = raw[at], bytearray(raw[at + 1:at + 1 + width])
        at += 1 + width
        for x in range(width):
            a, b, c = (row[x - 1] if x else 0), previous[x], (previous[x - 1] if x else 0)
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels += row
        previous = row
    return width, height, pixels


def make_grainy(png, pgm, blur, sigma, darkening):
    width, height, pixels = read_grey_png(png)
    grey = list(pixels)
    for _ in range(blur):
        out = grey[:]
        for y in range(1, height - 1):
            for x in range(1, width - 1):
                i = y * width + x
                out[i] = (4 * grey[i] + 2 * (grey[i - 1] + grey[i + 1] + grey[i - width] + grey[i + width]) +
                          grey[i - width - 1] + grey[i - width + 1] + grey[i + width - 1] + grey[i + width + 1]) // 16
        grey = out
    noise = random.Random(1)
    grey = bytes(max(0, min(255, v - darkening + int(noise.gauss(0, sigma)))) for v in grey)
    with open(pgm, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height) + grey)


# Angles of the tilted pages, degrees.
TILTS = [0.5, 1.0, 2.0, 3.0]


def make_tilted(png, pgm, degrees):
    """The page turned about its centre (bilinear, white outside)."""
    width, height, pixels = read_grey_png(png)
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    out = bytearray([255]) * (width * height)
    for y in range(height):
        for x in range(width):
            xs = c * (x - width / 2) + s * (y - height / 2) + width / 2
            ys = -s * (x - width / 2) + c * (y - height / 2) + height / 2
            x0, y0 = int(math.floor(xs)), int(math.floor(ys))
            if 0 <= x0 < width - 1 and 0 <= y0 < height - 1:
                fx, fy, i = xs - x0, ys - y0, y0 * width + x0
                top = pixels[i] * (1 - fx) + pixels[i + 1] * fx
                bottom = pixels[i + width] * (1 - fx) + pixels[i + width + 1] * fx
                out[y * width + x] = int(top * (1 - fy) + bottom * fy + 0.5)
    with open(pgm, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height) + bytes(out))


# Spacing of the tightly set pages: pixels between the cells (nokari-render
# puts 2 by default; negative values let the cells overlap).
TIGHT = [-2, -4, -6]


def read_back(build, work, font, lines, size=32, vertical=False, grain=None, tilt=None, spacing=None):
    """Characters wrong when `lines` drawn in `font` (degraded as asked) are read back."""
    text_path = os.path.join(work, "page.txt")
    image = os.path.join(work, "page.png")
    with open(text_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    flags = ["--vertical"] if vertical else []
    drawing = flags + (["--spacing", str(spacing)] if spacing is not None else [])
    subprocess.run([os.path.join(build, "bin", "nokari-render"), font, text_path, image, "--size", str(size),
                    "--line-gap", str(size // 2)] + drawing, check=True)
    if grain is not None or tilt is not None:
        degraded = os.path.join(work, "page.pgm")
        if grain is not None:
            make_grainy(image, degraded, *grain)
        else:
            make_tilted(image, degraded, tilt)
        image = degraded
    done = subprocess.run([os.path.join(build, "bin", "nokari"), "read", image] + flags, capture_output=True,
                          text=True, check=True)
    got = done.stdout.rstrip("\n").split("\n")
    if len(got) == len(lines):
        return sum(edit_distance(a, b) for a, b in zip(lines, got))
    # Lines found or lost: the whole text at once, line ends included.
    return edit_distance("\n".join(lines), "\n".join(got))


def read_lines(name):
    with open(os.path.join(HERE, "pages", name + ".txt"), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def print_table(build, work, title, lines, rows, columns):
    """One table of characters wrong: `rows` are (label, face, settings),
    `columns` (label, settings); a row's face is skipped when it is missing.
    Answers the errors and the characters read."""
    chars = sum(len(line) for line in lines)
    print(f"\n{title} ({chars} characters per page): characters wrong")
    print("| | " + " | ".join(label for label, _ in columns) + " |")
    print("|---|" + "---|" * len(columns))
    errors = read = 0
    for label, face, settings in rows:
        if not os.path.exists(FONTS[face]):
            continue
        row = [read_back(build, work, FONTS[face], lines, **settings, **column) for _, column in columns]
        errors += sum(row)
        read += chars * len(columns)
        print(f"| {label} | " + " | ".join(str(e) for e in row) + " |")
    return errors, read


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    sentences = read_lines("sentences")
    two = ("VL Gothic", "Hanazono Mincho")
    by_size = lambda sizes: [(f"{s} px", {"size": s}) for s in sizes]
    faces = lambda names, **settings: [(name, name, settings) for name in names]
    tables = [
        ("sentences", sentences, faces(FONTS), by_size((16, 20, 24, 32, 48))),
        ("sentences, vertical", sentences, faces(FONTS, vertical=True), by_size((16, 20, 24, 32, 48))),
        ("latin-mixed", read_lines("latin-mixed"), faces(FONTS), by_size((16, 20, 24, 32, 48))),
        ("latin words, spaced", read_lines("latin-words-spaced"), faces(FONTS), by_size((16, 20, 24, 32, 48))),
        ("latin words, unspaced", read_lines("latin-words-unspaced"), faces(FONTS), by_size((16, 20, 24, 32, 48))),
        ("shuffled kana and kanji", shuffled_text(), faces(SHUFFLED_FONTS), by_size((24, 40))),
        ("grainy sentences (blur passes / noise sigma / darkening)", sentences,
         [(f"{face}, {size} px", face, {"size": size}) for face in two for size in (20, 32, 48)],
         [(f"{b} / {n} / {d}", {"grain": (b, n, d)}) for b, n, d in GRAIN]),
        ("tilted sentences", sentences, faces(("IPA Gothic", "Hanazono Mincho")),
         [(f"{t} degrees", {"tilt": t}) for t in TILTS]),
        ("tightly set sentences", sentences, faces(("IPA Gothic", "Hanazono Mincho")),
         [(f"{t} px", {"spacing": t}) for t in TIGHT]),
    ]
    total_errors = total_chars = 0
    with tempfile.TemporaryDirectory() as work:
        for title, lines, rows, columns in tables:
            errors, read = print_table(build, work, title, lines, rows, columns)
            total_errors += errors
            total_chars += read
    print(f"\nall pages: {total_errors} of {total_chars} characters wrong "
          f"({100.0 * total_errors / max(total_chars, 1):.2f} %)")


if __name__ == "__main__":
    main()
