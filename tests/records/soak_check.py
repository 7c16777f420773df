#!/usr/bin/python3
"""Checks the table the soak stations shared against their logs.

Usage: soak_check.py DIR TOOLS_DIR LOCK_WAIT_MS SECONDS

Reads DIR/soak.dbf with python3-dbfread and python3-dbf, walks DIR/byname.ntx
and DIR/bynum.ntx with ntx-walk, and compares all of it with the stations'
logs (DIR/station*.log). Prints the figures; exits 1 with every fault found.
"""
import glob
import os
import struct
import subprocess
import sys

import dbf
import dbfread

FIRST_RECORDS = 20
NAME_WIDTH = 12
NUMBER_WIDTH = 8


def read_logs(folder):
    """Last write per (recno, field), refused values, refusal waits, counts."""
    last = {}
    refused = []
    waits = []
    writes = appends = 0
    for path in sorted(glob.glob(os.path.join(folder, "station*.log"))):
        with open(path, encoding="latin-1") as log:
            for line in log:
                parts = line.rstrip("\n").split(" ", 4)
                kind, recno, field = parts[0], int(parts[1]), parts[2]
                if kind == "A":
                    appends += 1
                elif kind == "W":
                    writes += 1
                    nanos, value = int(parts[3]), parts[4] if len(parts) > 4 else ""
                    if (recno, field) not in last or last[(recno, field)][0] < nanos:
                        last[(recno, field)] = (nanos, value)
                else:
                    refused.append((recno, field, parts[4] if len(parts) > 4 else ""))
                    if int(parts[3]) > 0:
                        waits.append(int(parts[3]))
    return last, refused, waits, writes, appends


def raw_records(path):
    """Deletion marks and the header's count, read byte by byte."""
    with open(path, "rb") as table:
        data = table.read()
    count, header_length, record_length = struct.unpack("<IHH", data[4:12])
    marks = [data[header_length + i * record_length:header_length + i * record_length + 1] == b"*"
             for i in range(count)]
    return count, marks, len(data) == header_length + count * record_length + 1 and data[-1:] == b"\x1a"


def expected_values(recno, last):
    """What each field must hold after the logged writes."""
    first = recno <= FIRST_RECORDS
    expected = {
        "NAME": "START%d" % recno if first else "",
        "NUM": str(recno * 7 % 13) if first else None,
        "NOTES": "first memo %d" % recno if first else "",
        "*": "0",
    }
    for field in expected:
        if (recno, field) in last:
            expected[field] = last[(recno, field)][1]
    return expected


def number_text(value):
    return None if value is None else str(int(value))


def main():
    folder, tools, lock_wait_ms, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    table_path = os.path.join(folder, "soak.dbf")
    last, refused, waits, writes, appends = read_logs(folder)
    faults = []

    count, marks, whole = raw_records(table_path)
    if not whole:
        faults.append("the file is not its header, its counted records and the end marker")

    # python3-dbfread: every record, deleted ones too (in file order).
    reader = dbfread.DBF(table_path, load=True, char_decode_errors="strict")
    live, gone = list(reader.records), list(reader.deleted)
    if len(live) + len(gone) != count:
        faults.append("dbfread reads %d records, the header counts %d" % (len(live) + len(gone), count))
    by_recno = {}
    for recno, deleted in enumerate(marks, 1):
        source = gone if deleted else live
        if source:
            by_recno[recno] = source.pop(0)

    # python3-dbf: the same records and marks.
    other = dbf.Table(table_path)
    other.open(dbf.READ_ONLY)
    if len(other) != count:
        faults.append("python3-dbf reads %d records, the header counts %d" % (len(other), count))
    lost = 0
    names, numbers = {}, {}
    for recno in range(1, count + 1):
        expected = expected_values(recno, last)
        record = by_recno.get(recno, {})
        second = other[recno - 1]
        got = {
            "NAME": (record.get("NAME") or "").rstrip(),
            "NUM": number_text(record.get("NUM")),
            "NOTES": record.get("NOTES") or "",
            "*": "1" if marks[recno - 1] else "0",
        }
        seen_by_dbf = {
            "NAME": (second["name"] or "").rstrip(),
            "NUM": number_text(second["num"]),
            "NOTES": (second["notes"] or "").rstrip(),
            "*": "1" if dbf.is_deleted(second) else "0",
        }
        for field, value in expected.items():
            if got[field] != value:
                lost += 1
                faults.append("record %d %s: dbfread reads %r, the last write was %r" %
                              (recno, field, got[field][:40] if got[field] else got[field], value and value[:40]))
            if seen_by_dbf[field] != (value.rstrip() if isinstance(value, str) else value):
                faults.append("record %d %s: python3-dbf reads %r, the last write was %r" %
                              (recno, field, seen_by_dbf[field] and seen_by_dbf[field][:40], value and value[:40]))
        names[recno] = got["NAME"].ljust(NAME_WIDTH)
        numbers[recno] = (got["NUM"] or "").rjust(NUMBER_WIDTH)
    other.close()

    finals = {(recno, field): value for recno in range(1, count + 1)
              for field, value in expected_values(recno, last).items()}
    written_refused = 0
    for recno, field, value in refused:
        if field in ("NAME", "NUM", "NOTES") and finals.get((recno, field)) == value.split(" (")[0]:
            # A refused value never reaches the file; values are unique.
            written_refused += 1
            faults.append("record %d %s holds %r, which was refused" % (recno, field, value[:40]))

    # Both indexes: one entry per record, in key order, each with the key
    # its record holds.
    for index, keys in (("byname.ntx", names), ("bynum.ntx", numbers)):
        walk = subprocess.run([os.path.join(tools, "ntx-walk"), os.path.join(folder, index)],
                              capture_output=True, text=True, encoding="latin-1")
        if walk.returncode != 0:
            faults.append("%s does not walk: %s" % (index, walk.stderr.strip()))
            continue
        entries = [line.split("\t", 1) for line in walk.stdout.splitlines()]
        walked = [(key, int(recno)) for recno, key in entries]
        if sorted(r for _, r in walked) != list(range(1, count + 1)):
            faults.append("%s holds %d entries for %d records (or not one per record)" %
                          (index, len(walked), count))
        if any(walked[i][0] > walked[i + 1][0] for i in range(len(walked) - 1)):
            faults.append("%s is not in key order" % index)
        for key, recno in walked:
            if recno in keys and key.rstrip() != keys[recno].rstrip():
                faults.append("%s: record %d under %r, it holds %r" % (index, recno, key, keys[recno]))

    early = [w for w in waits if w < lock_wait_ms]
    if early:
        faults.append("%d locks refused before the %d ms wait ran out" % (len(early), lock_wait_ms))

    print("soak: %s s, %d writes, %d appends, %d refusals (longest wait %d ms), %d records, "
          "%d lost updates, %d refused values written, indexes checked: 2" %
          (seconds, writes, appends, len(refused), max(waits or [0]), count, lost, written_refused))
    for recno, field, value in refused[:10]:
        print("refused: record %d %s ...%s" % (recno, field, value[-200:]))
    for fault in faults[:40]:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
