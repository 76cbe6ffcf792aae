"""Failures keep the program's words, status and command line, and never
leave a temporary file behind."""
from __future__ import annotations

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time
from pathlib import Path

import pytest

import coxpct
from conftest import work_folders


def raises_and_cleans(kind, call):
    with pytest.raises(kind) as caught:
        call()
    assert work_folders() == []
    return caught.value


def veteran(fixture_path):
    return fixture_path("examples/veteran/veteran.csv")


def test_a_column_not_in_the_data_is_named_with_the_datas_columns(program):
    data = {"time": [1, 2], "status": [1, 0], "trt": [1, 2], "karno": [60, 70]}
    e = raises_and_cleans(coxpct.ColumnError,
                          lambda: coxpct.compare(data, "time", "status", "trt", covariates=["karno", "agee"]))
    assert 'column "agee" not in the data, whose columns are "time", "status"' in e.message
    assert e.status is None and e.command is None


def test_a_column_not_in_a_data_file_is_the_programs_message_status_1(program, fixture_path):
    e = raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(
        veteran(fixture_path), "time", "status", "trt", covariates=["agee"]))
    assert e.status == 1
    assert e.message.startswith("coxpct: ") and "agee" in e.message
    assert e.command[0] == program and "--covariates=agee" in e.command


def test_a_command_line_the_program_refuses_keeps_its_message_and_status_3(program, fixture_path):
    path = veteran(fixture_path)
    refused = subprocess.run([program, "--data=" + path, "--time=time", "--event=status", "--group=trt",
                              "--p=1.5"], capture_output=True, text=True)
    e = raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(path, "time", "status", "trt", p=[1.5]))
    assert (e.status, e.message) == (3, refused.stderr.rstrip("\n"))
    e = raises_and_cleans(coxpct.CoxpctError,
                          lambda: coxpct.compare(path, "time", "status", "trt", no_such_option=1))
    assert e.status == 3 and "no-such-option" in e.message


def test_a_program_that_fails_keeps_its_status_and_message(fake_program):
    program = fake_program(["echo 'coxpct: group 2: the fit stopped: line one' >&2", "echo 'and line two' >&2",
                            "exit 2"])
    e = raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(
        {"t": [1], "e": [1], "g": [1]}, "t", "e", "g", program=program))
    assert e.status == 2
    assert e.message == "coxpct: group 2: the fit stopped: line one\nand line two"
    assert str(e) == e.message
    assert e.command[0] == program and e.command[2:5] == ["--time=t", "--event=e", "--group=g"]


def test_a_program_ended_by_a_signal_gives_minus_its_number(fake_program):
    program = fake_program(["kill -TERM $$"])
    e = raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(
        {"t": [1], "e": [1], "g": [1]}, "t", "e", "g", program=program))
    assert e.status == -signal.SIGTERM


def test_a_program_not_there_not_coxpct_or_too_old_says_how_to_install_it(fake_program, monkeypatch, tmp_path):
    monkeypatch.setenv("PATH", str(tmp_path / "empty"))
    monkeypatch.delenv("COXPCT", raising=False)
    e = raises_and_cleans(coxpct.ProgramNotFound, lambda: coxpct.compare({"t": [1]}, "t", "t", "t"))
    assert "coxpct was not found on the PATH" in e.message and "make install" in e.message
    assert not coxpct.available()
    e = raises_and_cleans(coxpct.ProgramNotFound, lambda: coxpct.program("/no/such/coxpct"))
    assert '"/no/such/coxpct", is not an executable file' in e.message and "make package" in e.message
    monkeypatch.setenv("COXPCT", "/no/such/coxpct")
    assert "given by COXPCT" in raises_and_cleans(coxpct.ProgramNotFound, coxpct.program).message
    for version, said in (("coxpct 0.0.9", "needs 0.1.0 or later"), ("other 1.2.3", "did not name a coxpct")):
        program = fake_program(["exit 0"], version=version)
        assert said in raises_and_cleans(coxpct.ProgramNotFound, lambda: coxpct.program(program)).message


def interrupt_once_waiting_for_the_program(ready: Path) -> None:
    """Sends SIGINT to this process, as Ctrl-C would, once the program says
    it is ready and the main thread waits for its output."""
    main = threading.main_thread().ident
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if not ready.exists():
            time.sleep(0.005)
            continue
        frame, names = sys._current_frames().get(main), set()
        while frame is not None:
            names.add(frame.f_code.co_name)
            frame = frame.f_back
        if "_communicate" in names:
            os.kill(os.getpid(), signal.SIGINT)
            return
        time.sleep(0.005)


def test_ctrl_c_during_the_run_raises_keyboard_interrupt_and_leaves_nothing(fake_program, tmp_path):
    # compare() must end the program (which then removes its own files) and
    # remove its folder.
    marker, ready = tmp_path / "ended", tmp_path / "ready"
    program = fake_program([f"trap 'touch {marker}; exit 143' TERM", f"touch {ready}", "sleep 60 & wait"])
    interrupter = threading.Thread(target=interrupt_once_waiting_for_the_program, args=(ready,))
    interrupter.start()
    try:
        raises_and_cleans(KeyboardInterrupt, lambda: coxpct.compare(
            {"t": [1, 2], "e": [1, 1], "g": [1, 2]}, "t", "e", "g", program=program))
    finally:
        interrupter.join()
    assert marker.exists()


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP])
def test_a_process_ended_by_a_signal_during_a_call_leaves_nothing(signum, fake_program, tmp_path):
    folder = tmp_path / "process-tmp"
    folder.mkdir()
    program = fake_program([f"kill -{signum.name[3:]} $PPID", "sleep 5 & wait"])
    script = textwrap.dedent(f"""
        import coxpct
        coxpct.compare({{"t": [1, 2], "e": [1, 1], "g": [1, 2]}}, "t", "e", "g", program={program!r})
        print("not reached")
    """)
    source = Path(coxpct.__file__).parent.parent
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "TMPDIR": str(folder), "PYTHONPATH": str(source)})
    assert done.returncode == -signum, done.stderr
    assert "not reached" not in done.stdout
    assert os.listdir(folder) == []


def test_values_that_cannot_be_options_are_refused_before_the_program_runs(fake_program):
    program = fake_program(["exit 0"])
    data = {"t": [1], "e": [1], "g": [1], "x": [1]}
    for kwargs in ({"p": ["half"]}, {"covariates": ["x"], "at": [[60]]}, {"sep": "tab"}):
        raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(data, "t", "e", "g", program=program, **kwargs))
    raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(data, ["t", "e"], "e", "g", program=program))
    raises_and_cleans(coxpct.CoxpctError, lambda: coxpct.compare(42, "t", "e", "g", program=program))
