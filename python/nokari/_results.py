"""What recognition and page reading answer: plain, picklable values."""

from __future__ import annotations

from dataclasses import dataclass
from typing import NamedTuple, Optional, Tuple

# How a character's code was chosen (NOKARI_CHOICE_* of nokari_page.h).
CHOICES = {0: "engine", 1: "size", 2: "bar_length", 3: "neighbours", 4: "spacing", 5: "context"}


class Box(NamedTuple):
    """A half-open pixel box: columns left..right-1, rows top..bottom-1."""

    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self) -> int:
        return self.right - self.left

    @property
    def height(self) -> int:
        return self.bottom - self.top


class Candidate(NamedTuple):
    """One candidate character and its score (0..254, smaller is better)."""

    char: str
    score: int

    @property
    def code(self) -> int:
        return ord(self.char)


@dataclass(frozen=True)
class Char:
    """A recognised character.

    ``char`` is the chosen character: the engine's best candidate, or, in a
    page, a look-alike picked by size, bar length or neighbours (``choice``
    says which). ``candidates`` are the engine's, best first; the two flags
    are the engine's gap flags (the fourth and the second score exceed the
    best by more than 40 % and 8 %: the best stands out).
    """

    char: str
    box: Box
    candidates: Tuple[Candidate, ...]
    fourth_gap_flag: bool
    second_gap_flag: bool
    choice: str = "engine"

    @property
    def code(self) -> int:
        return ord(self.char)

    @property
    def score(self) -> int:
        """The best candidate's score (254 when there is no candidate)."""
        return self.candidates[0].score if self.candidates else 254


@dataclass(frozen=True)
class Line:
    """A text line (a column for vertical text) and its characters in reading order.

    ``ruby_of`` is None, or for a ruby line (the small kana printed beside
    kanji to give their reading) the index of the line it glosses; the
    page's text leaves ruby lines out."""

    box: Box
    chars: Tuple[Char, ...]
    ruby_of: Optional[int] = None
    block: int = 0  # the block (a column of a page set in several), from 0 in reading order
    vertical: bool = False  # a column of vertical text (a page read with direction "auto" may mix both)

    @property
    def text(self) -> str:
        return "".join(c.char for c in self.chars)


@dataclass(frozen=True)
class Page:
    """A read page: its lines in reading order and its text, each line ended by a newline."""

    width: int
    height: int
    threshold: int
    vertical: bool
    lines: Tuple[Line, ...]
    text: str

    # The page as a document of one page (docs/cli.md, OUTPUT FORMATS);
    # `file` and `page_number` name where it came from.
    def to_hocr(self, file: str = "", page_number: int = 1) -> str:
        """This page as hOCR (XHTML)."""
        from ._documents import document_of
        return document_of([(self, None, file, page_number)], "hocr")

    def to_alto(self, file: str = "", page_number: int = 1) -> str:
        """This page as ALTO XML (version 4)."""
        from ._documents import document_of
        return document_of([(self, None, file, page_number)], "alto")

    def to_tsv(self, file: str = "", page_number: int = 1) -> str:
        """This page as TSV rows in the columns of the common OCR TSV."""
        from ._documents import document_of
        return document_of([(self, None, file, page_number)], "tsv")
