"""Reading what the program wrote: the result table (--table), the result
file (--json, JSON Lines) and, for the hazard ratios the files do not hold,
the report's coefficient tables. Every reader is tolerant: a field that is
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


def report_hazard_ratios(report: str, g: int, n: int) -> List[List[Optional[float]]]:
    """exp(coef) and its 95% limits as group g's coefficient table in the
    report prints them: the last three fields of each of its n rows (the
    name before them may hold blanks)."""
    none: List[List[Optional[float]]] = [[None, None, None] for _ in range(n)]
    lines = report.split("\n")
    starts = [i for i, line in enumerate(lines) if re.match(rf"group {g} \(.*\): Cox model", line)]
    if len(starts) != 1 or n == 0 or starts[0] + 1 + n >= len(lines):
        return none
    fields = [line.split() for line in lines[starts[0] + 2: starts[0] + 2 + n]]
    if any(len(f) < 8 or not all(is_number_text(t) for t in f[-3:]) for f in fields):
        return none
    return [[read_number(t) for t in f[-3:]] for f in fields]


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


def fits_rows(header: Record, passes: Sequence[Record], report: str,
              aliases: Mapping[str, str]) -> List[Record]:
    """One dict per group and coefficient, with the hazard ratio and its
    interval, the log-likelihood, the rows used and the events."""
    covariates = [str(c) for c in field(header, "inputs", "covariates", default=[])]
    rows = []
    for g in (1, 2):
        fit = group_record(passes, g)
        coefficients = field(fit, "coefficients", default=[])
        ratios = report_hazard_ratios(report, g, len(coefficients))
        counts = group_counts(header, g)
        for k, c in enumerate(coefficients):
            name = field(c, "name")
            if name is not None:
                name = original_names([str(name)], aliases)[0]
            elif len(coefficients) == len(covariates):
                name = covariates[k]
            rows.append({"group": g, "value": counts["value"], "covariate": name,
                         "coef": number_field(c, "coefficient"), "se": number_field(c, "standard_error"),
                         "z": number_field(c, "z"), "p": number_field(c, "p_value"),
                         "exp_coef": ratios[k][0], "lower95": ratios[k][1], "upper95": ratios[k][2],
                         "log_likelihood": number_field(fit, "log_likelihood"),
                         "rows": counts["rows"], "used": counts["used"], "events": counts["events"]})
    return rows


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
