"""The temporary data file: the needed columns of a DataFrame or a mapping
as CSV, every number written so that the program reads back the very
double Python holds (repr, the shortest decimal that does)."""
from __future__ import annotations

import multiprocessing
import numbers
import os
import re
import shutil
import sys
from typing import Any, Callable, Dict, List, Mapping, Sequence

from ._numbers import number_text
from ._options import is_boolean, is_missing


def quoted(text: str) -> str:
    """A text field in double quotes (inner quotes doubled), so that
    separators, quotes, line breaks and outer blanks stay in the value."""
    return '"' + text.replace('"', '""') + '"'


def cell_text(value: Any) -> str:
    """One value of a column of mixed or unknown type; missing is empty."""
    kind = type(value)
    if kind is str:
        return quoted(value)
    if kind is float:
        return "" if value != value else repr(value)
    if kind is int:
        return str(value)
    if is_missing(value):
        return ""
    if is_boolean(value):
        return "1" if value else "0"
    if isinstance(value, numbers.Real):
        return number_text(value)
    return quoted(str(value))


def column_text(column: Any) -> List[str]:
    """A column's fields. numpy columns of numbers go by their type (a
    float NaN is "nan", which the program reads as missing); factors
    (pandas categoricals) by their labels; anything else value by value."""
    dtype = getattr(column, "dtype", None)
    kind = getattr(dtype, "kind", None) if type(dtype).__module__.startswith("numpy") else None
    if kind in ("f", "i", "u", "b") and hasattr(column, "tolist"):
        if kind == "f" and _whole_numbers(column):
            return list(map(int.__repr__, column.astype("int64").tolist()))
        values = column.tolist()
        if kind == "f":
            return list(map(float.__repr__, values))
        if kind == "b":
            return ["1" if v else "0" for v in values]
        return list(map(int.__repr__, values))
    if hasattr(column, "astype") and hasattr(column, "cat"):
        column = column.astype(object)
    values = column.tolist() if hasattr(column, "tolist") else list(column)
    return list(map(cell_text, values))


def _whole_numbers(column: Any) -> bool:
    """Floats that are all whole numbers below 2^53 (and none of them -0.0
    or NaN): written as integers, in less time and fewer digits."""
    import numpy
    values = numpy.asarray(column)
    with numpy.errstate(invalid="ignore"):
        return bool(numpy.all((numpy.abs(values) < 2.0 ** 53) & (values == numpy.trunc(values))
                              & ~((values == 0) & numpy.signbit(values))))


def column_aliases(columns: Sequence[str]) -> Dict[str, str]:
    """The names of the temporary file's columns: each column's own name,
    unless the program's command line cannot carry it (a comma or "="
    splits its lists, outer blanks are lost), then a readable stand-in not
    otherwise used."""
    aliases = {c: c for c in columns}
    for c in columns:
        if c and not re.search(r"[,=]|^\s|\s$", c):
            continue
        base = re.sub(r"[,=]", ".", c.strip()) or "column"
        candidate, k = base, 0
        while candidate in (v for n, v in aliases.items() if n != c):
            k += 1
            candidate = f"{base}.{k}"
        aliases[c] = candidate
    return aliases


def data_columns(data: Any) -> List[str]:
    """The column names of a DataFrame or a mapping."""
    return [str(c) for c in (data.columns if hasattr(data, "columns") else data.keys())]


def row_count(data: Any, columns: Sequence[str]) -> int:
    if hasattr(data, "columns"):
        return len(data)
    lengths = {len(data[c]) for c in columns}
    if len(lengths) > 1:
        raise ValueError("the columns of the data have different lengths: " + ", ".join(
            f"{c}: {len(data[c])}" for c in columns))
    return lengths.pop() if lengths else 0


# Rows in blocks of at least this many values are written side by side by
# forked processes, COXPCT_CORES of them (default: half the processors this
# process may use, from 1 to 8): formatting the numbers is the one cost of
# the call that grows with the data, and it needs no other process's
# results.
VALUES_PER_BLOCK = 250_000


def _cores() -> int:
    given = os.environ.get("COXPCT_CORES", "")
    if given.isdigit() and int(given) > 0:
        return int(given)
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    return max(1, min(8, usable // 2))


def _rows(column: Any, start: int, stop: int) -> Any:
    if hasattr(column, "iloc"):
        return column.iloc[start:stop]
    return column[start:stop]


def _write_rows(data: Any, columns: Sequence[str], start: int, stop: int, path: str) -> None:
    texts = [column_text(_rows(data[c], start, stop)) for c in columns]
    with open(path, "a", encoding="utf-8", newline="") as out:
        for line in map(",".join, zip(*texts)):
            out.write(line + "\n")


def _blocks(rows: int, columns: int) -> List[range]:
    count = max(1, min(_cores(), rows * columns // VALUES_PER_BLOCK))
    # Forking is safe on Linux; elsewhere (macOS's system libraries, Windows)
    # the rows are written by this process alone.
    if not sys.platform.startswith("linux"):
        count = 1
    edges = [rows * b // count for b in range(count + 1)]
    return [range(edges[b], edges[b + 1]) for b in range(count)]


def write_data_file(data: Any, columns: Sequence[str], aliases: Mapping[str, str], path: str) -> None:
    """Writes `columns` of `data` to `path` under their aliases, in UTF-8."""
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(",".join(quoted(aliases[c]) for c in columns) + "\n")
    blocks = _blocks(row_count(data, columns), len(columns))
    if len(blocks) == 1:
        _write_rows(data, columns, blocks[0].start, blocks[0].stop, path)
        return
    parts = [f"{path}.rows-{b}" for b in range(len(blocks))]
    _run_forked([lambda b=b, block=block: _write_rows(data, columns, block.start, block.stop, parts[b])
                 for b, block in enumerate(blocks)])
    with open(path, "ab") as out:
        for part in parts:
            with open(part, "rb") as piece:
                shutil.copyfileobj(piece, out, 1 << 20)
            os.remove(part)


def _run_forked(tasks: Sequence[Callable[[], None]]) -> None:
    """Runs each task in a forked process; a task that fails fails the
    whole. The processes are ended whatever happens here."""
    context = multiprocessing.get_context("fork")
    processes = [context.Process(target=task) for task in tasks]
    try:
        for process in processes:
            process.start()
        for process in processes:
            process.join()
        failed = [p.exitcode for p in processes if p.exitcode != 0]
        if failed:
            raise OSError(f"the data could not be written (exit status {failed[0]} of a writing process)")
    finally:
        for process in processes:
            if process.is_alive():
                process.terminate()
                process.join()
