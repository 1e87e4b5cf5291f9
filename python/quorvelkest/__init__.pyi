# Type stubs of quorvelkest (for editors; the docstrings are in __init__.py).
import shutil
from typing import Any, Mapping, Sequence, Union

import numpy as np
import numpy.typing as npt

ArrayLike = Union[float, Sequence[float], npt.ArrayLike]
Texts = Union[str, Sequence[str | None], npt.ArrayLike, None]
Result = dict[str, Any]

CALIBRATIONS: tuple[str, ...]
STROMGREN_WARNINGS: tuple[str, ...]
GENEVA_WARNINGS: tuple[str, ...]
REGION_NAMES: tuple[str, ...]

class DataFileError(FileNotFoundError): ...
class OutputBusyError(BlockingIOError): ...
class SameFileError(shutil.SameFileError): ...

def stromgren(
    V: ArrayLike,
    by: ArrayLike,
    m1: ArrayLike,
    c1: ArrayLike,
    hbeta: ArrayLike | None = ...,
    *,
    sptype: Texts = ...,
    errors: Mapping[str, ArrayLike] | Sequence[ArrayLike] | np.ndarray | None = ...,
    parallax: ArrayLike | None = ...,
    eparallax: ArrayLike | None = ...,
    vsini: ArrayLike | None = ...,
    calibrations: str | Sequence[str] = ...,
    error_calculation: bool = ...,
    a3f0: str = ...,
    f0g2: str = ...,
    deredden: bool = ...,
    use_input_sptype: bool = ...,
    teff_recheck: bool = ...,
    threads: int | None = ...,
) -> Result: ...
def johnson(
    B: ArrayLike | None = ...,
    V: ArrayLike | None = ...,
    R: ArrayLike | None = ...,
    I: ArrayLike | None = ...,
    J: ArrayLike | None = ...,
    H: ArrayLike | None = ...,
    K: ArrayLike | None = ...,
    *,
    feh: ArrayLike | None = ...,
    ebv: ArrayLike | None = ...,
    calibration: str = ...,
    giant: bool = ...,
    threads: int | None = ...,
) -> Result: ...
def geneva(
    U: ArrayLike,
    V: ArrayLike,
    B1: ArrayLike,
    B2: ArrayLike,
    V1: ArrayLike,
    G: ArrayLike,
    *,
    eb2v1: ArrayLike | None = ...,
    mh: ArrayLike = ...,
    threads: int | None = ...,
) -> Result: ...
def reduce_table(
    table: Any,
    system: str = ...,
    columns: Mapping[str, str] | None = ...,
    *,
    prefix: str = ...,
    **settings: Any,
) -> Any: ...
def result_columns(
    system: str = ..., calibrations: str | Sequence[str] = ...
) -> list[tuple[str, str | None, np.dtype]]: ...
def quantities(system: str = ...) -> list[dict[str, Any]]: ...

ARGUMENTS: dict[str, dict[str, str]]
