"""Pages written as documents by the page reader's writers (nokari_page.h):
hOCR, ALTO XML, TSV and the searchable PDF, and the overlay picture.

A Page is plain Python values; for the writers it is turned back into the
C structures it came from, so the C library's writers serve both hosts and
every format is written one way.
"""

from __future__ import annotations

import ctypes
import os
from ctypes import byref
from typing import Any, List, Optional, Sequence, Tuple

from . import _errors
from ._errors import BadArgumentError, error_for_status
from ._native import WRITE_FUNCTION, GreyImage, Page as CPage, PageBox, PageChar, PageLine, PageSource, native
from ._results import CHOICES, Page

# The --format names of the command and their NOKARI_FORMAT_* numbers;
# "text" is the page's own text.
DOCUMENT_FORMATS = {"hocr": 1, "alto": 2, "tsv": 3, "pdf": 4}
FORMATS = ("text",) + tuple(DOCUMENT_FORMATS)

_CHOICE_NUMBERS = {name: number for number, name in CHOICES.items()}


class _CPageOf:
    """The C structures of a Page; they stay alive as long as this does."""

    def __init__(self, page: Page):
        self._lines = (PageLine * max(1, len(page.lines)))()
        self._chars: List[Any] = []
        for i, line in enumerate(page.lines):
            chars = (PageChar * max(1, len(line.chars)))()
            for j, c in enumerate(line.chars):
                out = chars[j]
                out.box = PageBox(*c.box)
                out.code = c.code
                out.choice = _CHOICE_NUMBERS.get(c.choice, 0)
                out.candidateCount = len(c.candidates[:9])
                for k, candidate in enumerate(c.candidates[:9]):
                    out.codes[k] = candidate.code
                    out.scores[k] = candidate.score
                out.fourthGapFlag = int(c.fourth_gap_flag)
                out.secondGapFlag = int(c.second_gap_flag)
            self._chars.append(chars)
            self._lines[i] = PageLine(PageBox(*line.box), len(line.chars), chars,
                                      -1 if line.ruby_of is None else line.ruby_of, line.block, int(line.vertical))
        self.page = CPage(page.width, page.height, page.threshold, int(page.vertical), len(page.lines), self._lines)


class GreyPixels:
    """Grey rows as a C image (NokariImage): `width` bytes a row, copied
    when the rows have another stride."""

    def __init__(self, rows: Any, copy: bool = False):
        if rows.stride == rows.width and not copy:
            self._keep = rows
            address = rows.address
        else:
            self._keep = ctypes.create_string_buffer(rows.width * rows.height)
            for y in range(rows.height):
                ctypes.memmove(ctypes.addressof(self._keep) + y * rows.width, rows.address + y * rows.stride,
                               rows.width)
            address = ctypes.addressof(self._keep)
        self.image = GreyImage(rows.width, rows.height, ctypes.cast(address, ctypes.POINTER(ctypes.c_uint8)), 1)


def document_of(pages: Sequence[Tuple[Page, Optional[GreyPixels], str, int]], format: str, dpi: int = 300):
    """The document of `pages` ((page, image or None, file name, page number
    in the file) in order) in `format`: str for hOCR, ALTO and TSV, bytes
    for the PDF (which needs every page's image)."""
    if format not in DOCUMENT_FORMATS:
        raise BadArgumentError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")
    lib = native()
    chunks: List[bytes] = []

    def take(_context, data, size):
        chunks.append(ctypes.string_at(data, size))
        return 0

    write = WRITE_FUNCTION(take)
    document = ctypes.c_void_p()
    status = lib.document_begin(DOCUMENT_FORMATS[format], write, None, byref(document))
    if status != _errors.OK:
        raise error_for_status(status, f"starting a {format} document")
    try:
        for page, image, file, number in pages:
            c_page = _CPageOf(page)
            source = PageSource(os.fsencode(file) if file else None, number, dpi)
            status = lib.document_add_page(document, byref(c_page.page), byref(image.image) if image else None,
                                           byref(source))
            if status != _errors.OK:
                raise error_for_status(status, f"writing page {number} of {file or 'the image'} as {format}"
                                       + ("; the PDF needs the page images" if status == _errors.BAD_ARGUMENT
                                          else ""))
    finally:
        end = lib.document_end(byref(document))
    if end != _errors.OK:
        raise error_for_status(end, f"ending the {format} document")
    data = b"".join(chunks)
    return data if format == "pdf" else data.decode("utf-8")


def overlay_path_for(base: str, index: int) -> str:
    """The overlay file of the `index`-th page (from 1): `base` for the
    first, then NAME-2.png, NAME-3.png, ... as the command names them."""
    if index <= 1:
        return base
    folder, name = os.path.split(base)
    stem, dot, extension = name.rpartition(".")
    named = f"{stem}-{index}.{extension}" if dot and stem else f"{name}-{index}"
    return os.path.join(folder, named)


def write_overlay(page: Page, image: GreyPixels, path: Any) -> None:
    """Writes the overlay picture of `page` on its image as a PNG file."""
    lib = native()
    c_page = _CPageOf(page)
    message = ctypes.create_string_buffer(512)
    status = lib.page_write_overlay(byref(c_page.page), byref(image.image), os.fsencode(os.fspath(path)), message,
                                    len(message))
    if status != _errors.OK:
        raise error_for_status(status, message.value.decode("utf-8", errors="replace"))
