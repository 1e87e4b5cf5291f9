"""The README's command-line examples are the program's output.

scripts/readme_examples.py finds the examples (the output of `quorvel-kest star` and
`johnson-star`, the stars.csv file run with its result lines and summary, the geneva-star
values quoted in prose) and runs their commands; the README must hold exactly what they
print. When a reduction changes, `scripts/readme_examples.py` rewrites the examples.
"""
import os
import pathlib
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(SOURCE / "scripts"))

import readme_examples  # noqa: E402


@pytest.fixture(scope="module")
def binary(qk):
    return os.environ["QK_BINARY"]


def test_every_readme_example_is_the_programs_output(binary):
    readme = (SOURCE / "README.md").read_text()
    regenerated, commands = readme_examples.regenerate(readme, binary)
    # Every kind of example is found: a README edit that hides one fails here.
    assert {"star", "johnson-star", "stromgren", "geneva-star"} <= set(commands), commands
    if regenerated != readme:
        diff = "".join(readme_examples.difflib.unified_diff(
            readme.splitlines(True), regenerated.splitlines(True), "README.md", "program output"))
        pytest.fail("README examples differ from the program's output "
                    "(scripts/readme_examples.py rewrites them):\n" + diff)


def test_check_finds_a_stale_example_and_the_rewrite_puts_it_back(binary, tmp_path):
    regenerated, _ = readme_examples.regenerate((SOURCE / "README.md").read_text(), binary)
    # Every example made stale: outputs, the summary, the result lines, the quoted values.
    e = readme_examples
    stale = regenerated
    for pattern, pieces in [(e.COMMANDOUTPUT, {"output": "stale\n"}),
                            (e.FILERUN, {"summary": "stale", "result": "stale\n"}),
                            (e.GENEVAPROSE, {"teff": "1", "elogg": "9"})]:
        before = stale
        stale = pattern.sub(lambda m: e.substitute(m, pieces), stale)
        assert stale != before
    path = tmp_path / "README.md"
    path.write_text(stale)
    script = [sys.executable, str(SOURCE / "scripts" / "readme_examples.py"), "--binary", binary,
              "--readme", str(path)]
    p = subprocess.run(script + ["--check"], capture_output=True, text=True)
    assert p.returncode == 1, p.stderr
    assert "+summary (`stale`)" not in p.stdout and "-summary (`stale`)" in p.stdout
    assert path.read_text() == stale, "--check writes nothing"
    p = subprocess.run(script, capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    assert path.read_text() == regenerated
    p = subprocess.run(script + ["--check"], capture_output=True, text=True)
    assert p.returncode == 0, p.stdout
