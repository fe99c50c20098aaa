#!/usr/bin/env python3
"""Page reading accuracy: draws text pages with nokari-render and reads them
back with `nokari read`, counting the characters that differ (edit distance
against the drawn text, spaces included).

    python3 bench/page_accuracy.py [BUILD_DIR]

BUILD_DIR holds bin/nokari and bin/nokari-render (default: build). The pages
are the two texts of bench/pages (sentences of running Japanese; Japanese with
Latin words, digits and symbols) in six faces at 16 to 48 px, the sentences
also vertically, and pages of every level-1 kanji and every kana in an order
shuffled from a fixed seed, four faces at 24 and 40 px. The faces missing on
the machine are skipped. Note that the shipped dictionaries were trained on
all of these faces: the figures measure the page reader (cutting, look-alike
choice, spacing) more than the engine on unseen designs.
"""
import os
import random
import subprocess
import sys
import tempfile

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


def read_back(build, font, lines, size, vertical, work):
    text_path = os.path.join(work, "page.txt")
    image = os.path.join(work, "page.png")
    with open(text_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    flags = ["--vertical"] if vertical else []
    subprocess.run([os.path.join(build, "bin", "nokari-render"), font, text_path, image, "--size", str(size),
                    "--line-gap", str(size // 2)] + flags, check=True)
    done = subprocess.run([os.path.join(build, "bin", "nokari"), "read", image] + flags, capture_output=True,
                          text=True, check=True)
    got = done.stdout.rstrip("\n").split("\n")
    errors = sum(edit_distance(a, b) for a, b in zip(lines, got))
    errors += sum(len(line) for line in lines[len(got):]) + sum(len(line) for line in got[len(lines):])
    return errors


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pages = []
    for name in ("sentences", "latin-mixed"):
        with open(os.path.join(HERE, "pages", name + ".txt"), encoding="utf-8") as f:
            lines = [line.rstrip("\n") for line in f if line.strip()]
        for vertical in ((False, True) if name == "sentences" else (False,)):
            pages.append((name + (", vertical" if vertical else ""), lines, list(FONTS), (16, 20, 24, 32, 48),
                          vertical))
    pages.append(("shuffled kana and kanji", shuffled_text(), SHUFFLED_FONTS, (24, 40), False))
    total_errors = total_chars = 0
    with tempfile.TemporaryDirectory() as work:
        for title, lines, fonts, sizes, vertical in pages:
            chars = sum(len(line) for line in lines)
            print(f"\n{title} ({chars} characters per page): characters wrong")
            print("| face | " + " | ".join(f"{s} px" for s in sizes) + " |")
            print("|---|" + "---|" * len(sizes))
            for face in fonts:
                if not os.path.exists(FONTS[face]):
                    continue
                row = [read_back(build, FONTS[face], lines, s, vertical, work) for s in sizes]
                total_errors += sum(row)
                total_chars += chars * len(sizes)
                print(f"| {face} | " + " | ".join(str(e) for e in row) + " |")
    print(f"\nall pages: {total_errors} of {total_chars} characters wrong "
          f"({100.0 * total_errors / max(total_chars, 1):.2f} %)")


if __name__ == "__main__":
    main()
