"""coxpct from Python: percentile survival times of two groups under Cox
models, and confidence intervals for their difference.

Every figure is computed by the coxpct program (version 0.1.0 or later,
found on the PATH, in $COXPCT or through ``program=``): compare() writes
the needed columns to a temporary CSV file, runs the program's
named-column mode on it, and reads the result table and the result file
back with every digit they hold.

    >>> import coxpct, pandas
    >>> veteran = pandas.read_csv("examples/veteran/veteran.csv")
    >>> r = coxpct.compare(veteran, "time", "status", "trt",
    ...                    covariates=["karno", "age", "diagtime"],
    ...                    at=[{"karno": 60, "age": 62, "diagtime": 5}], p=[0.5, 0.25])
    >>> r.results[["p", "group1_time", "group2_time", "difference", "lower95", "upper95"]]
"""
from __future__ import annotations

import os
import shutil
import tempfile
import warnings
from dataclasses import dataclass, field
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple, Union

from . import _data, _options, _program, _results
from ._program import (REQUIRED_PROGRAM_VERSION, ColumnError, CoxpctError, CoxpctWarning, PathLike,
                       ProgramNotFound, Signalled, available, end_by, program, program_version,
                       run_program, signals_raise)

__all__ = ["compare", "Result", "CoxpctError", "ProgramNotFound", "ColumnError", "CoxpctWarning",
           "program", "program_version", "available", "REQUIRED_PROGRAM_VERSION", "PROGRAM_OPTIONS"]
__version__ = "0.1.0"

PROGRAM_OPTIONS = _options.PROGRAM_OPTIONS

try:
    import pandas as _pandas
except ImportError:  # pandas is optional: lists of dicts then
    _pandas = None


@dataclass
class Result:
    """What one call of compare() gives.

    Attributes:
        results: a row per covariate set, p and pair of groups: the
            covariates (at_ and the data's name of each), p, the level, each group's value and percentile
            time with its 95% and 90% intervals, the difference with both
            intervals, the limits' kind, the outcome, a note where there is
            no result, the limits that do not exist (open_limits), the
            warnings by kind (warnings, as the table gives them), the
            covariate set's number and the warnings in words
            (warning_text). A pandas DataFrame when pandas is installed, otherwise a
            list of dicts.
        fits: a row per group and coefficient: the group, its value, the
            covariate, coef, se, z, p, exp(coef) and its 95% limits, the
            log-likelihood, rows read, used and events: the program's fits
            table (--fits), every figure in full.
        groups: a row per group: its value, rows read, used and events,
            and the fit's log-likelihood.
        curves: per row of results, {"group1": ..., "group2": ...}, each
            the group's event times, its curve there and the curve's
            variance (a DataFrame, or a dict of lists), or None: every
            event time with curves="full", else at most 2000 of them, the
            event times around the percentile time among them.
        report: the report the program printed.
        command: the program's command line.
        inputs: the result file's inputs (columns, groups, covariates).
        program_version: the version of the program that ran.
    """

    results: Any
    fits: Any
    groups: Any
    curves: List[Dict[str, Any]]
    report: str
    command: List[str]
    inputs: Dict[str, Any] = field(default_factory=dict)
    program_version: str = ""

    def __str__(self) -> str:
        return self.report

    def __repr__(self) -> str:
        n = len(self.results)
        return f"<coxpct.Result: {n} result{'s' if n != 1 else ''} from coxpct {self.program_version}>"


def _frame(rows: List[Dict[str, Any]], columns: Optional[Sequence[str]] = None) -> Any:
    if _pandas is None:
        return rows
    return _pandas.DataFrame(rows, columns=columns)


def _curve_frame(curve: Optional[Dict[str, Sequence[Any]]]) -> Any:
    if curve is None:
        return None
    if _pandas is None:
        return {key: _results.numbers(values) for key, values in curve.items()}
    return _pandas.DataFrame(curve, dtype=float)


FITS_COLUMNS = _results.FITS_COLUMNS


