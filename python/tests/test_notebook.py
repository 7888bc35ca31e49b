"""examples/sirius.ipynb, run cell by cell in a fresh kernel (nbclient with Debian's ipykernel)
so that it never goes stale: a star, its picture, its warnings, a catalogue and a Dask run."""

import os

import pytest

from conftest import REPO

nbformat = pytest.importorskip("nbformat")
nbclient = pytest.importorskip("nbclient")

NOTEBOOK = REPO / "examples" / "sirius.ipynb"


def test_committed_without_outputs():
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    nbformat.validate(notebook)
    for cell in notebook.cells:
        if cell.cell_type == "code":
            assert cell.outputs == [] and cell.execution_count is None, cell.source[:60]


def test_every_cell_runs_and_shows_what_it_says():
    pytest.importorskip("ipykernel")
    pytest.importorskip("dask.distributed")
    os.environ.setdefault("PYDEVD_DISABLE_FILE_VALIDATION", "1")
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    client = nbclient.NotebookClient(notebook, timeout=300, kernel_name="python3",
                                     resources={"metadata": {"path": str(NOTEBOOK.parent)}})
    client.execute()  # a cell that raises fails the test with the cell and its traceback
    outputs = [o for c in notebook.cells if c.cell_type == "code" for o in c.outputs]
    assert not [o for o in outputs if o.output_type == "error"]
    kinds = [set(o.get("data", {})) for o in outputs]
    html = [o["data"]["text/html"] for o in outputs if "text/html" in o.get("data", {})]
    assert any('class="marivolt-scan"' in h and "<svg" in h for h in html)  # the scan itself
    assert any("image/svg+xml" in k for k in kinds)  # its picture
    assert any("image/png" in k for k in kinds)  # the matplotlib figure
    text = "".join(o.get("text", "") for o in outputs if o.output_type == "stream")
    assert "ZAMS distance 7.79 ly" in text
    assert "teff_outside_tables: The surface temperature of 2507 K" in text
