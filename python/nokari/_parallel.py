"""Reading many pages over worker processes, one engine in each."""

from __future__ import annotations

import itertools
import multiprocessing
import operator
import os
from concurrent.futures import ProcessPoolExecutor
from typing import Any, Dict, Iterable, List, Optional

from ._engine import Engine, PathLike, live_engine
from ._errors import BadArgumentError
from ._native import native
from ._results import Page

# The worker's engine, made by its first page and kept for the next ones.
_worker_engine: Optional[Engine] = None


def _read_in_worker(path: str, engine_type: int, data_dir: Optional[str], vertical: bool,
                    options: Dict[str, Any]) -> Page:
    global _worker_engine
    if _worker_engine is None:
        # A forked worker inherits the parent's loaded engine (a copy of its
        # memory): free that copy, then load the worker's own.
        inherited = live_engine()
        if inherited is not None:
            inherited.close()
        _worker_engine = Engine(engine_type, data_dir)
    return _worker_engine.read(path, vertical, **options)


def _context():
    # fork needs no importable __main__ (scripts without a main guard work);
    # where it does not exist, the platform's default.
    if "fork" in multiprocessing.get_all_start_methods():
        return multiprocessing.get_context("fork")
    return multiprocessing.get_context()


def read_many(paths: Iterable[PathLike], workers: Optional[int] = None, *, engine_type: int = 3,
              vertical: bool = False, data_dir: Optional[PathLike] = None,
              threshold: Optional[int] = None, inversion: bool = True, turn: bool = True,
              context: bool = True, words: Optional[PathLike] = None, deskew: bool = True,
              direction: Optional[str] = None) -> List[Page]:
    """Reads image files in parallel, one engine per worker process; answers
    the pages in input order, each read as Engine.read() reads it with the
    same options. `workers` defaults to the number of processors (never
    more than there are paths). The first failure (an image that cannot be
    read, missing dictionaries, a word list that cannot be opened) is raised
    here."""
    names = [os.fsdecode(os.fspath(p)) for p in paths]
    if not names:
        return []
    count = (os.cpu_count() or 1) if workers is None else operator.index(workers)
    if count < 1:
        raise BadArgumentError(f"workers must be at least 1, not {count}")
    count = min(count, len(names))
    folder = None if data_dir is None else os.fsdecode(os.fspath(data_dir))
    if words is not None and not context:
        raise BadArgumentError("words need the language model: not with context=False")
    options: Dict[str, Any] = {
        "threshold": threshold, "inversion": inversion, "turn": turn, "context": context, "deskew": deskew,
        "direction": direction, "words": None if words is None else os.fsdecode(os.fspath(words)),
    }
    native()  # a missing library is reported here, not from every worker
    with ProcessPoolExecutor(max_workers=count, mp_context=_context()) as pool:
        return list(pool.map(_read_in_worker, names, itertools.repeat(engine_type), itertools.repeat(folder),
                             itertools.repeat(vertical), itertools.repeat(options)))
