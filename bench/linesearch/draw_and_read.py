"""Pages of the corpus's training text drawn in the dictionaries' training
faces (never VL Gothic or Hanazono Mincho), clean and scanned, each read by
`nokari read --json`: the cells, their candidates and the true character of
each, for fit_line_search.py.

    draw_and_read.py --nokari BIN --data DICTS --text train.txt --out cells.json [--pages N] [--jobs 4]
"""
import argparse
import concurrent.futures
import difflib
import json
import os
import random
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "pagebench"))
import degrade  # noqa: E402
import typeset  # noqa: E402

# The faces the validation dictionaries are trained on (their families).
TRAINING_FACES = {
    "IPAex Gothic": "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf",
    "IPA Mincho": "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
    "Noto Sans CJK": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "Noto Serif CJK": "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
    "Ume Gothic": "/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf",
    "Ume Mincho": "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf",
    "M+ 1": "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf",
}
SIZES = (20, 24, 32, 48)
# Characters the text seldom has but the geometry table needs: sentences
# holding them join every page (three more each).
RARE = set("・_–|ヶゃゅぁぃぅぇぉゎヵッォ,.:;='\"vVwWxXzZcCsSoOuU01lI")
RARE_PER_PAGE = 4
KINDS = ("clean", "blur", "dust", "scan")


def nfkc(text):
    return unicodedata.normalize("NFKC", text)


def mark_truth(reading, truth):
    """Sets "truth" on every cell the reading aligns one to one with the
    truth (NFKC, whitespace out), "" on cells the truth has nothing for (a
    speck read as a mark); the others get none."""
    chars = [c for page in reading["pages"] for l in page["lines"] for c in l["chars"] if c["text"].strip()]
    read = [nfkc(c["text"]) for c in chars]
    truth = [ch for ch in nfkc(truth) if not ch.isspace()]
    flat, owner = [], []
    for k, text in enumerate(read):
        flat += list(text)
        owner += [k] * len(text)
    matcher = difflib.SequenceMatcher(None, truth, flat, autojunk=False)
    for op, a1, a2, b1, b2 in matcher.get_opcodes():
        if op == "insert":  # cells of nothing in the truth: specks
            for b in range(b1, b2):
                chars[owner[b]]["truth"] = ""
            continue
        if op not in ("equal", "replace") or a2 - a1 != b2 - b1:
            continue
        for t, b in zip(range(a1, a2), range(b1, b2)):
            if len(read[owner[b]]) == 1:
                chars[owner[b]]["truth"] = truth[t]


def job(args):
    face, size, vertical, paragraphs, kind, seed, nokari, data, folder = args
    typeset.FACES[face] = TRAINING_FACES[face]
    image, truth = typeset.set_page(paragraphs, face, size, vertical)
    if kind != "clean":
        image = degrade.degrade(image, kind, seed, size)
    path = os.path.join(folder, f"{seed}.png")
    image.save(path)
    env = dict(os.environ, NOKARI_DATA_DIR=data, LC_ALL="C.UTF-8")
    command = [nokari, "read", path, "--json"] + (["--vertical"] if vertical else ["--direction", "horizontal"])
    done = subprocess.run(command, capture_output=True, env=env)
    os.unlink(path)
    if done.returncode != 0:
        return None
    reading = json.loads(done.stdout)
    mark_truth(reading, truth)
    lines = [{"box": l["box"], "cells": [{"box": c["box"], "code": c["code"], "truth": c.get("truth"),
                                          "candidates": [(int(x["code"][2:], 16), x["score"]) for x in c["candidates"]]}
                                         for c in l["chars"] if c["text"].strip()]}
             for page in reading["pages"] for l in page["lines"]]
    return {"face": face, "size": size, "vertical": vertical, "kind": kind, "seed": seed, "lines": lines}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nokari", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--text", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--pages", type=int, default=1, help="pages per face, size, direction and kind")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    sentences = [s.strip() for s in open(args.text, encoding="utf-8") if s.strip()]
    drawable = typeset.covered(TRAINING_FACES.values()) | {" "}
    sentences = [s for s in sentences if all(c in drawable for c in s)]
    jobs, seed = [], 0
    with tempfile.TemporaryDirectory() as folder:
        for vertical in (False, True):
            settings = [(f, s, k, p) for f in TRAINING_FACES for s in SIZES for k in KINDS for p in range(args.pages)]
            texts = typeset.page_texts(sentences, len(settings), 20270101 + vertical, vertical)
            rare = [s for s in sentences if any(c in RARE for c in s) and
                    (not vertical or sum(c.isascii() for c in s) <= typeset.MAX_ASCII_SHARE_VERTICAL * len(s))]
            rng = random.Random(20270102 + vertical)
            extra = [" ".join(rng.sample(rare, RARE_PER_PAGE)) for _ in texts]
            texts = [t + [typeset.upright(e) if vertical else e] for t, e in zip(texts, extra)]
            for (face, size, kind, _), paragraphs in zip(settings, texts):
                seed += 1
                jobs.append((face, size, vertical, paragraphs, kind, seed, args.nokari, args.data, folder))
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            pages = [p for p in pool.map(job, jobs) if p is not None]
    json.dump(pages, open(args.out, "w", encoding="utf-8"), ensure_ascii=False)
    print(f"{len(pages)} pages", file=sys.stderr)


if __name__ == "__main__":
    random.seed(0)
    main()