def compare(data: Union[PathLike, Any, Mapping[str, Sequence[Any]]], time: str, event: str, group: str,
            covariates: Union[str, Sequence[str]] = (), at: Any = (), p: Sequence[float] = (0.5,),
            groups: Optional[Sequence[Any]] = None, event_codes: Optional[Sequence[Any]] = None,
            limits: str = "exact", *, inversion: Optional[str] = None, group_interval: Optional[str] = None,
            difference_scale: Optional[str] = None, ties: Optional[str] = None,
            program: Optional[PathLike] = None, **options: Any) -> Result:
    """Compares the percentile survival times of two groups.

    Args:
        data: the path of a data file (CSV, semicolon or tab separated,
            with a header line), a pandas DataFrame, or a mapping of column
            names to sequences. Of a DataFrame or a mapping only the named
            columns are written, to a temporary CSV file that is removed
            whatever happens: numbers in full (repr), booleans as 1 and 0,
            categoricals by their labels, None and NaN as missing (the
            program reads an empty field, NA, NaN and "." as missing, so a
            text spelled so is missing too). Names the program's command
            line cannot carry (a comma, "=", outer blanks) are written under
            a stand-in and given back in the results. Large data are
            written by COXPCT_CORES forked processes (by default half the
            processors, from 1 to 8), a block of rows each.
        time, event, group: the columns of the times, the event indicator
            and the groups.
        covariates: the covariate columns; none gives the unadjusted
            comparison of the product-limit curves.
        at: the covariate sets: a sequence of mappings (``[{"age": 60}]``),
            one mapping, or a DataFrame with a row per set; a covariate a
            set leaves out (or gives as None or NaN) takes its mean.
        p: the percentiles, survival falling to 1 - p.
        groups: the two values of the group column to compare, group 1
            first.
        event_codes: the event column's codes for a censored time and for
            an event (default 0, 1); a side given as a sequence joins its
            codes with ":".
        limits: "exact" or "grid".
        inversion: "interpolated" (the program's default): each test is
            inverted on the straight lines between the curve's event times,
            the curve the percentile time is read from, so that the limits
            are not tied to event times; "steps": on the curve's steps (the
            default with limits="grid"). None leaves the program's default,
            as for the three below.
        group_interval: the scale of each group's interval for its
            percentile time: "loglog" (default), "plain" or "logit".
        difference_scale: the scale of each group's distance in the test
            of the difference: "plain" (default) or "loglog".
        ties: tied event times in the fits and their curves: "breslow"
            (default) or "efron".
        program: the coxpct program (default: $COXPCT, else coxpct on the
            PATH).
        **options: further options of the program, as ``--name=value``
            with each underscore of the name a hyphen: True alone as a
            flag, numbers in full, sequences joined by commas, values that
            name columns of the data written with them (``plot="c.svg"``,
            ``time_unit="months"``; ``table=`` and ``json=`` keep those
            files where given). PROGRAM_OPTIONS lists the options known by
            name.

    Returns:
        A Result.

    Raises:
        CoxpctError: the program failed (its message, ``.status`` and
            ``.command`` unchanged), was ended by a signal, or a value
            cannot be written as an option.
        ColumnError: a named column is not in the DataFrame or mapping.
        ProgramNotFound: no coxpct program was found, or it is too old.
    """
    settings: Dict[str, Any] = {"time": time, "event": event, "group": group,
                                "covariates": _names(covariates), "at": at if at is not None and len(at) else None,
                                "p": p, "groups": groups, "event_codes": event_codes, "limits": limits,
                                "inversion": inversion, "group_interval": group_interval,
                                "difference_scale": difference_scale, "ties": ties, **options}
    settings = _options.categorical_settings(settings, data)
    path = _program.program(program)
    try:
        with signals_raise():
            return _compare(data, settings, path)
    except Signalled as s:
        # The temporary files are gone; end as the signal meant.
        end_by(s.signum)
        raise


def _compare(data: Any, settings: Dict[str, Any], path: str) -> Result:
    work = tempfile.mkdtemp(prefix="coxpct-")
    try:
        data_path, columns, aliases = _prepare_input(data, settings, work)
        outputs = {"table": settings.get("table") or os.path.join(work, "results.csv"),
                   "json": settings.get("json") or os.path.join(work, "results.json"),
                   "fits": settings.get("fits") or os.path.join(work, "fits.csv")}
        settings.update(outputs)
        alias = lambda name: aliases.get(name, name)  # noqa: E731
        try:
            arguments = ["--data=" + data_path] + _options.program_arguments(settings, columns, alias)
        except _options.UsageError as e:
            raise CoxpctError(str(e)) from None
        run = run_program(path, arguments)
        if run.status == 4 and all(os.path.exists(f) for f in outputs.values()):
            warnings.warn(run.messages, CoxpctWarning, stacklevel=3)
        elif run.status != 0:
            raise run.failure()
        return _read_outputs(outputs, run, aliases, path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _names(columns: Union[str, Sequence[str], None]) -> Optional[List[str]]:
    """Column names given as one name or a sequence; None for none."""
    if columns is None:
        return None
    names = [columns] if isinstance(columns, str) else list(columns)
    return names or None


def _prepare_input(data: Any, settings: Mapping[str, Any], work: str) -> Tuple[str, List[str], Dict[str, str]]:
    """The data file the program reads: a path as given, or the needed
    columns of the data written to `work` under names the command line can
    carry; the data's columns; the names' stand-ins."""
    if isinstance(data, (str, os.PathLike)):
        return os.path.expanduser(os.fspath(data)), [], {}
    if not (hasattr(data, "columns") or isinstance(data, Mapping)):
        raise CoxpctError("data is a pandas DataFrame, a mapping of column names to sequences, "
                          "or the path of a data file")
    if settings.get("sep") is not None:
        raise CoxpctError("sep applies to a data file; a DataFrame is written with commas")
    available_columns = _data.data_columns(data)
    columns = _options.needed_columns(settings, available_columns)
    absent = [c for c in columns if c not in available_columns]
    if absent:
        raise ColumnError(", ".join(f'column "{c}"' for c in absent) + " not in the data, whose columns are "
                          + ", ".join(f'"{c}"' for c in available_columns))
    aliases = _data.column_aliases(columns)
    data_path = os.path.join(work, "data.csv")
    _data.write_data_file(data, columns, aliases, data_path)
    return data_path, available_columns, aliases


def _read_outputs(outputs: Mapping[str, str], run: _program.Run, aliases: Mapping[str, str], path: str) -> Result:
    table = _results.read_result_table(outputs["table"])
    records = _results.read_result_file(outputs["json"])
    header, passes = (records[0], records[1:]) if records else ({}, [])
    inputs = dict(_results.field(header, "inputs", default={}))
    if "covariates" in inputs:
        inputs["covariates"] = _results.original_names([str(c) for c in inputs["covariates"]], aliases)
        header = {**header, "inputs": inputs}
    rows = len(next(iter(table.values()))) if table else 0
    by_row = _results.passes_by_row(passes, rows)
    results = _results.results_rows(table, by_row, aliases)
    return Result(
        results=_frame(results, _results.result_columns(table, aliases)),
        fits=_frame(_results.read_fits_table(outputs["fits"], aliases), FITS_COLUMNS),
        groups=_frame(_results.groups_rows(header, passes)),
        curves=[{f"group{g}": _curve_frame(_results.curve(record, g)) for g in (1, 2)} for record in by_row],
        report=run.report,
        command=run.command,
        inputs=inputs,
        program_version=program_version(path),
    )
