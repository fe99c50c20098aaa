"""Fits what the line search weighs, from the cells draw_and_read.py wrote
(training text in the training faces, clean and scanned):

- the geometry table: for each character of GEOMETRY_CODES, horizontal and
  vertical, the mean and spread of a cell's height, width and offset across
  the line in units of the line's kana and kanji body (cell_geometry.h
  measures them the same way), and of all other characters together;
- the engine calibration: a logistic P(correct | score, gap to the best) over
  the candidates within kFitGap of their cell's best.

    fit_line_search.py CELLS.json > linesearch/geometry_table.inc   (prints the calibration on stderr)
"""
import json
import sys
import unicodedata

import numpy

# Characters whose size and place tell them from their look-alikes: marks,
# bars, small and large kana, Latin letters whose cases share a shape, and
# the strokes and rings shared by letters, digits and kana.
GEOMETRY_CODES = (
    "、。，．・•‘’′'\"°＿－ー一–＝〜:;!?()「」"
    "ぁあぃいぅうぇえぉおっつゃやゅゆょよゎわ"
    "ァアィイゥウェエォオッツャヤュユョヨヮワヵカヶケ"
    "cCoOsSuUvVwWxXzZpPkKyY"
    "l1I|0〇jJ"
    "口ロ日工力二八夕卜"
)
# In a column the long vowel mark stands upright where the face has a
# vertical form of it and lies across, as 一 does, where it has none: their
# geometry does not tell them apart there, the text does.
NOT_IN_COLUMNS = "ー一"
MIN_SAMPLES = 12
# Cells of nothing (a speck of a scan read as a mark) no longer than this
# across and along, in body units: the class of its own they fit as
# SPECK, and the cells the search may read as nothing.
SPECK_SIDE = 0.4
SPECK = 0xFFFF
FEATURES = 3  # height, width, offset across (+: low, or right in a column)
MIN_SPREAD = 0.02  # of the body: the box's rounding at small sizes
ROBUST_SPREADS = 4
FIT_GAP = 60  # score points: the candidates the calibration sees


def nfkc(text):
    return unicodedata.normalize("NFKC", text)


def engine_code(ch):
    """The code the engine gives a character: full-width for ASCII."""
    return ord(ch) + 0xFEE0 if "!" <= ch <= "~" else ord(ch)


KEYS = {engine_code(nfkc(ch)) for ch in GEOMETRY_CODES}


def is_kana_kanji_letter(code):
    katakana = 0x30A1 <= code <= 0x30FA or 0x30FC <= code <= 0x30FF or 0x31F0 <= code <= 0x31FF or \
        0xFF66 <= code <= 0xFF9F
    hiragana = 0x3041 <= code <= 0x3096 or 0x309D <= code <= 0x309F
    kanji = 0x4E00 <= code <= 0x9FFF or 0x3400 <= code <= 0x4DBF or code == 0x3005
    return code not in (0x30FB, 0x30FC) and (katakana or hiragana or kanji)


def line_space(box, vertical):
    """(left, top, right, bottom) in line space: transposed in a column."""
    left, top, right, bottom = box
    return (top, left, bottom, right) if vertical else (left, top, right, bottom)


