"""The program's named-column options and how each value is written.

PROGRAM_OPTIONS holds one line per option: the argument of compare(), the
program's option and the form its value takes on the command line (one of
the writers in FORMS). An option the program gains is one more line here;
until then it passes through ``**options``.
"""
from __future__ import annotations

import math
import numbers
import os
from typing import Any, Callable, Dict, Iterable, List, Mapping, Sequence, Tuple

from ._numbers import number_text

PROGRAM_OPTIONS: Dict[str, Tuple[str, str]] = {
    #              option            form
    "time":        ("--time",        "column"),
    "event":       ("--event",       "column"),
    "group":       ("--group",       "column"),
    "covariates":  ("--covariates",  "columns"),
    "weights":     ("--weights",     "column"),
    "strata":      ("--strata",      "columns"),
    "factors":     ("--factors",     "columns"),
    "reference":   ("--reference",   "settings"),
    "at":          ("--at",          "settings"),
    "p":           ("--p",           "numbers"),
    "groups":      ("--groups",      "values"),
    "event_codes": ("--event-codes", "codes"),
    "limits":      ("--limits",      "value"),
    "inversion":   ("--inversion",   "value"),
    "group_interval":   ("--group-interval",   "value"),
    "difference_scale": ("--difference-scale", "value"),
    "ties":        ("--ties",        "value"),
    "sep":         ("--sep",         "value"),
    "time_unit":   ("--time-unit",   "value"),
    "group_names": ("--group-names", "values"),
    "curves":      ("--curves",      "value"),
    "plot":        ("--plot",        "path"),
    "report":      ("--report",      "path"),
    "table":       ("--table",       "path"),
    "json":        ("--json",        "path"),
    "fits":        ("--fits",        "path"),
}

Alias = Callable[[str], str]


class UsageError(ValueError):
    """A value that cannot be written as the program's option."""


def value_text(value: Any) -> str:
    """A value as the program reads it: numbers in full, the rest as text."""
    if is_boolean(value):
        return "1" if value else "0"
    if isinstance(value, numbers.Number):
        return number_text(value)
    return str(value)


def is_boolean(value: Any) -> bool:
    """Python's and numpy's booleans, which are written as 1 and 0."""
    return isinstance(value, bool) or type(value).__name__ == "bool_"


def is_real(value: Any) -> bool:
    return isinstance(value, numbers.Real) and not is_boolean(value)


def _values(value: Any) -> List[Any]:
    if isinstance(value, (str, bytes)) or not isinstance(value, Iterable):
        return [value]
    return list(value)


def _one(option: str, text: str) -> List[str]:
    # --option=value: a value starting with "-" is never taken for an option.
    return [option + "=" + text]


def _single(option: str, value: Any) -> str:
    values = _values(value)
    if len(values) != 1 or is_missing(values[0]):
        raise UsageError(f"{option} takes one value")
    return value_text(values[0])


def is_missing(value: Any) -> bool:
    """None, NaN and pandas' missing markers."""
    if value is None:
        return True
    if isinstance(value, float):
        return math.isnan(value)
    return type(value).__name__ in ("NAType", "NaTType")


def covariate_settings(at: Any) -> List[Dict[str, str]]:
    """The covariate sets of `at`: a mapping (one set), a sequence of
    mappings, or a DataFrame with a row per set. A missing value leaves its
    covariate out of the set, so that the program takes its mean."""
    if hasattr(at, "to_dict") and hasattr(at, "columns"):
        at = at.to_dict("records")
    elif isinstance(at, Mapping):
        at = [at]
    sets = []
    for setting in at:
        if not isinstance(setting, Mapping):
            raise UsageError("--at takes mappings of covariate names to values, as in {'age': 60}")
        sets.append({str(k): value_text(v) for k, v in setting.items() if not is_missing(v)})
    return sets


