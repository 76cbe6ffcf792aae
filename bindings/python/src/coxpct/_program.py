"""Finding the coxpct program, checking its version, and running it."""
from __future__ import annotations

import contextlib
import os
import re
import shutil
import signal
import subprocess
import threading
from typing import Dict, Iterator, List, Optional, Sequence, Union

#: The oldest program whose named-column mode, result table and result file
#: this package reads.
REQUIRED_PROGRAM_VERSION = "0.1.0"

INSTALL_HINT = (
    "Install coxpct from its source tree with `make install` (or build its Debian package with "
    "`make package` and install coxpct_*.deb), or give the program's path in program= or in the "
    "COXPCT environment variable."
)

PathLike = Union[str, "os.PathLike[str]"]


class CoxpctError(Exception):
    """A run of coxpct that did not succeed.

    Attributes:
        message: what the program said on standard error (unchanged), or
            what this package found before running it.
        status: the program's exit status (negative: ended by that signal),
            or None when it did not run.
        command: the program's command line, or None when it did not run.
    """

    def __init__(self, message: str, status: Optional[int] = None,
                 command: Optional[List[str]] = None) -> None:
        super().__init__(message)
        self.message = message
        self.status = status
        self.command = command


class ProgramNotFound(CoxpctError):
    """The program is not where it was looked for, or is not coxpct."""


class ColumnError(CoxpctError, LookupError):
    """A column named in the call is not in the data."""


class CoxpctWarning(UserWarning):
    """The run ended normally but a file it was asked for was not written."""


_checked: Dict[str, str] = {}


def _version_tuple(text: str) -> tuple:
    return tuple(int(part) for part in text.split("."))


def program(path: Optional[PathLike] = None) -> str:
    """The coxpct program to run: `path`, else $COXPCT, else coxpct on the
    PATH; its version is checked once per session. Raises ProgramNotFound."""
    if path is not None:
        found, source = os.fspath(path), "program="
    elif os.environ.get("COXPCT"):
        found, source = os.environ["COXPCT"], "COXPCT"
    else:
        found, source = shutil.which("coxpct") or "", "PATH"
    if not found or not os.path.isfile(found) or not os.access(found, os.X_OK):
        what = ("coxpct was not found on the PATH" if source == "PATH"
                else f'the coxpct program given by {source}, "{found}", is not an executable file')
        raise ProgramNotFound(f"{what}. {INSTALL_HINT}")
    key = os.path.realpath(found)
    if key not in _checked:
        _checked[key] = _program_version(found)
    return found


def program_version(path: Optional[PathLike] = None) -> str:
    """The version of the program that program(path) finds."""
    return _checked[os.path.realpath(program(path))]


def available(path: Optional[PathLike] = None) -> bool:
    """Whether a usable coxpct program is found."""
    try:
        program(path)
    except ProgramNotFound:
        return False
    return True


def _program_version(path: str) -> str:
    try:
        said = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.SubprocessError) as e:
        said = str(e)
    found = re.search(r"[0-9]+\.[0-9]+\.[0-9]+", said)
    if not said.startswith("coxpct") or not found:
        raise ProgramNotFound(f'"{path} --version" did not name a coxpct version (it said "{said.strip()}"). '
                              + INSTALL_HINT)
    if _version_tuple(found.group(0)) < _version_tuple(REQUIRED_PROGRAM_VERSION):
        raise ProgramNotFound(f"{path} is coxpct {found.group(0)}; this package needs "
                              f"{REQUIRED_PROGRAM_VERSION} or later. {INSTALL_HINT}")
    return found.group(0)


class Signalled(BaseException):
    """SIGTERM or SIGHUP arrived during a call: raised so that the call's
    temporary files are removed before the process ends by that signal."""

    def __init__(self, signum: int) -> None:
        super().__init__(signum)
        self.signum = signum


def _raise_signalled(signum: int, frame: object) -> None:
    raise Signalled(signum)


@contextlib.contextmanager
def signals_raise() -> Iterator[None]:
    """While the call runs, SIGTERM and SIGHUP left at their default (which
    would end the process at once) raise Signalled instead; Ctrl-C already
    raises KeyboardInterrupt. Only the main thread can set handlers."""
    changed = {}
    if threading.current_thread() is threading.main_thread():
        for signum in (signal.SIGTERM, getattr(signal, "SIGHUP", None)):
            if signum is not None and signal.getsignal(signum) == signal.SIG_DFL:
                changed[signum] = signal.signal(signum, _raise_signalled)
    try:
        yield
    finally:
        for signum, previous in changed.items():
            signal.signal(signum, previous)


def end_by(signum: int) -> None:
    """Ends the process by the signal it was sent, its handler restored."""
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


class Run:
    """What one run of the program left: its status, report and messages."""

    def __init__(self, command: List[str], status: int, report: str, messages: str) -> None:
        self.command = command
        self.status = status
        self.report = report
        self.messages = messages

    def failure(self) -> CoxpctError:
        message = self.messages or f"coxpct ended with status {self.status}"
        return CoxpctError(message, self.status, self.command)


def run_program(path: str, arguments: Sequence[str]) -> Run:
    """Runs the program on an argument vector, no shell. Whatever stops the
    wait (Ctrl-C, a signal turned into Signalled) first asks the program to
    end with SIGTERM, so that it removes its own temporary files, then
    raises on."""
    command = [path, *arguments]
    with subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as process:
        try:
            out, err = process.communicate()
        except BaseException:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            raise
    return Run(command, process.returncode, out.decode("utf-8", "replace"),
               err.decode("utf-8", "replace").rstrip("\n"))