def body(line, vertical):
    """(unit, twice the centre across) of the line's kana and kanji, as
    cell_geometry.h's lineBody finds them."""
    boxes = [line_space(c["box"], vertical) for c in line["cells"]
             if c["candidates"] and is_kana_kanji_letter(c["candidates"][0][0])]
    l, t, r, b = line_space(line["box"], vertical)
    if len(boxes) < 3:
        return max(b - t, 1), t + b
    tops = sorted(x[1] for x in boxes)
    bottoms = sorted(x[3] for x in boxes)
    heights = sorted(x[3] - x[1] for x in boxes)
    twice = sorted(x[1] + x[3] for x in boxes)
    return max(heights[len(heights) * 3 // 4], 1), twice[len(twice) // 2]


def features(cell, unit, twice_centre, vertical):
    l, t, r, b = line_space(cell["box"], vertical)
    return ((b - t) / unit, (r - l) / unit, ((t + b) - twice_centre) / (2 * unit))


def main():
    pages = json.load(open(sys.argv[1], encoding="utf-8"))
    samples = {False: {}, True: {}}
    calibration = []
    specks = []
    for page in pages:
        vertical = page["vertical"]
        for line in page["lines"]:
            unit, twice = body(line, vertical)
            for cell in line["cells"]:
                if cell["truth"] is None:
                    continue
                truth = cell["truth"]
                shape = features(cell, unit, twice, vertical)
                cands = cell["candidates"]
                if max(shape[0], shape[1]) <= SPECK_SIDE and cands:
                    second = cands[1][1] if len(cands) > 1 else cands[0][1] + FIT_GAP
                    specks.append((cands[0][1], min(second - cands[0][1], FIT_GAP), truth == ""))
                if truth == "":
                    if max(shape[0], shape[1]) <= SPECK_SIDE:
                        samples[vertical].setdefault(SPECK, []).append(shape)
                    continue
                key = engine_code(truth) if engine_code(truth) in KEYS else 0
                if vertical and truth in NOT_IN_COLUMNS:
                    key = 0
                samples[vertical].setdefault(key, []).append(shape)
                if not cands:
                    continue
                best = cands[0][1]
                for code, score in cands:
                    if score - best > FIT_GAP:
                        break
                    calibration.append((score, score - best, nfkc(chr(code)) == nfkc(truth)))
    print("// Generated by bench/linesearch/fit_line_search.py (docs/language-model.md): per character,")
    print("// direction, the mean and spread of height, width and offset across, in body units.")
    for vertical in (False, True):
        print(f"constexpr GeometryClass k{'Column' if vertical else 'Line'}Geometry[] = {{")
        for key in sorted(samples[vertical]):
            values = numpy.array(samples[vertical][key])
            if len(values) < MIN_SAMPLES:
                continue
            # Robust: within ROBUST_SPREADS of the median in each measure (a
            # speck joined to a cell stretches it; a cell joined with its
            # neighbour is no mark).
            median = numpy.median(values, axis=0)
            mad = numpy.maximum(1.4826 * numpy.median(numpy.abs(values - median), axis=0), MIN_SPREAD)
            inner = values[numpy.all(numpy.abs(values - median) <= ROBUST_SPREADS * mad, axis=1)]
            if len(inner) < MIN_SAMPLES // 2:
                inner = values
            mean = inner.mean(axis=0)
            spread = numpy.maximum(inner.std(axis=0), MIN_SPREAD)
            label = "speck" if key == SPECK else chr(key) if key else "other"
            print(f"    {{0x{key:04X}, {{{mean[0]:.3f}f, {mean[1]:.3f}f, {mean[2]:.3f}f}}, "
                  f"{{{spread[0]:.3f}f, {spread[1]:.3f}f, {spread[2]:.3f}f}}}},  // {label} n={len(values)}")
        print("};")
    w, loss, n, correct = logistic(calibration)
    print(f"calibration over {n} candidates ({correct} correct): "
          f"logit = {w[0]:.4f} + {w[1]:.5f} score + {w[2]:.5f} gap; log loss {loss:.4f}", file=sys.stderr)
    w, loss, n, correct = logistic(specks)
    print(f"specks among {n} cells within {SPECK_SIDE} of the body ({correct} specks): "
          f"logit = {w[0]:.4f} + {w[1]:.5f} best score + {w[2]:.5f} gap to the second; log loss {loss:.4f}",
          file=sys.stderr)


def logistic(rows):
    """Weights, log loss, count and positives of a logistic fit of the last
    column on the first two (Newton's method)."""
    data = numpy.array(rows, dtype=float)
    x = numpy.column_stack([numpy.ones(len(data)), data[:, 0], data[:, 1]])
    y = data[:, 2]
    w = numpy.zeros(3)
    for _ in range(50):
        p = 1 / (1 + numpy.exp(-(x @ w)))
        gradient = x.T @ (y - p)
        hessian = (x * (p * (1 - p))[:, None]).T @ x + 1e-6 * numpy.eye(3)
        w += numpy.linalg.solve(hessian, gradient)
    p = 1 / (1 + numpy.exp(-(x @ w)))
    loss = -numpy.mean(y * numpy.log(p + 1e-12) + (1 - y) * numpy.log(1 - p + 1e-12))
    return w, loss, len(data), int(y.sum())

if __name__ == "__main__":
    main()
