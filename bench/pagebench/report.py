"""Tables and the plot of a benchmark run: CER per set, per set and face,
per set and size, per PDF page, the worst confusions, and speed."""
import collections
import statistics

from readers import TOOLS

SCAN_KINDS_ORDER = ["clean", "1-bit", "blur", "dust", "salt-pepper", "skew", "uneven", "scan", "inverted", "quarter-turn",
                    "half-turn", "skew-8", "skew-15", "dark-band", "mixed-direction", "document"]


def cer(rows, key="errors"):
    chars = sum(r["spacedChars" if key == "spacedErrors" else "truthChars"] for r in rows)
    return 100.0 * sum(r[key] for r in rows) / max(1, chars)


def percent(value):
    return f"{value:.2f} %"


def _by(results, *fields):
    groups = collections.OrderedDict()
    for r in results:
        groups.setdefault(tuple(r[f] for f in fields), []).append(r)
    return groups


def set_label(r):
    if r["set"].startswith("pdf:"):
        return r["set"]
    return f"{'vertical' if r['vertical'] else 'horizontal'} {r['set']}"


def set_order(label):
    if label.startswith("pdf:"):
        return (2, label)
    orientation, kind = label.split(" ", 1)
    return (orientation == "vertical", SCAN_KINDS_ORDER.index(kind))


def pages_per_core_second(rows):
    cpu = sum(r["cpu"] for r in rows)
    return len(rows) / cpu if cpu else float("inf")


def summary(results):
    """One row per set: characters, both CERs of both tools, speed."""
    out = ["| set | pages | characters | " + " | ".join(f"{t} CER" for t in TOOLS) + " | "
           + " | ".join(f"{t} CER, Latin spaces" for t in TOOLS) + " | "
           + " | ".join(f"{t} pages/s/core" for t in TOOLS) + " |",
           "|---" * (3 + 3 * len(TOOLS)) + "|"]
    labelled = collections.defaultdict(lambda: collections.defaultdict(list))
    for r in results:
        labelled[set_label(r)][r["tool"]].append(r)
    for label in sorted(labelled, key=set_order):
        tools = labelled[label]
        first = tools[TOOLS[0]]
        out.append(f"| {label} | {len(first)} | {sum(r['truthChars'] for r in first)} | "
                   + " | ".join(percent(cer(tools[t])) for t in TOOLS) + " | "
                   + " | ".join(percent(cer(tools[t], "spacedErrors")) for t in TOOLS) + " | "
                   + " | ".join(f"{pages_per_core_second(tools[t]):.2f}" for t in TOOLS) + " |")
    return "\n".join(out)


def per_face(results):
    faces = sorted({r["face"] for r in results if not r["set"].startswith("pdf:")})
    out = ["| set | " + " | ".join(f"{f}: {t}" for f in faces for t in TOOLS) + " |",
           "|---" * (1 + len(faces) * len(TOOLS)) + "|"]
    groups = _by([r for r in results if not r["set"].startswith("pdf:")], "vertical", "set")
    for (vertical, name) in sorted(groups, key=lambda k: (k[0], SCAN_KINDS_ORDER.index(k[1]))):
        rows = groups[(vertical, name)]
        cells = [percent(cer([r for r in rows if r["face"] == f and r["tool"] == t])) for f in faces for t in TOOLS]
        out.append(f"| {'vertical' if vertical else 'horizontal'} {name} | " + " | ".join(cells) + " |")
    return "\n".join(out)


def per_size(results):
    synthetic = [r for r in results if not r["set"].startswith("pdf:")]
    sizes = sorted({r["size"] for r in synthetic})
    out = ["| set (nokari / tesseract) | " + " | ".join(f"{s} px" for s in sizes) + " |",
           "|---" * (1 + len(sizes)) + "|"]
    groups = _by(synthetic, "vertical", "set")
    for (vertical, name) in sorted(groups, key=lambda k: (k[0], SCAN_KINDS_ORDER.index(k[1]))):
        rows = groups[(vertical, name)]
        cells = [" / ".join(f"{cer([r for r in rows if r['size'] == s and r['tool'] == t]):.2f}" for t in TOOLS)
                 for s in sizes]
        out.append(f"| {'vertical' if vertical else 'horizontal'} {name} | " + " | ".join(cells) + " |")
    return "\n".join(out)


def per_pdf_page(results):
    rows = [r for r in results if r["set"].startswith("pdf:")]
    out = ["| page | faces | characters | " + " | ".join(f"{t} CER" for t in TOOLS) + " | "
           + " | ".join(f"{t} bag CER" for t in TOOLS) + " |", "|---" * (3 + 2 * len(TOOLS)) + "|"]
    for name, group in _by(rows, "name").items():
        by_tool = {r["tool"]: r for r in group}
        first = by_tool[TOOLS[0]]
        out.append(f"| {name[0]} | {first['face']} | {first['truthChars']} | "
                   + " | ".join(percent(cer([by_tool[t]])) for t in TOOLS) + " | "
                   + " | ".join(percent(cer([by_tool[t]], "bagErrors")) for t in TOOLS) + " |")
    return "\n".join(out)