def categorical_settings(settings: Dict[str, Any], data: Any) -> Dict[str, Any]:
    """A covariate that is a pandas categorical is categorical whatever its
    categories (1, 2, 3 too), its reference the first of its categories
    that occurs, as a model of the categorical takes it; the caller's
    factors and references are kept, and come first."""
    covariates = settings.get("covariates") or []
    columns = getattr(data, "columns", None)
    if columns is None:
        return settings
    categorical = [c for c in covariates if c in columns and str(data[c].dtype) == "category"]
    if not categorical:
        return settings
    given = settings.get("factors") or []
    factors = [given] if isinstance(given, str) else list(given)
    reference = dict(settings.get("reference") or {})
    for name in categorical:
        if name not in factors:
            factors.append(name)
        occurring = [c for c in data[name].cat.categories if (data[name] == c).any()]
        if name not in reference and occurring:
            reference[name] = occurring[0]
    return {**settings, "factors": factors, "reference": reference}


def _column(option: str, value: Any, alias: Alias) -> List[str]:
    return _one(option, alias(_single(option, value)))


def _columns(option: str, value: Any, alias: Alias) -> List[str]:
    return _one(option, ",".join(alias(str(v)) for v in _values(value)))


def _settings(option: str, value: Any, alias: Alias) -> List[str]:
    return [option + "=" + ",".join(f"{alias(k)}={v}" for k, v in s.items())
            for s in covariate_settings(value)]


def _numbers(option: str, value: Any, alias: Alias) -> List[str]:
    values = _values(value)
    if not all(is_real(v) for v in values):
        raise UsageError(f"{option} takes numbers")
    return _one(option, ",".join(number_text(v) for v in values))


def _text_values(option: str, value: Any, alias: Alias) -> List[str]:
    return _one(option, ",".join(value_text(v) for v in _values(value)))


def _codes(option: str, value: Any, alias: Alias) -> List[str]:
    # A side given as a sequence joins its codes with ":" (0:1,2).
    sides = [":".join(value_text(c) for c in _values(side)) for side in _values(value)]
    return _one(option, ",".join(sides))


def _value(option: str, value: Any, alias: Alias) -> List[str]:
    return _one(option, _single(option, value))


def _path(option: str, value: Any, alias: Alias) -> List[str]:
    return _one(option, os.path.expanduser(os.fspath(value)))


def _flag(option: str, value: Any, alias: Alias) -> List[str]:
    return [option] if value is True else []


FORMS: Dict[str, Callable[[str, Any, Alias], List[str]]] = {
    "column": _column,
    "columns": _columns,
    "settings": _settings,
    "numbers": _numbers,
    "values": _text_values,
    "codes": _codes,
    "value": _value,
    "path": _path,
    "flag": _flag,
}


def pass_through_option(name: str) -> str:
    """The option of an argument passed through **options: its name with
    each underscore a hyphen (time_unit="months" gives --time-unit=months)."""
    return "--" + name.replace("_", "-")


def pass_through_form(value: Any, columns: Sequence[str]) -> str:
    """True alone is a flag, numbers are written in full, values that name
    columns of the data are written with them, anything else as values."""
    if is_boolean(value):
        return "flag"
    values = _values(value)
    if values and all(is_real(v) for v in values):
        return "numbers"
    if values and all(isinstance(v, str) and v in columns for v in values):
        return "columns"
    return "values"


def option_and_form(name: str, value: Any, columns: Sequence[str]) -> Tuple[str, str]:
    """The program's option for an argument and the form of its value."""
    if name in PROGRAM_OPTIONS:
        return PROGRAM_OPTIONS[name]
    return pass_through_option(name), pass_through_form(value, columns)


def _given(settings: Mapping[str, Any]) -> Iterable[Tuple[str, Any]]:
    # None and False leave an option out.
    return ((n, v) for n, v in settings.items() if v is not None and v is not False)


def program_arguments(settings: Mapping[str, Any], columns: Sequence[str], alias: Alias) -> List[str]:
    """Every argument of the run, as the program takes them, in order."""
    arguments: List[str] = []
    for name, value in _given(settings):
        option, form = option_and_form(name, value, columns)
        arguments += FORMS[form](option, value, alias)
    return arguments


def needed_columns(settings: Mapping[str, Any], columns: Sequence[str]) -> List[str]:
    """The columns the run reads, in the order they are named."""
    needed: List[str] = []
    for name, value in _given(settings):
        if option_and_form(name, value, columns)[1] in ("column", "columns"):
            needed += [str(v) for v in _values(value) if str(v) not in needed]
    return needed
