"""Data of 10^5 rows with categorical columns, missing values and names with
blanks, commas, quotes and non-ASCII letters give the figures of the program
run on the same data written by hand."""
from __future__ import annotations

import csv
import random
from pathlib import Path


import coxpct


def awkward_data(n: int):
    rng = random.Random(26)
    arm = [rng.choice([1, 2]) for _ in range(n)]
    data = {
        "temps (mois)": [round(rng.expovariate(0.1 if a == 1 else 0.08), 3) for a in arm],
        "état": [rng.choices(["vivant", "décédé"], [0.3, 0.7])[0] for _ in range(n)],
        'bras "essai"': [["arm A, standard", "bras «B»"][a - 1] for a in arm],
        "âge (years)": [None if rng.random() < 0.02 else round(rng.gauss(60, 8), 1) for _ in range(n)],
        "Karnofsky score": [rng.choice([30, 40, 50, 60, 70, 80, 90, 100, None]) for _ in range(n)],
        "x,y": [round(rng.random(), 3) for _ in range(n)],
        "unused": ["never written"] * n,
    }
    for k in (4, 49, 499):
        data["x,y"][k] = float("nan")
    return data


def write_by_hand(data, path: Path):
    """The same data as a file, under the name the command line can carry."""
    names = [n for n in data if n != "unused"]
    with open(path, "w", encoding="utf-8", newline="") as f:
        out = csv.writer(f)
        out.writerow([n.replace(",", ".") for n in names])
        for row in zip(*(data[n] for n in names)):
            out.writerow(["NA" if v is None or v != v else v for v in row])


ARGUMENTS = ["--time=temps (mois)", "--event=état", "--event-codes=vivant,décédé", '--group=bras "essai"',
             "--covariates=âge (years),Karnofsky score,x.y", "--at=âge (years)=60,Karnofsky score=70,x.y=0.5",
             "--p=0.25,0.5"]


def frames(data):
    yield data
    try:
        import pandas
    except ImportError:
        return
    frame = pandas.DataFrame(data)
    frame["état"] = pandas.Categorical(frame["état"], categories=["vivant", "décédé"])
    frame['bras "essai"'] = frame['bras "essai"'].astype("category")
    frame["Karnofsky score"] = frame["Karnofsky score"].astype("Int64")
    yield frame


def test_large_awkward_data_give_the_programs_figures(program, direct, tmp_path: Path):
    data = awkward_data(100_000)
    file = tmp_path / "by-hand.csv"
    write_by_hand(data, file)
    expected = direct(str(file), ARGUMENTS)
    missing = sum(1 for a, k, x in zip(data["âge (years)"], data["Karnofsky score"], data["x,y"])
                  if a is None or k is None or x != x)
    for frame in frames(data):
        kept = tmp_path / "kept.csv"
        r = coxpct.compare(frame, "temps (mois)", "état", 'bras "essai"',
                           covariates=["âge (years)", "Karnofsky score", "x,y"], event_codes=["vivant", "décédé"],
                           at=[{"âge (years)": 60, "Karnofsky score": 70, "x,y": 0.5}], p=[0.25, 0.5],
                           table=str(kept))
        assert kept.read_text(encoding="utf-8") == expected["table"]
        assert r.report.split("\n")[1:] == expected["report"].split("\n")[1:]
        results = r.results if isinstance(r.results, list) else r.results.to_dict("records")
        assert list(results[0])[:3] == ["at_âge (years)", "at_Karnofsky score", "at_x,y"]
        groups = r.groups if isinstance(r.groups, list) else r.groups.to_dict("records")
        assert [g["value"] for g in groups] == ["arm A, standard", "bras «B»"]
        assert sum(g["used"] for g in groups) == 100_000 - missing
        assert [row["outcome"] for row in results] == ["reported", "reported"]


def test_text_a_spreadsheet_would_run_as_a_formula_comes_back_from_the_table_as_it_was(program):
    data = {"t": [1, 2, 3, 4, 5, 1, 2, 3, 4, 6], "e": [1, 1, 0, 1, 1, 1, 0, 1, 1, 1],
            "g": ["=2+3"] * 5 + ["'quoted"] * 5}
    r = coxpct.compare(data, "t", "e", "g", program=program)
    rows = r.results.to_dict("records") if hasattr(r.results, "to_dict") else r.results
    assert {rows[0]["group1"], rows[0]["group2"]} == {"=2+3", "'quoted"}
