#!/usr/bin/python3
"""A watch record with a row of every kind, read as another program would: Python's csv module
(`csv`), or pandas.read_csv (`pandas`, skipped with status 77 where pandas is not installed)."""
import csv
import math
import subprocess
import sys
import tempfile

HEADER = ["utc", "count", "ticks", "module_s", "pc_s", "offset_ms", "note"]
# The kinds of row that record_kinds writes, each note a phrase of its own.
NOTES = {"", "torn reading", "no module answers", "PC clock jump of +0.600 s", "module step of +0.030 s",
         "module reset", "module stopped", "module started", "record continued"}


def check_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == HEADER, rows[0]
    notes = set()
    for number, row in enumerate(rows[1:], start=2):
        assert len(row) == len(HEADER), f"line {number}: {row}"
        field = dict(zip(HEADER, row))
        notes.add(field["note"])
        assert "," not in field["note"], f"line {number}: {field['note']}"
        for name in ("count", "ticks", "module_s", "pc_s", "offset_ms"):
            if field[name] != "":
                assert math.isfinite(float(field[name])), f"line {number}: {name} {field[name]}"
        if field["note"] == "no module answers":
            assert field["count"] == field["ticks"] == field["module_s"] == field["offset_ms"] == "", row
        assert field["pc_s"] != "", row
        assert field["offset_ms"] == "" or field["count"] != "", row
    assert notes == NOTES, f"kinds missing or new: {notes ^ NOTES}"
    return len(rows) - 1


def check_pandas(path, rows):
    try:
        import pandas
    except ImportError:
        print("pandas is not installed (Debian python3-pandas)")
        sys.exit(77)
    table = pandas.read_csv(path)
    assert list(table.columns) == HEADER, table.columns
    assert len(table) == rows, len(table)
    for name in ("count", "ticks", "module_s", "pc_s", "offset_ms"):
        assert pandas.api.types.is_numeric_dtype(table[name]), f"{name}: {table[name].dtype}"
    assert table["count"].max() < 2**31, "no count that looks real where none was read"


def main():
    writer, reader = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        path = folder + "/kinds.csv"
        subprocess.run([writer, path], check=True)
        rows = check_csv(path)
        if reader == "pandas":
            check_pandas(path, rows)
    print(f"{rows} rows read by {reader}")


main()
