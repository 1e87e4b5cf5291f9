"""Helpers of the table tests: star files and result files as Python values."""
import math


def splitline(line):
    """Fields of a comma-separated line; a field opening with a double quote keeps its
    commas up to a quote directly followed by a comma (the quotes are dropped)."""
    fields, at = [], 0
    while at <= len(line):
        if at < len(line) and line[at] == '"':
            close = line.find('",', at + 1)
            if close < 0:
                fields.append(line[at + 1:].rstrip('"'))
                break
            fields.append(line[at + 1:close])
            at = close + 2
            continue
        end = line.find(",", at)
        if end < 0:
            fields.append(line[at:])
            break
        fields.append(line[at:end])
        at = end + 1
    return fields


def readresult(path):
    """Header names and rows (lists of field texts) of a comma-separated result file."""
    with open(path, newline="") as f:
        lines = [l.rstrip("\r\n") for l in f]
    header = splitline(lines[0])
    # Every name is followed by a comma; the empty fields after the last name are no columns.
    while header and header[-1] == "":
        header.pop()
    # A star that is not reduced has no calibration columns: they are nulls.
    rows = [splitline(l)[: len(header)] for l in lines[1:]]
    return header, [r + [""] * (len(header) - len(r)) for r in rows]


def csvnumber(text):
    text = text.strip()
    return math.nan if text in ("", "NA") else float(text)


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b
