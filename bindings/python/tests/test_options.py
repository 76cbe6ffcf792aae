"""How the arguments become the program's options, and how the result files
of a program that writes more (or less) than today's are read. A stand-in
program records its command line and data file and gives back prepared
result files."""
from __future__ import annotations

from pathlib import Path

import pytest

import coxpct

MINIMAL_TABLE = "p,level,group1,group1_time,outcome,note\n"
MINIMAL_JSON = '{"program":"coxpct","format_version":2}\n'
MINIMAL_FITS = "group,value,covariate,coef,se,z,p,exp_coef,lower95,upper95,log_likelihood,rows,used,events\n"


@pytest.fixture
def recorder(fake_program, tmp_path: Path):
    def make(table: str, json: str, report: str = "report line", fits: str = MINIMAL_FITS):
        folder = tmp_path / "record"
        folder.mkdir(exist_ok=True)
        (folder / "table.in").write_text(table, encoding="utf-8")
        (folder / "fits.in").write_text(fits, encoding="utf-8")
        (folder / "json.in").write_text(json, encoding="utf-8")
        (folder / "report.in").write_text(report + "\n", encoding="utf-8")
        program = fake_program([
            f"record='{folder}'",
            'for a in "$@"; do',
            "  printf '%s\\n' \"$a\" >> \"$record/args\"",
            '  case "$a" in',
            '    --data=*) cp "${a#--data=}" "$record/data.csv" ;;',
            '    --table=*) cp "$record/table.in" "${a#--table=}" ;;',
            '    --json=*) cp "$record/json.in" "${a#--json=}" ;;',
            '    --fits=*) cp "$record/fits.in" "${a#--fits=}" ;;',
            "  esac",
            "done",
            'cat "$record/report.in"'])
        return program, folder
    return make


def test_every_argument_takes_its_options_form_and_options_pass_through(recorder):
    program, folder = recorder(MINIMAL_TABLE, MINIMAL_JSON)
    data = {"t": [1, 2], "e": [0, 1], "g": ["a", "b"], "x": [1, 2], "y": [2, 1], "s tratum": [1, 1],
            "w": [2, 2], "other": [0, 0]}
    coxpct.compare(data, "t", "e", "g", covariates=["x", "y"],
                   at=[{"x": 1, "y": 0.1 + 0.2}, {"x": None, "y": 2}], p=[0.25, 1 / 3], groups=["b", "a"],
                   event_codes=[[0, 1], 2], limits="grid", inversion="steps", group_interval="plain",
                   difference_scale="loglog", ties="efron", time_unit="months", curves="full", some_flag=True,
                   off_flag=False, nothing=None, strata="s tratum", weights=["w"], threads=4, program=program)
    args = (folder / "args").read_text(encoding="utf-8").split("\n")[:-1]
    assert args[0].startswith("--data=") and args[0].endswith("/data.csv")
    assert args[1:-3] == [
        "--time=t", "--event=e", "--group=g", "--covariates=x,y", "--at=x=1,y=0.30000000000000004", "--at=y=2",
        "--p=0.25,0.3333333333333333", "--groups=b,a", "--event-codes=0:1,2", "--limits=grid",
        "--inversion=steps", "--group-interval=plain", "--difference-scale=loglog", "--ties=efron",
        "--time-unit=months", "--curves=full", "--some-flag", "--strata=s tratum", "--weights=w", "--threads=4"]
    assert args[-3].startswith("--table=") and args[-2].startswith("--json=")
    assert args[-1].startswith("--fits=")
    header = (folder / "data.csv").read_text(encoding="utf-8").split("\n")[0]
    assert header == '"t","e","g","x","y","s tratum","w"'


def test_a_categorical_covariate_takes_its_first_category_as_the_reference(recorder):
    pandas = pytest.importorskip("pandas")
    program, folder = recorder(MINIMAL_TABLE, MINIMAL_JSON)
    data = pandas.DataFrame({"t": [1, 2, 3, 4], "e": [0, 1, 1, 1], "g": ["a", "b", "a", "b"],
                             "stage": pandas.Categorical([2, 3, 2, 3], categories=[1, 3, 2]),
                             "cell": pandas.Categorical(["x", "y", "y", "x"]), "age": [1, 2, 3, 4]})
    coxpct.compare(data, "t", "e", "g", covariates=["age", "stage", "cell"], reference={"cell": "y"},
                   program=program)
    args = (folder / "args").read_text(encoding="utf-8").split("\n")[:-1]
    assert "--factors=stage,cell" in args
    assert "--reference=cell=y,stage=3" in args


