#!/usr/bin/python3
"""Rewrites the command-line examples of README.md from the program's own output.

    scripts/readme_examples.py [--binary build/bin/quorvel-kest] [--readme README.md] [--check]

The examples are found by their shape in the README, and each is rewritten from a run of
the command it shows:

- a ```sh block holding one `build/bin/quorvel-kest ...` command, followed by a plain ```
  block: that block is the command's standard output;
- a file run: a plain ``` block after "input file `NAME`:" is the input file; the command
  in backticks after it (`build/bin/quorvel-kest ... NAME OUTPUT`) is run on it in an empty
  folder; the summary in "summary (`...`)" is the last line it prints on standard error
  (the messages listed before it must be the lines before it), and the plain ``` block
  after "writes `OUTPUT` (CR LF line ends):" is OUTPUT with LF line ends;
- "For NAME (`--U ... --G ...`) it gives Teff T ± E K, log g G ± F, ... and type S.": the
  values of `quorvel-kest geneva-star` with these options (Teff to 1 K, log g to 0.01).

Without --check the README is rewritten in place (and the examples that changed are
named); with --check nothing is written, and the exit code is 1 with a diff when an
example differs from the program's output. tests/python/test_readme.py runs the check.
"""
import argparse
import difflib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = "build/bin/quorvel-kest"


class exampleerror(Exception):
    """An example whose prose the program's output contradicts, or a failed command."""


def commandline(text, binary):
    """The argument list of a command as the README shows it (lines continued with a
    backslash), with the program replaced by binary."""
    args = shlex.split(text.replace("\\\n", " "))
    if not args or args[0] != PROGRAM:
        raise exampleerror(f"not a command of {PROGRAM}: {text}")
    return [str(binary)] + args[1:]


def run(args, folder):
    env = {k: v for k, v in os.environ.items() if k != "QUORVEL_KEST_DATA"}
    p = subprocess.run(args, cwd=folder, capture_output=True, text=True, env=env)
    if p.returncode != 0:
        raise exampleerror(f"{' '.join(args)} exited with {p.returncode}:\n{p.stderr}")
    return p


# A ```sh block of one command, then a plain block: the command's standard output.
COMMANDOUTPUT = re.compile(r"```sh\n(?P<command>" + re.escape(PROGRAM) +
                           r" (?:[^\n]*\\\n)*[^\n]*)\n```\n\n```\n(?P<output>.*?)```", re.S)
# The file run: input block, command, summary, result block.
FILERUN = re.compile(
    r"input file `(?P<input>[^`]+)`:\n\n```\n(?P<content>.*?)```\n\n"
    r"`(?P<command>" + re.escape(PROGRAM) + r" [^`]+)`\s+prints\s+(?P<messages>.*?)\s+summary\s+"
    r"\(`(?P<summary>[^`]+)`\)(?P<between>.*?)writes\s+`(?P<output>[^`]+)`\s+\(CR LF line ends\):"
    r"\n\n```\n(?P<result>.*?)```", re.S)
# The Geneva values quoted in prose.
GENEVAPROSE = re.compile(
    r"For [^(`\n]+ \(`(?P<options>--U [^`]+)`\) it gives Teff (?P<teff>\S+) ± (?P<eteff>\S+) K,"
    r"\s+log g (?P<logg>\S+) ± (?P<elogg>\S+),[^.]*? and type (?P<type>[A-Z0-9]+)\.")


def commandoutputs(text, binary, folder, done):
    def replace(m):
        output = run(commandline(m["command"], binary), folder).stdout
        done.append(m["command"].split()[1])
        return substitute(m, {"output": output})

    return COMMANDOUTPUT.sub(replace, text)


def fileruns(text, binary, folder, done):
    def replace(m):
        run_folder = pathlib.Path(tempfile.mkdtemp(dir=folder))
        (run_folder / m["input"]).write_text(m["content"])
        args = commandline(m["command"], binary)
        p = run(args, run_folder)
        printed = p.stderr.splitlines()
        listed = re.findall(r"`([^`]+)`", m["messages"])
        if printed[:-1] != listed:
            raise exampleerror(f"the README says {m['command']} prints {listed} before the "
                               f"summary; it prints {printed[:-1]}")
        result = (run_folder / m["output"]).read_bytes().decode("utf-8")
        if "\n" in result.replace("\r\n", ""):
            raise exampleerror(f"{m['output']} has line ends other than CR LF")
        done.append(args[1])
        pieces = {"summary": printed[-1], "result": result.replace("\r\n", "\n")}
        return substitute(m, pieces)

    return FILERUN.sub(replace, text)


def genevaprose(text, binary, folder, done):
    def replace(m):
        args = commandline(f"{PROGRAM} geneva-star {m['options']} --json", binary)
        values = json.loads(run(args, folder).stdout)
        if values["teff"] is None or values["logg"] is None:
            raise exampleerror(f"geneva-star {m['options']} gives no Teff or log g: {values}")

        def figure(v, decimals):
            return "NA" if v is None else f"{v:.{decimals}f}"

        done.append("geneva-star")
        return substitute(m, {"teff": figure(values["teff"], 0), "eteff": figure(values["eteff"], 0),
                              "logg": figure(values["logg"], 2), "elogg": figure(values["elogg"], 2),
                              "type": values["sptype"]})

    return GENEVAPROSE.sub(replace, text)


def substitute(m, pieces):
    """The text of match m with the named groups in pieces replaced."""
    out, at = [], m.start()
    for name in sorted(pieces, key=m.start):
        out.append(m.string[at:m.start(name)])
        out.append(pieces[name])
        at = m.end(name)
    out.append(m.string[at:m.end()])
    return "".join(out)


def regenerate(text, binary):
    """The README text with every example rewritten from binary's output, and the
    commands of the examples found (in the order of the kinds above)."""
    done = []
    with tempfile.TemporaryDirectory() as folder:
        for kind in (commandoutputs, fileruns, genevaprose):
            before = len(done)
            text = kind(text, binary, folder, done)
            if len(done) == before:
                raise exampleerror(f"no example of the kind {kind.__name__} in the README")
    return text, done


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=str(SOURCE / PROGRAM))
    parser.add_argument("--readme", default=str(SOURCE / "README.md"))
    parser.add_argument("--check", action="store_true",
                        help="only compare; exit code 1 when an example differs")
    a = parser.parse_args()
    readme = pathlib.Path(a.readme)
    text = readme.read_text()
    try:
        new, done = regenerate(text, a.binary)
    except exampleerror as e:
        print(f"{readme}: {e}", file=sys.stderr)
        return 1
    if new == text:
        print(f"{readme}: the examples of {', '.join(done)} are the program's output")
        return 0
    diff = "".join(difflib.unified_diff(text.splitlines(True), new.splitlines(True),
                                        "README.md", "README.md (program output)"))
    if a.check:
        print(diff, end="")
        print(f"{readme}: examples differ from the program's output; "
              f"scripts/readme_examples.py rewrites them", file=sys.stderr)
        return 1
    readme.write_text(new)
    print(diff, end="")
    print(f"{readme}: examples rewritten", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
