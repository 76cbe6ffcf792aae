"""What the tests share: the program under test, the project's fixtures, the
program run directly for comparison, and stand-in programs."""
from __future__ import annotations

import csv
import os
import stat
import subprocess
import tempfile
from pathlib import Path
from typing import Callable, Dict, List

import pytest

import coxpct


@pytest.fixture(autouse=True)
def private_temporary_folder(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """Each test's temporary files in a folder of its own, so that a check
    for files left behind sees only the test's."""
    folder = tmp_path / "tmp"
    folder.mkdir()
    monkeypatch.setattr(tempfile, "tempdir", str(folder))
    return folder


@pytest.fixture
def program() -> str:
    if not coxpct.available():
        pytest.skip("no coxpct program: set COXPCT or put coxpct on the PATH")
    return coxpct.program()


@pytest.fixture
def fixture_path() -> Callable[[str], str]:
    """The source tree's fixtures (the Makefile sets COXPCT_SOURCE_DIR)."""
    def path(relative: str) -> str:
        root = os.environ.get("COXPCT_SOURCE_DIR", "")
        full = os.path.join(root, relative)
        if not root or not os.path.exists(full):
            pytest.skip("COXPCT_SOURCE_DIR does not hold the fixtures")
        return full
    return path


def run_directly(program: str, data_file: str, arguments: List[str], tmp: Path) -> Dict[str, object]:
    """The program run directly on a data file: its table's text, its result
    file's lines, its report and its messages."""
    table, json = tmp / "direct-table.csv", tmp / "direct-results.json"
    done = subprocess.run([program, "--data=" + data_file, *arguments, f"--table={table}", f"--json={json}"],
                          capture_output=True)
    outputs = {"status": done.returncode, "report": done.stdout.decode(), "messages": done.stderr.decode()}
    if done.returncode == 0:
        outputs["table"] = table.read_text(encoding="utf-8")
        outputs["json"] = json.read_text(encoding="utf-8").split("\n")
    return outputs


@pytest.fixture
def direct(program: str, tmp_path: Path) -> Callable[..., Dict[str, object]]:
    return lambda data_file, arguments: run_directly(program, data_file, arguments, tmp_path)


def table_columns(text: str) -> Dict[str, List[str]]:
    """The table's text as columns of fields."""
    rows = list(csv.reader(text.splitlines()))
    return {name: [row[k] for row in rows[1:]] for k, name in enumerate(rows[0])}


def read_csv_fixture(path: str) -> Dict[str, list]:
    """A fixture as a mapping of columns: numbers as ints or floats, NA as None."""
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    def value(text: str):
        if text == "NA":
            return None
        number = float(text)
        return int(number) if number.is_integer() and "." not in text else number
    return {name: [value(row[name]) for row in rows] for name in rows[0]}


@pytest.fixture
def fake_program(tmp_path: Path) -> Callable[..., str]:
    """A stand-in program: a shell script that answers --version as coxpct
    0.1.0 (or `version`) and otherwise runs `body`."""
    count = [0]
    def make(body: List[str], version: str = "coxpct 0.1.0") -> str:
        count[0] += 1
        path = tmp_path / f"fake-coxpct-{count[0]}"
        path.write_text("\n".join(["#!/bin/sh", f'if [ "$1" = --version ]; then echo "{version}"; exit 0; fi',
                                   *body]) + "\n")
        path.chmod(path.stat().st_mode | stat.S_IXUSR)
        return str(path)
    return make


def work_folders() -> List[str]:
    """The temporary folders of compare() that exist now."""
    return sorted(p for p in os.listdir(tempfile.gettempdir()) if p.startswith("coxpct-"))
