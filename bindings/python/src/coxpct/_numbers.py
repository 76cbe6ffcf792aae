"""Numbers written and read with every digit they hold."""
from __future__ import annotations

import numbers
from typing import Any, Optional


def number_text(value: Any) -> str:
    """The shortest decimal that reads back to the same double (repr), and
    whole numbers as they are."""
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return repr(float(value))


def read_number(text: str) -> Optional[float]:
    """The double nearest to a decimal text (float() rounds correctly); an
    empty field or NA is None."""
    if text == "" or text == "NA":
        return None
    return float(text)


def is_number_text(text: str) -> bool:
    """Whether a field of the result table is a number (or NA)."""
    if text == "NA":
        return True
    try:
        float(text)
    except ValueError:
        return False
    return True