TOLERANT_TABLE = "\n".join([
    "age,p,level,group1,group1_time,group1_lower95,group1_upper95,lower_open,group2,group2_time,difference,"
    "lower95,upper95,limits,outcome,note,extra",
    "60,0.5,0.5,1,3.5,1.25,,true,2,,,,,exact,group2_out_of_range,\"group 2's curve stays above 0.5\",x",
    "70,0.5,0.5,1,2,1,4,false,2,1.5,0.5,-1,NA,exact,reported,,y", ""])
TOLERANT_FITS = MINIMAL_FITS + "1,1,age,0.5,NA,1,,,,,-3.5,10,9,\n"
TOLERANT_JSON = (
    '{"program":"coxpct","format_version":3,"inputs":{"group":"arm","covariates":["age"],'
    '"groups":[{"value":"1","rows":10,"used":9},{"value":"2"}]}}\n'
    '{"pass":1,"covariate_set":1,"group1":{"log_likelihood":-3.5,"coefficients":[{"name":"age",'
    '"coefficient":0.5,"standard_error":null,"z":1}],"event_times":[1,2],"survival":[0.9,null],'
    '"variance":null},"group2":null,"warnings":[{"kind":"limit_open","group":1,"text":"the upper limit is open"},'
    '{"kind":"sparse_tail"}],"new_field":{"deep":[1,2]}}\n'
    '{"pass":2,"covariate_set":2,"group1":{"event_times":[1,2],"survival":[0.9,0.5]}}\n'
    '{"pass":3,"cut short')


@pytest.mark.parametrize("with_pandas", [True, False])
def test_the_result_files_are_read_whatever_fields_they_gain_or_lack(with_pandas, recorder, monkeypatch):
    if with_pandas:
        pytest.importorskip("pandas")
    else:
        monkeypatch.setattr(coxpct, "_pandas", None)
    program, _ = recorder(TOLERANT_TABLE, TOLERANT_JSON, fits=TOLERANT_FITS)
    r = coxpct.compare({"t": [1], "e": [1], "g": [1], "age": [1]}, "t", "e", "g", covariates=["age"],
                       program=program)
    results = r.results.astype(object).where(r.results.notna(), None).to_dict("records") if with_pandas \
        else r.results
    assert isinstance(r.results, list) != with_pandas
    assert [row["group1_upper95"] for row in results] == [None, 4.0]
    assert [row["lower_open"] for row in results] == [True, False]
    assert [row["upper95"] for row in results] == [None, None]
    assert [row["extra"] for row in results] == ["x", "y"]
    assert [row["group1"] for row in results] == ["1", "1"]
    assert [row["warning_text"] for row in results] == ["the upper limit is open", ""]
    assert [row["covariate_set"] for row in results] == [1, 2]
    fits = r.fits.to_dict("records") if with_pandas else r.fits
    assert fits[0]["covariate"] == "age" and fits[0]["coef"] == 0.5
    assert fits[0]["se"] is None or fits[0]["se"] != fits[0]["se"]
    groups = r.groups.to_dict("records") if with_pandas else r.groups
    assert groups[0]["rows"] == 10 and groups[0]["log_likelihood"] == -3.5
    assert r.curves[0]["group2"] is None
    survival = list(r.curves[0]["group1"]["survival"])
    assert survival[0] == 0.9 and (survival[1] is None or survival[1] != survival[1])
    assert list(r.curves[1]["group1"]["time"]) == [1.0, 2.0]
    assert r.report == "report line\n" and str(r) == r.report
    assert repr(r) == "<coxpct.Result: 2 results from coxpct 0.1.0>"


def test_an_empty_result_file_and_an_empty_table_give_empty_results(recorder):
    program, _ = recorder(MINIMAL_TABLE, "")
    r = coxpct.compare({"t": [1], "e": [1], "g": [1]}, "t", "e", "g", program=program)
    assert len(r.results) == 0 and len(r.fits) == 0 and r.curves == []


def test_a_file_that_could_not_be_written_warns_and_the_results_still_come(program, fixture_path, tmp_path):
    with pytest.warns(coxpct.CoxpctWarning):
        r = coxpct.compare(fixture_path("examples/veteran/veteran.csv"), "time", "status", "trt",
                           plot=str(tmp_path / "no-folder" / "curves.svg"))
    assert len(r.results) == 1


def test_one_covariate_may_be_named_alone(recorder):
    program, folder = recorder(MINIMAL_TABLE, MINIMAL_JSON)
    coxpct.compare({"t": [1], "e": [1], "g": [1], "age": [50]}, "t", "e", "g", covariates="age", p=0.5,
                   program=program)
    args = (folder / "args").read_text(encoding="utf-8").split("\n")
    assert "--covariates=age" in args and "--p=0.5" in args
