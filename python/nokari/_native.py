"""Finding and binding the native libraries: the page reader (libnokari_page.so)
and, through it, the engine (libnokari.so) and its platform library
(libventola.so).

The page reader is looked for, in order:

1. where NOKARI_LIBRARY points (the library file or the folder holding it);
   when it is set nothing else is tried, so a wrong setting is reported
   instead of quietly using another copy;
2. in the package's own ``_lib`` folder (an installed package);
3. in the build tree: NOKARI_BUILD_DIR, else ``build`` of the repository this
   package sits in.

The engine and the platform library are loaded first from the page reader's
folder (an installed copy) or from their places in the build tree, so the
page reader binds to the same engine this package loads and frees.
"""

from __future__ import annotations

import ctypes
import operator
import os
import threading
from ctypes import POINTER, Structure, c_char_p, c_int32, c_size_t, c_uint16, c_int16, c_uint32, c_uint8, c_void_p, c_wchar_p
from pathlib import Path
from typing import List, Optional, Tuple

from ._errors import BadArgumentError, LibraryNotFoundError

PAGE_LIBRARY = "libnokari_page.so"
ENGINE_LIBRARY = "libnokari.so"
PLATFORM_LIBRARY = "libventola.so"

PACKAGE_DIR = Path(__file__).resolve().parent
BUNDLED_LIBRARY_DIR = PACKAGE_DIR / "_lib"
BUNDLED_DATA_DIR = PACKAGE_DIR / "data"


# --- the C structures (nokari.h, nokari_page.h) ------------------------------

class LibraryDescriptor(Structure):
    _fields_ = [("reserved", c_int32), ("engineType", c_int32)]


class PageBox(Structure):
    _fields_ = [("left", c_int32), ("top", c_int32), ("right", c_int32), ("bottom", c_int32)]


class ReadOptions(Structure):
    _fields_ = [("engineType", c_int32), ("vertical", c_int32), ("threshold", c_int32), ("keepInverted", c_int32),
                ("keepTurned", c_int32), ("keepSkewed", c_int32)]


class PageChar(Structure):
    _fields_ = [
        ("box", PageBox),
        ("code", c_uint32),
        ("choice", c_int32),
        ("candidateCount", c_int32),
        ("codes", c_uint16 * 9),
        ("scores", c_int16 * 9),
        ("fourthGapFlag", c_int32),
        ("secondGapFlag", c_int32),
    ]


class PageLine(Structure):
    _fields_ = [("box", PageBox), ("charCount", c_int32), ("chars", POINTER(PageChar)), ("rubyOf", c_int32),
                ("block", c_int32), ("vertical", c_int32)]


class Page(Structure):
    _fields_ = [
        ("width", c_int32),
        ("height", c_int32),
        ("threshold", c_int32),
        ("vertical", c_int32),
        ("lineCount", c_int32),
        ("lines", POINTER(PageLine)),
        ("turned", c_int32),
    ]


class GreyImage(Structure):
    """One page of an image file; pageCount: the pages the file holds (at
    most 10000); pagesLimited: 1 when it holds more."""

    _fields_ = [("width", c_int32), ("height", c_int32), ("pixels", POINTER(c_uint8)), ("pageCount", c_int32),
                ("pagesLimited", c_int32)]


INT32_MIN = -(2 ** 31)
INT32_MAX = 2 ** 31 - 1


def int32(value, what: str) -> int:
    """`value` as an int that a c_int32 holds unchanged: ctypes would
    silently keep only the low 32 bits of a larger one."""
    number = operator.index(value)
    if not INT32_MIN <= number <= INT32_MAX:
        raise BadArgumentError(f"{what} must lie in {INT32_MIN}..{INT32_MAX}, not {number}")
    return number


class PageSource(Structure):
    """Where a page of a document came from (NokariPageSource)."""

    _fields_ = [("file", c_char_p), ("page", c_int32), ("dpi", c_int32)]


# int32_t (*)(void* context, const char* data, size_t size): 0 when taken.
WRITE_FUNCTION = ctypes.CFUNCTYPE(c_int32, c_void_p, POINTER(ctypes.c_char), c_size_t)


# --- finding the libraries ---------------------------------------------------

def _repository_root() -> Optional[Path]:
    """The source tree this package sits in (python/nokari), if it is one."""
    root = PACKAGE_DIR.parent.parent
    if (root / "include" / "nokari_page.h").is_file() and (root / "CMakeLists.txt").is_file():
        return root
    return None


def _build_tree_dirs(build: Path) -> Tuple[Path, Path, Path]:
    """Page reader, engine and platform library folders of a CMake build tree."""
    return build / "tools" / "pagereader", build / "src", build / "src" / "platform"


def candidate_locations() -> List[Tuple[str, Path]]:
    """(how it was chosen, page reader path) in the order they are tried."""
    explicit = os.environ.get("NOKARI_LIBRARY")
    if explicit:
        path = Path(explicit)
        if path.is_dir():
            path = path / PAGE_LIBRARY
        return [("NOKARI_LIBRARY", path)]
    places = [("next to the package", BUNDLED_LIBRARY_DIR / PAGE_LIBRARY)]
    build_env = os.environ.get("NOKARI_BUILD_DIR")
    if build_env:
        places.append(("NOKARI_BUILD_DIR", _build_tree_dirs(Path(build_env))[0] / PAGE_LIBRARY))
    else:
        root = _repository_root()
        if root is not None:
            places.append(("build tree", _build_tree_dirs(root / "build")[0] / PAGE_LIBRARY))
    return places


