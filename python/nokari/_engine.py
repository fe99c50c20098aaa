"""The Engine: the process's one recognition engine, and what it reads."""

from __future__ import annotations

import contextlib
import ctypes
import operator
import os
import threading
import warnings
import weakref
from ctypes import byref
from pathlib import Path
from typing import Any, Iterable, List, Optional, Sequence, Union

from . import _errors
from ._errors import (BadArgumentError, EngineClosedError, EngineInUseError, NokariError, error_for_status)
from ._images import BINARY_THRESHOLD, grey_rows
from ._native import BUNDLED_DATA_DIR, LibraryDescriptor, Native, PageBox, PageChar, Page as CPage, ReadOptions, \
    GreyImage, int32, native
from ._results import CHOICES, Box, Candidate, Char, Line, Page
from ._documents import FORMATS, GreyPixels, document_of, overlay_path_for, write_overlay

PathLike = Union[str, "os.PathLike[str]"]

# The dictionaries each engine type reads ("jpuser.dat" is optional).
BASE_FILES = ("jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat")
SECOND_FILES = BASE_FILES + ("jpprint2.dat",)

# Every call into the engine or the page reader holds this lock: the engine
# is one process-wide state that must not be entered twice at once. It also
# guards which Engine is live. Reentrant, so a finaliser that runs inside a
# locked call on the same thread (garbage collection of a dropped Engine)
# cannot deadlock.
_call_lock = threading.RLock()
_live: Optional["weakref.ReferenceType[Engine]"] = None


def _hold_lock_over_fork() -> None:
    # A fork while another thread is inside the engine would leave the
    # child with a half-written engine and a lock nobody releases.
    _call_lock.acquire()


def _release_lock_after_fork() -> None:
    _call_lock.release()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(before=_hold_lock_over_fork, after_in_parent=_release_lock_after_fork,
                        after_in_child=_release_lock_after_fork)


def live_engine() -> Optional["Engine"]:
    """The loaded Engine of this process, if any."""
    engine = _live() if _live is not None else None
    return engine if engine is not None and not engine.closed else None


@contextlib.contextmanager
def _data_dir_for_load(folder: Optional[str]):
    """Points NOKARI_DATA_DIR at `folder` for the duration of a load (the
    engine reads it only while it loads), then restores it."""
    if folder is None:
        yield
        return
    before = os.environ.get("NOKARI_DATA_DIR")
    os.environ["NOKARI_DATA_DIR"] = folder
    try:
        yield
    finally:
        if before is None:
            del os.environ["NOKARI_DATA_DIR"]
        else:
            os.environ["NOKARI_DATA_DIR"] = before


def _data_dir_override(data_dir: Optional[PathLike]) -> Optional[str]:
    """The dictionary folder to load from: data_dir, else NOKARI_DATA_DIR
    (None: the engine reads it itself), else the package's bundled copy,
    else None (the engine's default folder)."""
    if data_dir is not None:
        folder = os.fsdecode(os.fspath(data_dir))
        if not folder:
            raise BadArgumentError("data_dir is empty")
        return folder
    if os.environ.get("NOKARI_DATA_DIR"):
        return None
    if (BUNDLED_DATA_DIR / "jpcode.uni").is_file():
        return str(BUNDLED_DATA_DIR)
    return None


def _load_failure(status: int, engine_type: int, folder: Optional[str]) -> NokariError:
    if status == _errors.BAD_ARGUMENT:
        return error_for_status(status, f"engine type must be 3 or 9, not {engine_type}")
    if status not in (_errors.FILE_CANNOT_OPEN, _errors.FILE_TOO_SHORT):
        return error_for_status(status, f"loading the engine (type {engine_type})")
    needed = SECOND_FILES if engine_type == 9 else BASE_FILES
    where = folder if folder is not None else "(no dictionary folder could be formed)"
    detail = f"the dictionaries of engine type {engine_type} ({', '.join(needed)}) were read from {where}"
    if status == _errors.FILE_CANNOT_OPEN and folder is not None:
        missing = [name for name in needed if not os.path.lexists(os.path.join(folder, name))]
        # A directory or a FIFO in a file's place cannot be opened either.
        odd = [name for name in needed
               if os.path.lexists(os.path.join(folder, name)) and not os.path.isfile(os.path.join(folder, name))]
        if missing:
            detail += f"; missing there: {', '.join(missing)}"
        if odd:
            detail += f"; not a regular file there: {', '.join(odd)}"
    elif status == _errors.FILE_TOO_SHORT:
        detail += "; one of them (or jpuser.dat) is cut short or not a Nokari dictionary"
    return error_for_status(status, detail + ". Pass data_dir= or set NOKARI_DATA_DIR to the folder that "
                                             "holds the dictionaries (the repository's data/ folder).")


