"""The figures of compare() are the program's own, digit for digit: from a
DataFrame, from a mapping and from the fixture's path, against the program
run directly on the same file."""
from __future__ import annotations

import csv
import json
import math
import re
from pathlib import Path

import pytest

import coxpct
from conftest import read_csv_fixture, table_columns

CASES = {
    "veteran": dict(
        file="examples/veteran/veteran.csv",
        call=dict(time="time", event="status", group="trt", covariates=["karno", "age", "diagtime"],
                  at=[{"karno": 60, "age": 62, "diagtime": 5}, {"karno": 80, "age": 60, "diagtime": 5}],
                  p=[0.5, 0.25]),
        arguments=["--time=time", "--event=status", "--group=trt", "--covariates=karno,age,diagtime",
                   "--at=karno=60,age=62,diagtime=5", "--at=karno=80,age=60,diagtime=5", "--p=0.5,0.25"]),
    "lung": dict(
        file="tests/reference/data/lung.csv",
        call=dict(time="time", event="status", group="sex", covariates=["age", "ph.ecog"],
                  at=[{"age": 60, "ph.ecog": 1}, {"age": 70, "ph.ecog": 2}], p=[0.25, 0.5, 0.75, 0.95],
                  event_codes=[1, 2]),
        arguments=["--time=time", "--event=status", "--group=sex", "--covariates=age,ph.ecog",
                   "--at=age=60,ph.ecog=1", "--at=age=70,ph.ecog=2", "--p=0.25,0.5,0.75,0.95",
                   "--event-codes=1,2"]),
    "veteran, other methods": dict(
        file="examples/veteran/veteran.csv",
        call=dict(time="time", event="status", group="trt", covariates=["karno", "age"],
                  at=[{"karno": 60, "age": 62}], p=[0.5, 0.75], inversion="steps", group_interval="logit",
                  difference_scale="loglog", ties="efron"),
        arguments=["--time=time", "--event=status", "--group=trt", "--covariates=karno,age",
                   "--at=karno=60,age=62", "--p=0.5,0.75", "--inversion=steps", "--group-interval=logit",
                   "--difference-scale=loglog", "--ties=efron"]),
    "lung unadjusted, grid": dict(
        file="tests/reference/data/lung.csv",
        call=dict(time="time", event="status", group="sex", event_codes=[1, 2], p=[0.5, 0.25], limits="grid"),
        arguments=["--time=time", "--event=status", "--group=sex", "--event-codes=1,2", "--p=0.5,0.25",
                   "--limits=grid"]),
}

TEXT_COLUMNS = {"group1", "group2", "limits", "outcome", "note", "open_limits", "warnings"}


def records(result_rows):
    """Results and fits as lists of dicts, from a DataFrame or as they are."""
    if hasattr(result_rows, "to_dict"):
        return [{k: (None if v != v else v) for k, v in row.items()}
                for row in result_rows.astype(object).to_dict("records")]
    return result_rows


def number(text: str):
    return None if text in ("", "NA") else float(text)


def json_numbers(line: str, key: str):
    return [float(t) for t in re.findall(rf'"{key}":([-0-9.eE+]+)', line)]


def data_forms(path: str):
    yield "path", path
    yield "mapping", read_csv_fixture(path)
    try:
        import pandas
    except ImportError:
        return
    yield "DataFrame", pandas.read_csv(path)


@pytest.mark.parametrize("name", CASES)
def test_the_numbers_are_the_programs(name, program, fixture_path, direct, tmp_path: Path):
    case = CASES[name]
    path = fixture_path(case["file"])
    expected = direct(path, case["arguments"])
    columns = table_columns(expected["table"])
    for form, data in data_forms(path):
        kept_table, kept_json = tmp_path / f"{form}.csv", tmp_path / f"{form}.json"
        r = coxpct.compare(data, **case["call"], table=str(kept_table), json=str(kept_json))

        # The files are the program's, byte for byte, but for the data file's name.
        assert kept_table.read_text(encoding="utf-8") == expected["table"], form
        assert kept_json.read_text(encoding="utf-8").split("\n")[1:] == expected["json"][1:], form
        assert r.report.split("\n")[1:] == expected["report"].split("\n")[1:], form

        # Each number of the results is the double nearest to the table's text.
        rows = records(r.results)
        for column, texts in columns.items():
            got = [row[column] for row in rows]
            if column in TEXT_COLUMNS:
                assert got == texts, (form, column)
            else:
                assert got == [number(t) for t in texts], (form, column)

        # The fits are the first pass line's, group 1 then group 2.
        first = expected["json"][1]
        fits = records(r.fits)
        assert [f["coef"] for f in fits] == json_numbers(first, "coefficient")
        assert [f["se"] for f in fits] == json_numbers(first, "standard_error")
        assert [f["p"] for f in fits] == json_numbers(first, "p_value")
        likelihoods = json_numbers(first, "log_likelihood") or [None, None]
        assert [g["log_likelihood"] for g in records(r.groups)] == likelihoods

        # Every curve is its pass line's.
        for k, curves in enumerate(r.curves):
            line = json.loads(expected["json"][k + 1])
            for g in ("group1", "group2"):
                if line[g] is None or line[g].get("event_times") is None:
                    assert curves[g] is None
                    continue
                curve = curves[g]
                assert list(curve["time"]) == line[g]["event_times"]
                assert [None if v != v else v for v in curve["survival"]] == line[g]["survival"]


def test_the_fits_are_the_programs_fits_table_in_full(program, fixture_path, tmp_path):
    kept = tmp_path / "fits.csv"
    r = coxpct.compare(fixture_path("examples/veteran/veteran.csv"), "time", "status", "trt",
                       covariates=["karno", "age", "diagtime"], fits=str(kept))
    with open(kept, encoding="utf-8", newline="") as f:
        written = list(csv.DictReader(f))
    fits = records(r.fits)
    for column in ("coef", "se", "z", "p", "exp_coef", "lower95", "upper95", "log_likelihood", "rows",
                   "used", "events"):
        assert [f[column] for f in fits] == [float(w[column]) for w in written], column
    assert [f["covariate"] for f in fits] == ["karno", "age", "diagtime"] * 2
    assert [f["group"] for f in fits] == [1, 1, 1, 2, 2, 2]
    # The hazard ratio is exp(coef), in full rather than as the report prints it.
    assert all(abs(f["exp_coef"] - math.exp(f["coef"])) < 1e-6 for f in fits)
    assert [g["used"] for g in records(r.groups)] == [69, 68]


def test_pandas_renames_no_column_of_the_table_or_the_fits(program, fixture_path, tmp_path):
    pandas = pytest.importorskip("pandas")
    data = pandas.read_csv(fixture_path("tests/analysis/data/clashing_names.csv"))
    table, fits = tmp_path / "results.csv", tmp_path / "fits.csv"
    r = coxpct.compare(data, "time", "status", "trt", covariates=["p", "difference", "group1_time"],
                       p=[0.5, 0.25], table=str(table), fits=str(fits))
    for path in (table, fits):
        header = path.read_text(encoding="utf-8").split("\n")[0].split(",")
        assert list(pandas.read_csv(path).columns) == header
    assert {"at_p", "at_difference", "at_group1_time", "p", "difference"} <= set(r.results.columns)
    assert list(r.results["p"]) == [0.5, 0.25]
    assert list(r.fits["covariate"]) == ["p", "difference", "group1_time"] * 2
