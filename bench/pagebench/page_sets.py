"""The benchmark's pages: text pages set in the held-out faces at several
sizes, horizontally and vertically, the same pages degraded as scans, and
the typeset PDF pages; each written as a PNG with its truth."""
import os
import random
import re
import zlib

import degrade
import pdf_pages
import typeset

SIZES = [20, 24, 32, 48]
TEXT_SEED = 20270101


class Page:
    def __init__(self, name, set_name, vertical, face, size, image, truth_text=None):
        self.name, self.set, self.vertical, self.face, self.size = name, set_name, vertical, face, size
        self.image, self.truth = image, truth_text

    def as_dict(self):
        return {"name": self.name, "set": self.set, "vertical": self.vertical, "face": self.face,
                "size": self.size, "image": self.image, "truth": self.truth}


def _seed(name):
    return zlib.crc32(name.encode("utf-8"))


def text_pages(sentences, per_setting, sizes=SIZES, faces=tuple(typeset.FACES)):
    """The clean pages to draw, (name, vertical, face, size, paragraphs), a
    text of their own for every face, size and orientation; and how many
    sentences both faces can draw."""
    drawable = typeset.covered(typeset.FACES[f] for f in faces) | {" "}
    sentences = [s for s in sentences if all(c in drawable for c in s)]
    pages = []
    for vertical in (False, True):
        settings = [(face, size, k) for face in faces for size in sizes for k in range(per_setting)]
        texts = typeset.page_texts(sentences, len(settings), TEXT_SEED + vertical, vertical)
        for (face, size, k), paragraphs in zip(settings, texts):
            name = f"{'v' if vertical else 'h'}-{face.replace(' ', '')}-{size}-{k}"
            pages.append((name, vertical, face, size, paragraphs))
    return pages, len(sentences)


MIXED_SET = "mixed-direction"


def mixed_pages(sentences, per_setting, sizes=SIZES, faces=tuple(typeset.FACES)):
    """The pages that mix both directions, (name, layout, face, size,
    vertical paragraphs, horizontal paragraphs): per face and size
    `per_setting` of them, the layouts in turn, texts of their own."""
    drawable = typeset.covered(typeset.FACES[f] for f in faces) | {" "}
    sentences = [s for s in sentences if all(c in drawable for c in s)]
    settings = [(face, size, k) for face in faces for size in sizes for k in range(per_setting)]
    columns = typeset.page_texts(sentences, len(settings), TEXT_SEED + 2, True)
    lines = typeset.page_texts(sentences, len(settings), TEXT_SEED + 3, False)
    pages = []
    for n, ((face, size, k), vertical, horizontal) in enumerate(zip(settings, columns, lines)):
        layout = typeset.MIXED_LAYOUTS[n % len(typeset.MIXED_LAYOUTS)]
        pages.append((f"m-{face.replace(' ', '')}-{size}-{k}-{layout}", layout, face, size, vertical, horizontal))
    return pages


def make_mixed_page(job):
    """Draws one mixed page; its Page is filed under the direction of its
    main block (the columns but in the sidebar layout)."""
    (name, layout, face, size, vertical, horizontal), folder = job
    image, truth = typeset.set_mixed_page(vertical, horizontal, face, size, layout)
    dpi = round(size * 72 / 10.5)
    path = os.path.join(folder, name + ".png")
    image.save(path, dpi=(dpi, dpi))
    return [Page(name, MIXED_SET, layout != "sidebar", face, size, path, truth)]


def make_text_page(job):
    """Draws one clean page and its degraded copies; answers their Pages."""
    (name, vertical, face, size, paragraphs), folder = job
    image, truth = typeset.set_page(paragraphs, face, size, vertical)
    dpi = round(size * 72 / 10.5)  # the em as 10.5 pt: the resolution a scan of it would have
    path = os.path.join(folder, name + ".png")
    image.save(path, dpi=(dpi, dpi))
    made = [Page(name, "clean", vertical, face, size, path, truth)]
    for kind in degrade.KINDS:
        scanned = degrade.degrade(image, kind, _seed(name + kind), size)
        scan_path = os.path.join(folder, f"{name}-{kind}.png")
        scanned.save(scan_path, dpi=(dpi, dpi))
        made.append(Page(f"{name}-{kind}", kind, vertical, face, size, scan_path, truth))
    return made


def make_pdf_pages(folder, per_document):
    pages = []
    for name, _package, path, faces in pdf_pages.available():
        for number in pdf_pages.choose(path, per_document):
            png = pdf_pages.rasterise(path, number, os.path.join(folder, f"{name}-p{number}.png"))
            pages.append(Page(f"{name}-p{number}", "pdf:" + name, False, faces, None, png,
                              pdf_pages.page_text(path, number)))
    return pages


DOCUMENT_SET = "document"
DOCUMENT_ITEMS = 8  # list items of a page
ITEM_CHARS = (10, 60)  # the sentences that serve as list items


def document_pages(sentences, per_setting, sizes=SIZES, faces=tuple(typeset.FACES)):
    """The document pages to draw, horizontal only, (name, face, size,
    paragraphs, items, Latin words): per face and size `per_setting` of
    them, texts of their own, two paragraphs and DOCUMENT_ITEMS items each."""
    drawable = typeset.covered(typeset.FACES[f] for f in faces) | {" "}
    sentences = [s for s in sentences if all(c in drawable for c in s)]
    words = sorted({w for s in sentences for w in re.findall(r"[A-Za-z]{3,12}", s)})
    settings = [(face, size, k) for face in faces for size in sizes for k in range(per_setting)]
    texts = typeset.page_texts(sentences, len(settings), TEXT_SEED + 4, False)
    pool = [s for s in sentences if ITEM_CHARS[0] <= len(s) <= ITEM_CHARS[1]]
    random.Random(TEXT_SEED + 5).shuffle(pool)
    pages = []
    for n, ((face, size, k), paragraphs) in enumerate(zip(settings, texts)):
        items = pool[n * DOCUMENT_ITEMS:(n + 1) * DOCUMENT_ITEMS]
        pages.append((f"d-{face.replace(' ', '')}-{size}-{k}", face, size, paragraphs[:2], items, words))
    return pages


def make_document_page(job):
    (name, face, size, paragraphs, items, words), folder = job
    image, truth = typeset.set_document_page(paragraphs, items, words, face, size, _seed(name))
    dpi = round(size * 72 / 10.5)
    path = os.path.join(folder, name + ".png")
    image.save(path, dpi=(dpi, dpi))
    return [Page(name, DOCUMENT_SET, False, face, size, path, truth)]