# NokariReadOptions.vertical of each direction: 2 tells it by the layout.
_DIRECTIONS = {"horizontal": 0, "vertical": 1, "auto": 2}


def _direction(vertical: Any, direction: Optional[str]) -> Any:
    """What `vertical` becomes with `direction` given: "auto" (2), or a
    plain vertical or horizontal."""
    if direction is None:
        return vertical
    if direction not in _DIRECTIONS:
        raise BadArgumentError(f"direction must be auto, horizontal or vertical, not {direction!r}")
    return _DIRECTIONS[direction]


def _threshold(threshold: Optional[int], binary: bool) -> int:
    if threshold is None:
        return BINARY_THRESHOLD if binary else -1
    value = operator.index(threshold)
    if not -1 <= value <= 256:
        raise BadArgumentError(f"threshold must be -1 (Otsu) or 0..256 (ink where grey < threshold), not {value}")
    return value


def _box(box: Any) -> Box:
    try:
        left, top, right, bottom = (operator.index(v) for v in box)
    except (TypeError, ValueError):
        raise BadArgumentError(f"box must be four integers (left, top, right, bottom), not {box!r}") from None
    for name, value in (("left", left), ("top", top), ("right", right), ("bottom", bottom)):
        int32(value, f"box {name}")
    if right < left or bottom < top:
        raise BadArgumentError(f"box {box!r} has right < left or bottom < top")
    return Box(left, top, right, bottom)


def _char_of(c: PageChar) -> Char:
    count = max(0, min(9, c.candidateCount))
    candidates = tuple(Candidate(chr(c.codes[i]), int(c.scores[i])) for i in range(count))
    return Char(chr(c.code), Box(c.box.left, c.box.top, c.box.right, c.box.bottom), candidates,
                bool(c.fourthGapFlag), bool(c.secondGapFlag), CHOICES.get(c.choice, str(c.choice)))


def _page_of(lib: Native, page: CPage) -> Page:
    lines = []
    for i in range(page.lineCount):
        line = page.lines[i]
        chars = tuple(_char_of(line.chars[j]) for j in range(line.charCount))
        ruby_of = int(line.rubyOf) if line.rubyOf >= 0 else None
        lines.append(Line(Box(line.box.left, line.box.top, line.box.right, line.box.bottom), chars, ruby_of,
                          int(line.block), bool(line.vertical)))
    size = lib.page_text(byref(page), None, 0)
    buffer = ctypes.create_string_buffer(size + 1)
    lib.page_text(byref(page), buffer, size + 1)
    return Page(page.width, page.height, page.threshold, bool(page.vertical), tuple(lines),
                buffer.raw[:size].decode("utf-8", errors="replace"))


def _check_format(format: Optional[str]) -> None:
    if format is not None and format not in FORMATS:
        raise BadArgumentError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")


def _formatted(pages: List[Any], format: Optional[str], dpi: int, overlay: Optional[PathLike]) -> Any:
    """The pages ((page, pixels, file name, number) in order) in `format`,
    after their overlays are written; with no format the Page itself (one
    page) or the list of them."""
    if overlay is not None:
        for index, (page, pixels, _name, _number) in enumerate(pages):
            write_overlay(page, pixels, overlay_path_for(os.fsdecode(os.fspath(overlay)), index + 1))
    if format is None:
        return [page for page, *_ in pages]
    if format == "text":
        return "\f".join(page.text for page, *_ in pages)
    return document_of([(page, pixels if format == "pdf" else None, name, number)
                        for page, pixels, name, number in pages], format, dpi)


def _is_path(image: Any) -> bool:
    # Not bytes: raw bytes are image data far more often than a file name.
    return isinstance(image, (str, os.PathLike))