def _companions(page_path: Path) -> List[Path]:
    """The platform and engine libraries that belong with this page reader:
    beside it (installed) or at their places in the same build tree."""
    folder = page_path.parent
    beside = [folder / PLATFORM_LIBRARY, folder / ENGINE_LIBRARY]
    if all(p.is_file() for p in beside):
        return beside
    build = folder.parent.parent
    _, engine_dir, platform_dir = _build_tree_dirs(build)
    in_tree = [platform_dir / PLATFORM_LIBRARY, engine_dir / ENGINE_LIBRARY]
    if folder == _build_tree_dirs(build)[0] and all(p.is_file() for p in in_tree):
        return in_tree
    # Left to the dynamic linker (the page reader's run path, the system).
    return []


class Native:
    """The bound functions of the loaded libraries."""

    def __init__(self, page_path: Path):
        self.page_path = page_path
        self.companions = _companions(page_path)
        # Keeping the handles keeps the libraries loaded for the process.
        self._handles = [ctypes.CDLL(str(p)) for p in self.companions]
        page = ctypes.CDLL(str(page_path))
        self._handles.append(page)
        # Looked up through the page reader's handle, which searches its
        # dependencies too: these are exactly the engine the reader calls.
        self.load = page.LoadJapaneseLibrary
        self.load.argtypes = [POINTER(LibraryDescriptor)]
        self.load.restype = c_int32
        self.free = page.FreeJapaneseLibrary
        self.free.argtypes = [POINTER(LibraryDescriptor)]
        self.free.restype = None
        self.data_path = page.MakeSystemPathDataW
        self.data_path.argtypes = [c_wchar_p]
        self.data_path.restype = c_wchar_p

        self.page_read = page.nokari_page_read
        self.page_read.argtypes = [c_void_p, c_int32, c_int32, c_int32, POINTER(ReadOptions), POINTER(POINTER(Page))]
        self.page_read.restype = c_int32
        self.page_read_in_context = page.nokari_page_read_in_context
        self.page_read_in_context.argtypes = [c_void_p, c_int32, c_int32, c_int32, POINTER(ReadOptions), c_void_p,
                                              POINTER(POINTER(Page))]
        self.page_read_in_context.restype = c_int32
        self.context_load = page.nokari_context_load
        self.context_load.argtypes = [c_char_p, POINTER(c_void_p), c_char_p, c_size_t]
        self.context_load.restype = c_int32
        self.context_add_words = page.nokari_context_add_words
        self.context_add_words.argtypes = [c_void_p, c_char_p, c_char_p, c_size_t]
        self.context_add_words.restype = c_int32
        self.context_free = page.nokari_context_free
        self.context_free.argtypes = [POINTER(c_void_p)]
        self.context_free.restype = None
        self.page_read_char = page.nokari_page_read_char
        self.page_read_char.argtypes = [c_void_p, c_int32, c_int32, c_int32, POINTER(PageBox),
                                        POINTER(ReadOptions), POINTER(PageChar)]
        self.page_read_char.restype = c_int32
        self.page_free = page.nokari_page_free
        self.page_free.argtypes = [POINTER(POINTER(Page))]
        self.page_free.restype = None
        self.page_text = page.nokari_page_text
        self.page_text.argtypes = [POINTER(Page), c_char_p, c_size_t]
        self.page_text.restype = c_size_t
        self.image_load_page = page.nokari_image_load_page
        self.image_load_page.argtypes = [c_char_p, c_int32, POINTER(POINTER(GreyImage)), c_char_p, c_size_t]
        self.image_load_page.restype = c_int32
        self.image_free = page.nokari_image_free
        self.image_free.argtypes = [POINTER(POINTER(GreyImage))]
        self.image_free.restype = None
        self.image_load_page_dpi = page.nokari_image_load_page_dpi
        self.image_load_page_dpi.argtypes = [c_char_p, c_int32, c_int32, POINTER(POINTER(GreyImage)), c_char_p,
                                             c_size_t]
        self.image_load_page_dpi.restype = c_int32
        self.document_begin = page.nokari_document_begin
        self.document_begin.argtypes = [c_int32, WRITE_FUNCTION, c_void_p, POINTER(c_void_p)]
        self.document_begin.restype = c_int32
        self.document_add_page = page.nokari_document_add_page
        self.document_add_page.argtypes = [c_void_p, POINTER(Page), POINTER(GreyImage), POINTER(PageSource)]
        self.document_add_page.restype = c_int32
        self.document_end = page.nokari_document_end
        self.document_end.argtypes = [POINTER(c_void_p)]
        self.document_end.restype = c_int32
        self.page_write_overlay = page.nokari_page_write_overlay
        self.page_write_overlay.argtypes = [POINTER(Page), POINTER(GreyImage), c_char_p, c_char_p, c_size_t]
        self.page_write_overlay.restype = c_int32
        self.status_name = page.nokari_page_status_name
        self.status_name.argtypes = [c_int32]
        self.status_name.restype = c_char_p


_native: Optional[Native] = None
_native_lock = threading.Lock()


def native() -> Native:
    """The loaded libraries, found and loaded on first use."""
    global _native
    with _native_lock:
        if _native is None:
            _native = _find_and_load()
        return _native


def _find_and_load() -> Native:
    tried = []
    for how, path in candidate_locations():
        if not path.is_file():
            tried.append(f"{path} ({how}): not found")
            continue
        try:
            return Native(path)
        except (OSError, AttributeError) as error:
            tried.append(f"{path} ({how}): cannot be loaded: {error}")
    lines = "\n  ".join(tried)
    raise LibraryNotFoundError(
        f"cannot find the Nokari page reader library {PAGE_LIBRARY}; looked in:\n  {lines}\n"
        "Build it (cmake --build <build> --target nokari_page), then set NOKARI_LIBRARY to the library "
        "file (or its folder) or NOKARI_BUILD_DIR to the build folder, or install the package from a "
        "build tree (pip install --no-build-isolation ./python).")
