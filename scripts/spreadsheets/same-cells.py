#!/usr/bin/python3
"""Whether two tables hold the same cells, empty cells at the ends of rows and empty rows at
the end aside: exit 0 if so, 1 if not.
  same-cells.py A.tsv B DELIMITER   (B separated by DELIMITER)"""
import csv
import sys


def rows(path, delimiter):
    with open(path, newline='', encoding='utf-8') as f:
        table = list(csv.reader(f, delimiter=delimiter))
    table = [row[:max((i + 1 for i, c in enumerate(row) if c != ''), default=0)] for row in table]
    while table and not table[-1]:
        table.pop()
    return table


sys.exit(0 if rows(sys.argv[1], '\t') == rows(sys.argv[2], sys.argv[3]) else 1)