class _LoadedImage:
    """One page (0-based) of an image file read by the page reader's loader,
    freed on close. `label` names the page in error messages ("page 2 of
    3"); `page_count` is the number of pages the file holds."""

    def __init__(self, lib: Native, path: PathLike, page: int = 0, label: str = "", dpi: int = 300):
        self._lib = lib
        self._image = ctypes.POINTER(GreyImage)()
        message = ctypes.create_string_buffer(512)
        name = os.fsencode(os.fspath(path))
        if b"\0" in name:
            raise BadArgumentError(f"an image path cannot hold a NUL character: {os.fsdecode(name)!r}")
        status = lib.image_load_page_dpi(name, page, dpi, byref(self._image), message, len(message))
        if status != _errors.OK:
            why = message.value.decode("utf-8", errors="replace")
            shown = os.fsdecode(name) + (f": {label}" if label else "")
            raise error_for_status(status, f"{shown}: {why}" if why else shown)
        image = self._image.contents
        self.address = ctypes.cast(image.pixels, ctypes.c_void_p).value
        self.width = image.width
        self.height = image.height
        self.stride = image.width
        self.binary = False
        self.page_count = max(1, image.pageCount)
        self.pages_limited = bool(image.pagesLimited)

    def close(self) -> None:
        self._lib.image_free(byref(self._image))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Engine:
    """The recognition engine of this process.

    ``Engine(engine_type=3, data_dir=None)`` loads the dictionaries (engine
    type 3: base dictionary; 9: base and second dictionary) from data_dir,
    else NOKARI_DATA_DIR, else the package's own copy or the build tree's
    data/ folder. ``close()`` (or leaving a ``with`` block) frees it. The
    engine is one per process: a second Engine while one is loaded raises
    EngineInUseError. An Engine may be shared between threads: recognising
    and reading run one at a time, decoding image files and converting
    arrays run in parallel (docs/python.md).
    """

    def __init__(self, engine_type: int = 3, data_dir: Optional[PathLike] = None):
        global _live
        self._closed = True
        self._engine_type = int32(engine_type, "engine type")
        self._data_dir_arg = data_dir
        self._contexts = {}  # word list path (None: no words) -> NokariContext handle or None
        self._descriptor = LibraryDescriptor(0, self._engine_type)
        self._lib = native()
        override = _data_dir_override(data_dir)
        with _call_lock:
            other = live_engine()
            if other is not None:
                raise EngineInUseError(
                    f"an Engine (engine type {other.engine_type}) is already loaded in this process, and the "
                    "engine is one per process: close it (engine.close(), or leave its with block) before "
                    "making another; read_many reads in parallel with one engine per worker process")
            with _data_dir_for_load(override):
                status = self._lib.load(byref(self._descriptor))
                folder = self._data_folder()
            if status != _errors.OK:
                raise _load_failure(status, self._engine_type, folder)
            self._data_dir = folder
            self._closed = False
            _live = weakref.ref(self)

    def _data_folder(self) -> Optional[str]:
        path = self._lib.data_path("jpcode.uni")
        return None if path is None else str(Path(path).parent)

    @property
    def engine_type(self) -> int:
        return self._engine_type

    @property
    def data_dir(self) -> Optional[str]:
        """The folder the dictionaries were read from."""
        return self._data_dir

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Frees the engine; harmless when already closed."""
        global _live
        if self._closed:
            return
        with _call_lock:
            if self._closed:
                return
            self._lib.free(byref(self._descriptor))
            for handle in self._contexts.values():
                if handle is not None:
                    self._lib.context_free(byref(handle))
            self._contexts.clear()
            self._closed = True
            if _live is not None and _live() is self:
                _live = None

    def __enter__(self) -> "Engine":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def __repr__(self) -> str:
        state = "closed" if self._closed else f"loaded from {self._data_dir}"
        return f"<nokari.Engine type {self._engine_type}, {state}>"

    def _check_open(self) -> None:
        if self._closed:
            raise EngineClosedError("this Engine is closed; make a new one")

    def _options(self, vertical: bool, threshold: int, inversion: bool = True, turn: bool = True,
                 deskew: bool = True) -> ReadOptions:
        code = 2 if vertical == 2 and not isinstance(vertical, bool) else 1 if vertical else 0
        return ReadOptions(self._engine_type, code, threshold, 0 if inversion else 1, 0 if turn else 1,
                           0 if deskew else 1)

    @contextlib.contextmanager
    def _rows(self, image: Any, dpi: int = 300):
        if _is_path(image):
            with _LoadedImage(self._lib, image, dpi=dpi) as loaded:
                yield loaded
        else:
            yield grey_rows(image)

    def recognize(self, image: Any, box: Optional[Sequence[int]] = None, vertical: bool = False, *,
                  threshold: Optional[int] = None) -> Char:
        """Recognises the ink of `image` (inside `box`, (left, top, right,
        bottom) with right and bottom exclusive, clipped to the image) as one
        character: the candidates, best first, and the two gap flags. A box
        without ink answers the engine's empty result: a space, score 254.

        `image`: a file path, a NumPy array (bool, True = ink; or uint8 grey
        with dark ink), a PIL image or a Bitmap of packed 1-bit rows.
        `vertical` selects the engine's vertical-writing character set.
        """
        region = None if box is None else _box(box)
        self._check_open()
        with self._rows(image) as rows:
            options = self._options(vertical, _threshold(threshold, rows.binary))
            out = PageChar()
            c_box = None if region is None else byref(PageBox(*region))
            with _call_lock:
                self._check_open()
                status = self._lib.page_read_char(rows.address, rows.width, rows.height, rows.stride, c_box,
                                                  byref(options), byref(out))
            if status == _errors.PAGE_BLANK:
                whole = Box(0, 0, rows.width, rows.height)
                r = whole if region is None else region
                clipped = Box(max(r.left, 0), max(r.top, 0), min(r.right, rows.width), min(r.bottom, rows.height))
                return Char(" ", clipped, (Candidate(" ", 254),), False, False)
            if status != _errors.OK:
                raise error_for_status(status, f"recognising a {rows.width} x {rows.height} image")
            return _char_of(out)

    def read(self, image: Any, vertical: bool = False, *, threshold: Optional[int] = None,
             format: Optional[str] = None, dpi: int = 300, overlay: Optional[PathLike] = None,
             inversion: bool = True, turn: bool = True, context: bool = True,
             words: Optional[PathLike] = None, deskew: bool = True, direction: Optional[str] = None) -> Any:
        """Reads a page: its lines (for vertical text the columns, right to
        left) of characters with their boxes and candidates, and its text.
        A page without ink answers a page without lines.

        `image`: a file path (PNG, JPEG, TIFF, WebP, PDF, PBM/PGM/PPM/PAM; of
        a multi-page TIFF or PDF the first page, see read_pages()), a NumPy
        array, a PIL image or a Bitmap, as for recognize(). PDF pages are
        rasterised at `dpi` (30..1200).

        `format` None answers the Page; "text" its text; "hocr", "alto",
        "tsv" that document (str) and "pdf" the searchable PDF (bytes), as
        `nokari read --format` writes them. `overlay` names a PNG file to
        draw the page's boxes on, coloured by confidence. A page that is
        mostly ink once binarised (light text on a dark ground) is read with
        ink and ground swapped, and so is a dark box of light characters
        inside a light page, unless `inversion` is False; one that reads
        poorly is read again turned by quarters and read upright when a turn
        reads clearly better, unless `turn` is False; one laid askew (up to
        about 16 degrees) is straightened, unless `deskew` is False.

        `direction` "auto" tells horizontal lines from vertical columns by
        the page's layout (Page.vertical says which it found); "horizontal"
        and "vertical" set it, as `vertical` does when `direction` is None.

        `context`: kana and kanji look-alikes are chosen over each line with
        the language model ("nokari-lm.bin" of the data folder; missing or
        damaged, a RuntimeWarning and each box is read alone); False reads
        each box alone. `words`: a word list (UTF-8, one word a line) added
        to the model for this read.
        """
        self._check_open()
        _check_format(format)
        vertical = _direction(vertical, direction)
        handle = self._context(context, words)
        with self._rows(image, dpi) as rows:
            shown = f"{os.fsdecode(os.fspath(image))}: " if _is_path(image) else ""
            page = self._read_rows(rows, vertical, threshold, shown, inversion, turn, handle, deskew=deskew)
            if format is None and overlay is None:
                return page
            name = os.fsdecode(os.fspath(image)) if _is_path(image) else ""
            answer = _formatted([(page, GreyPixels(rows), name, 1)], format, dpi, overlay)
            return page if format is None else answer

    def read_pages(self, image: Any, vertical: bool = False, *, threshold: Optional[int] = None,
                   format: Optional[str] = None, dpi: int = 300, overlay: Optional[PathLike] = None,
                   inversion: bool = True, turn: bool = True, context: bool = True,
                   words: Optional[PathLike] = None, deskew: bool = True,
                   direction: Optional[str] = None) -> Any:
        """Reads every page of an image file, in order, each as read() reads
        a page: the directories of a multi-page TIFF, the pages of a PDF
        (the other formats hold one page). A page that cannot be read raises
        its error, naming the file and the page ("page 2 of 3"). Of a TIFF or
        PDF file of more than 10000 pages the first 10000 are read, with a
        RuntimeWarning. A NumPy array, a PIL image or a Bitmap is one page:
        the answer is a one-element list.

        `format` None answers the list of Pages; "text" their text, each
        page after the first starting with a form feed; a document format
        one document of every page (see read()). `overlay` "NAME.png" draws
        the first page on NAME.png, the next on NAME-2.png, ... `context`,
        `words`, `deskew` and `direction` as for read().
        """
        self._check_open()
        _check_format(format)
        vertical = _direction(vertical, direction)
        if not _is_path(image):
            if format is None and overlay is None:
                return [self.read(image, vertical, threshold=threshold, inversion=inversion, turn=turn,
                                  context=context, words=words, deskew=deskew)]
            return self.read(image, vertical, threshold=threshold, format=format, dpi=dpi, overlay=overlay,
                             inversion=inversion, turn=turn, context=context, words=words, deskew=deskew)
        handle = self._context(context, words)
        name = os.fsdecode(os.fspath(image))
        pages: List[Page] = []
        images: List[Any] = []
        keep_images = format == "pdf" or overlay is not None
        count = 1
        limited = False
        while len(pages) < count:
            index = len(pages)
            # The first page tells how many there are.
            label = f"page {index + 1} of {count}" if index > 0 else ""
            with _LoadedImage(self._lib, image, index, label, dpi) as loaded:
                if index == 0:
                    count = loaded.page_count
                    limited = loaded.pages_limited
                where = f"page {index + 1} of {count}: " if count > 1 else ""
                pages.append(self._read_rows(loaded, vertical, threshold, f"{name}: {where}", inversion, turn,
                                             handle, deskew=deskew))
                images.append(GreyPixels(loaded, copy=True) if keep_images else None)
        if limited:
            warnings.warn(f"{name}: only the first {count} pages were read: the file holds more", RuntimeWarning,
                          stacklevel=2)
        if format is None and overlay is None:
            return pages
        return _formatted([(page, images[i], name, i + 1) for i, page in enumerate(pages)], format, dpi, overlay)

    def _context(self, context: bool, words: Optional[PathLike]) -> Optional[ctypes.c_void_p]:
        """The reading context for `words`, loaded once per word list; None
        reads each box alone."""
        if not context:
            if words is not None:
                raise BadArgumentError("words need the language model: not with context=False")
            return None
        key = None if words is None else os.fsdecode(os.fspath(words))
        with _call_lock:
            self._check_open()
            if key in self._contexts:
                return self._contexts[key]
            model = os.path.join(self._data_dir or "", "nokari-lm.bin")
            handle = ctypes.c_void_p()
            message = ctypes.create_string_buffer(1024)
            if self._lib.context_load(os.fsencode(model), byref(handle), message, len(message)) != _errors.OK:
                warnings.warn(f"{message.value.decode('utf-8', 'replace')}; reading each box alone", RuntimeWarning,
                              stacklevel=3)
                handle = None
            elif key is not None:
                status = self._lib.context_add_words(handle, os.fsencode(key), message, len(message))
                if status != _errors.OK:
                    self._lib.context_free(byref(handle))
                    raise error_for_status(status, message.value.decode("utf-8", "replace"))
            self._contexts[key] = handle
            return handle

    def _read_rows(self, rows: Any, vertical: bool, threshold: Optional[int], shown: str,
                   inversion: bool = True, turn: bool = True, context: Optional[ctypes.c_void_p] = None,
                   deskew: bool = True) -> Page:
        """Reads one page of grey rows; `shown` starts error messages."""
        used = _threshold(threshold, rows.binary)
        options = self._options(vertical, used, inversion, turn, deskew)
        page = ctypes.POINTER(CPage)()
        with _call_lock:
            self._check_open()
            status = self._lib.page_read_in_context(rows.address, rows.width, rows.height, rows.stride,
                                                    byref(options), context, byref(page))
        if status in _errors.PAGE_NO_TEXT:
            return Page(rows.width, rows.height, used, bool(vertical) and vertical != 2, (), "")
        if status != _errors.OK:
            raise error_for_status(status, f"{shown}reading a {rows.width} x {rows.height} page")
        try:
            return _page_of(self._lib, page.contents)
        finally:
            self._lib.page_free(byref(page))

    def read_many(self, paths: Iterable[PathLike], workers: Optional[int] = None, vertical: bool = False, *,
                  threshold: Optional[int] = None, inversion: bool = True, turn: bool = True,
                  context: bool = True, words: Optional[PathLike] = None, deskew: bool = True,
                  direction: Optional[str] = None) -> List[Page]:
        """Reads image files in parallel worker processes with this engine's
        type and dictionaries, each as read() reads it with the same options;
        the pages come back in input order."""
        from ._parallel import read_many

        self._check_open()
        return read_many(paths, workers, engine_type=self._engine_type, vertical=vertical,
                         data_dir=self._data_dir, threshold=threshold, inversion=inversion, turn=turn,
                         context=context, words=words, deskew=deskew, direction=direction)
