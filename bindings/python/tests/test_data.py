"""The temporary data file holds the data's values without loss."""
from __future__ import annotations

import csv
import math
import random
import sys
from pathlib import Path

import pytest

from coxpct import _data

HARD_DOUBLES = [0.1 + 0.2, math.pi, 1 / 3, -2 / 3, 1e-300, 5e-324, sys.float_info.max, 123456789012345678.0,
                0.0986, -0.0652989, 100.0, -0.0, 1e22, 1e23, 2.0 ** 53 + 2]


def read_back(path: Path):
    """The header and the columns' fields; "nan", which the program reads as
    missing as it reads an empty field, as empty."""
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], [["" if t == "nan" else t for t in column] for column in zip(*rows[1:])]


def awkward_columns(n: int):
    rng = random.Random(3)
    return {
        "survival time": [round(rng.expovariate(1), 4) for _ in range(n)],
        "état": [rng.choice(["vivant", "décédé"]) for _ in range(n)],
        'arm "A", or B': [rng.choice(["arm A, standard", 'arm "B"\ntest']) for _ in range(n)],
        "âge": [None if rng.random() < 0.05 else round(rng.gauss(60, 10), 1) for _ in range(n)],
        "score": [rng.choice([1, 2, 3, None]) for _ in range(n)],
        "exact": HARD_DOUBLES + [rng.random() for _ in range(n - len(HARD_DOUBLES))],
        "flag": [rng.choice([True, False, None]) for _ in range(n)],
        "note": [rng.choice(["  padded  ", "plain", None, float("nan")]) for _ in range(n)],
    }


def expected_fields(values):
    def field(v):
        if v is None or (isinstance(v, float) and math.isnan(v)):
            return ""
        if isinstance(v, bool):
            return "1" if v else "0"
        return v if isinstance(v, str) else repr(v)
    return [field(v) for v in values]


def check_file(path: Path, columns: dict, aliases: dict):
    header, fields = read_back(path)
    assert header == [aliases[c] for c in columns]
    for (name, values), written in zip(columns.items(), fields):
        assert written == expected_fields(values), name
    numbers = [float(t) for t in fields[list(columns).index("exact")]]
    assert [repr(x) for x in numbers] == [repr(x) for x in columns["exact"]]


@pytest.mark.parametrize("cores", ["1", "3"])
def test_a_mapping_survives_the_file(cores, tmp_path: Path, monkeypatch):
    monkeypatch.setenv("COXPCT_CORES", cores)
    columns = awkward_columns(100_000)
    aliases = _data.column_aliases(list(columns))
    path = tmp_path / "data.csv"
    _data.write_data_file(columns, list(columns), aliases, str(path))
    check_file(path, columns, aliases)


def test_a_dataframe_survives_the_file_in_blocks_or_whole(tmp_path: Path, monkeypatch):
    pandas = pytest.importorskip("pandas")
    columns = awkward_columns(100_000)
    frame = pandas.DataFrame(columns)
    frame["état"] = frame["état"].astype("category")
    frame["score"] = frame["score"].astype("Int64")
    frame["flag"] = frame["flag"].astype("boolean")
    frame["n"] = range(len(frame))
    written = []
    for cores in ("1", "4"):
        monkeypatch.setenv("COXPCT_CORES", cores)
        path = tmp_path / f"data-{cores}.csv"
        names = list(frame.columns)
        _data.write_data_file(frame, names, _data.column_aliases(names), str(path))
        written.append(path.read_bytes())
    assert written[0] == written[1]
    check_file(tmp_path / "data-1.csv", {**columns, "n": list(range(len(frame)))},
               _data.column_aliases(list(frame.columns)))


def test_numpy_columns_go_by_their_type():
    numpy = pytest.importorskip("numpy")
    assert _data.column_text(numpy.array([0.1 + 0.2, numpy.nan, -0.0])) == ["0.30000000000000004", "nan", "-0.0"]
    assert _data.column_text(numpy.array([3, -4], dtype="int16")) == ["3", "-4"]
    assert _data.column_text(numpy.array([1.0, -2.0, 2.0 ** 52])) == ["1", "-2", "4503599627370496"]
    assert _data.column_text(numpy.array([1.0, -0.0])) == ["1.0", "-0.0"]
    assert _data.column_text(numpy.array([1.0, numpy.nan])) == ["1.0", "nan"]
    assert _data.column_text(numpy.array([True, False])) == ["1", "0"]
    assert _data.column_text([numpy.float32(0.1), numpy.int64(7), "x"]) == ["0.10000000149011612", "7", '"x"']


def test_a_name_the_command_line_cannot_carry_gets_a_stand_in_of_its_own():
    aliases = _data.column_aliases(["age", "x,y", "x.y", "a=b", " padded", "", "âge du patient"])
    assert list(aliases.values()) == ["age", "x.y.1", "x.y", "a.b", "padded", "column", "âge du patient"]


def test_columns_of_different_lengths_are_refused(tmp_path: Path):
    with pytest.raises(ValueError, match="different lengths"):
        _data.write_data_file({"a": [1, 2], "b": [1]}, ["a", "b"], {"a": "a", "b": "b"}, str(tmp_path / "d.csv"))
