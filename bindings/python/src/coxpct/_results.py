"""Reading what the program wrote: the result table (--table), the fits
(--fits) and the result file (--json, JSON Lines). Every reader is tolerant: a field that is
absent or null becomes None, so that a program that writes more (or, for a
while, less) is still read."""
from __future__ import annotations

import csv
import json
import re
from typing import Any, Dict, List, Mapping, Optional, Sequence

from ._numbers import is_number_text, read_number

Record = Dict[str, Any]

TEXT_COLUMNS = ("limits", "outcome", "note", "open_limits", "warnings")


def _typed_column(name: str, texts: List[str]) -> List[Any]:
    """A column of the table is numeric when every value is a number or
    empty, logical when every value is true or false; the rest stays text,
    and so do the columns of the group values."""
    given = [t for t in texts if t != ""]
    if re.fullmatch(r"group[0-9]+", name) or name in TEXT_COLUMNS or not given:
        return texts
    if all(is_number_text(t) for t in given):
        return [read_number(t) for t in texts]
    if all(t in ("true", "false") for t in given):
        return [None if t == "" else t == "true" for t in texts]
    return texts


def unguarded(text: str) -> str:
    """A field of the table as it was before the program guarded it: a text
    that a spreadsheet would run as a formula, or one that begins with a
    quote, is written with one quote more in front."""
    return text[1:] if text.startswith("'") else text


def read_result_table(path: str) -> Dict[str, List[Any]]:
    """The table as columns, in order, each typed."""
    with open(path, encoding="utf-8", newline="") as f:
        rows = [[unguarded(field) for field in row] for row in csv.reader(f)]
    if not rows:
        return {}
    header, body = rows[0], rows[1:]
    columns: Dict[str, List[Any]] = {}
    for k, name in enumerate(header):
        texts = [row[k] if k < len(row) else "" for row in body]
        key, n = name, 1
        while key in columns:  # a covariate named like a column of the table
            n += 1
            key = f"{name}.{n}"
        columns[key] = _typed_column(name, texts)
    return columns


def read_result_file(path: str) -> List[Record]:
    """The records of the lines that end with a line end (a last line
    without one was cut short)."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    return [json.loads(line) for line in lines[:-1] if line.strip()]


def field(record: Any, *keys: str, default: Any = None) -> Any:
    """record[key1][key2]..., or `default` where a level is absent or null."""
    for key in keys:
        if not isinstance(record, Mapping) or record.get(key) is None:
            return default
        record = record[key]
    return record


def number_field(record: Any, *keys: str) -> Optional[float]:
    value = field(record, *keys)
    return float(value) if isinstance(value, (int, float)) and not isinstance(value, bool) else None


def passes_by_row(passes: Sequence[Record], rows: int) -> List[Optional[Record]]:
    """The pass line of each row of the table: pass k is row k."""
    by_row: List[Optional[Record]] = [None] * rows
    for i, record in enumerate(passes):
        k = number_field(record, "pass")
        k = i + 1 if k is None else int(k)
        if 1 <= k <= rows:
            by_row[k - 1] = record
    return by_row


def original_names(names: Sequence[str], aliases: Mapping[str, str]) -> List[str]:
    """The data's names for the temporary file's aliases, also behind a
    prefix such as "at_"."""
    originals = {a: n for n, a in aliases.items() if a != n}
    renamed = []
    for name in names:
        for alias, original in originals.items():
            if name == alias or name.endswith("_" + alias):
                name = name[: len(name) - len(alias)] + original
                break
        renamed.append(name)
    return renamed


def result_columns(table: Mapping[str, List[Any]], aliases: Mapping[str, str]) -> List[str]:
    """The names of the results' columns: the table's, then those added."""
    names = original_names(list(table), aliases)
    return names + [c for c in ("covariate_set", "warning_text") if c not in names]


def results_rows(table: Dict[str, List[Any]], by_row: Sequence[Optional[Record]],
                 aliases: Mapping[str, str]) -> List[Record]:
    """A dict per result: the table's columns (covariates under the data's
    own names), its covariate set and its warnings in words."""
    names = original_names(list(table), aliases)
    rows = []
    for k, record in enumerate(by_row):
        row = {name: table[key][k] for name, key in zip(names, table)}
        covariate_set = number_field(record, "covariate_set")
        row["covariate_set"] = None if covariate_set is None else int(covariate_set)
        texts = [field(w, "text", default="") for w in field(record, "warnings", default=[])]
        row["warning_text"] = "; ".join(t for t in texts if t)
        rows.append(row)
    return rows


def group_record(passes: Sequence[Record], g: int) -> Optional[Record]:
    """The first pass line's fit of group g."""
    for record in passes:
        group = field(record, f"group{g}")
        if isinstance(group, Mapping):
            return group
    return None


def group_counts(header: Record, g: int) -> Record:
    groups = field(header, "inputs", "groups", default=[])
    info = groups[g - 1] if len(groups) >= g else {}
    return {"value": field(info, "value"), "rows": field(info, "rows"), "used": field(info, "used"),
            "events": field(info, "events")}


def groups_rows(header: Record, passes: Sequence[Record]) -> List[Record]:
    """One dict per group: its value, rows read, used and events, and its
    fit's log-likelihood."""
    return [{"group": g, **group_counts(header, g),
             "log_likelihood": number_field(group_record(passes, g), "log_likelihood")} for g in (1, 2)]


FITS_COLUMNS = ("group", "value", "covariate", "coef", "se", "z", "p", "exp_coef", "lower95", "upper95",
                "log_likelihood", "rows", "used", "events")


def read_fits_table(path: str, aliases: Mapping[str, str]) -> List[Record]:
    """The fits (--fits): a dict per group and coefficient, every figure in
    full, the covariates under the data's own names; none when the file is
    not there (a program that does not write it)."""
    try:
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
    except FileNotFoundError:
        return []
    if not rows:
        return []
    header, body = rows[0], rows[1:]
    fits = []
    for row in body:
        record = {name: (row[k] if k < len(row) else "") for k, name in enumerate(header)}
        for name in header:
            if name not in ("value", "covariate"):
                record[name] = read_number(record[name]) if is_number_text(record[name]) else None
        if record.get("group") is not None:
            record["group"] = int(record["group"])
        record["covariate"] = original_names([record.get("covariate", "")], aliases)[0]
        fits.append(record)
    return fits


def numbers(values: Sequence[Any]) -> List[Optional[float]]:
    """A JSON array of numbers as floats, null as None."""
    return [None if v is None else float(v) for v in values]


def curve(record: Optional[Record], g: int) -> Optional[Dict[str, Sequence[Any]]]:
    """A group's curve at one result: its event times, the curve there and
    the curve's variance, as the result file's arrays; None where the pass
    did not reach the group."""
    group = field(record, f"group{g}")
    times = field(group, "event_times")
    if times is None:
        return None
    def same_length(key: str) -> Sequence[Any]:
        values = field(group, key, default=[])
        return values if len(values) == len(times) else [None] * len(times)
    return {"time": times, "survival": same_length("survival"), "variance": same_length("variance")}