def confusions(results, tool, count=25, pdf=False):
    counter = collections.Counter()
    for r in results:
        if r["tool"] == tool and r["set"].startswith("pdf:") == pdf:
            counter.update(tuple(pair) for pair in r["confusions"])
    shown = []
    for (truth, read), n in counter.most_common(count):
        shown.append(f"{truth or '∅'}→{read or '∅'} {n}")
    return ", ".join(shown)


SMALL_KANA = dict(zip("ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ", "あいうえおつやゆよわアイウエオツヤユヨワカケ"))
# Look-alikes that only context tells apart (after NFKC: － is -, Ｏ is O).
LOOKALIKES = [set(pair) for pair in ["ト卜", "ハ八", "タ夕", "ロ口", "ロ□", "口□", "ニ二", "エ工", "カ力", "一ー", "ー-",
                                     "一-", "ベべ", "ペぺ", "ヘへ", "0O", "0〇", "O〇", "1l", "1I", "lI", "1|", "l|", "I|"]]
SPECK_MARKS = set("・、。，．‘’'`,.:;■|｜-_′″\"")


def _kind(truth, read, vertical):
    """The kind of one confusion, or None."""
    if not truth and read and all(c in SPECK_MARKS for c in read):
        return "marks read from nothing (specks)"
    if truth == "ー" and vertical:
        return "vertical ー read otherwise"
    if SMALL_KANA.get(truth) == read:
        return "small kana read large"
    if SMALL_KANA.get(read) == truth:
        return "large kana read small"
    if {truth, read} in LOOKALIKES:
        return "look-alikes of kana, kanji, digits, letters"
    return None


KINDS = ["vertical ー read otherwise", "small kana read large", "large kana read small",
         "marks read from nothing (specks)", "look-alikes of kana, kanji, digits, letters"]


def error_kinds(results):
    """How many edits of each known kind of error each tool makes, on the
    drawn pages and on the PDF pages (a run of specks counts each mark)."""
    counts = collections.Counter()
    for r in results:
        where = "PDF" if r["set"].startswith("pdf:") else "drawn"
        for truth, read in r["confusions"]:
            kind = _kind(truth, read, r["vertical"])
            if kind:
                counts[(kind, r["tool"], where)] += len(read) if not truth else 1
    columns = [(t, w) for w in ("drawn", "PDF") for t in TOOLS]
    out = ["| kind | " + " | ".join(f"{t}, {w} pages" for t, w in columns) + " |", "|---" * (1 + len(columns)) + "|"]
    for kind in KINDS:
        out.append(f"| {kind} | " + " | ".join(str(counts[(kind, t, w)]) for t, w in columns) + " |")
    return "\n".join(out)


def speed(results):
    """Pages per core second, and the median CPU milliseconds of a clean
    horizontal page at each size (about 300 characters) and of a PDF page."""
    sizes = sorted({r["size"] for r in results if r["set"] == "clean"})

    def median_ms(rows):
        return f"{statistics.median(1000 * r['cpu'] for r in rows):.0f}" if rows else "-"

    out = ["| tool | pages | CPU s | pages/s/core | " + " | ".join(f"ms, clean {s} px" for s in sizes)
           + " | ms, PDF page |", "|---" * (5 + len(sizes)) + "|"]
    for t in TOOLS:
        rows = [r for r in results if r["tool"] == t]
        clean = [r for r in rows if r["set"] == "clean" and not r["vertical"]]
        pdf = [r for r in rows if r["set"].startswith("pdf:")]
        out.append(f"| {t} | {len(rows)} | {sum(r['cpu'] for r in rows):.1f} | {pages_per_core_second(rows):.2f} | "
                   + " | ".join(median_ms([r for r in clean if r["size"] == s]) for s in sizes)
                   + f" | {median_ms(pdf)} |")
    return "\n".join(out)


def plot(results, path):
    """CER by size for both tools, one panel per set (rows: orientation)."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    synthetic = [r for r in results if not r["set"].startswith("pdf:")]
    sizes = sorted({r["size"] for r in synthetic})
    kinds = [k for k in SCAN_KINDS_ORDER if any(r["set"] == k for r in synthetic)]
    figure, axes = plt.subplots(2, len(kinds), figsize=(2.2 * len(kinds), 5), sharex=True, squeeze=False)
    for row, vertical in enumerate((False, True)):
        for column, kind in enumerate(kinds):
            ax = axes[row][column]
            for tool, style in zip(TOOLS, ("o-", "s--")):
                values = [cer([r for r in synthetic if r["vertical"] == vertical and r["set"] == kind
                                and r["size"] == s and r["tool"] == tool]) for s in sizes]
                ax.plot(sizes, values, style, label=tool, markersize=3)
            ax.set_title(f"{'vert.' if vertical else 'horiz.'} {kind}", fontsize=8)
            ax.set_ylim(bottom=0)
            ax.tick_params(labelsize=7)
            if column == 0:
                ax.set_ylabel("CER %", fontsize=8)
            if row == 1:
                ax.set_xlabel("em px", fontsize=8)
    axes[0][0].legend(fontsize=7)
    figure.tight_layout()
    figure.savefig(path, dpi=80)
    plt.close(figure)
    from PIL import Image
    Image.open(path).convert("RGB").quantize(64).save(path, optimize=True)  # a fifth of the bytes
