#!/usr/bin/python3
"""What landed in the window beside what the rule says must, both tab-separated (the window's
own copy: a cell holding a tab or a line break is quoted), the grid's empty margin aside.
  landed.py LANDED.tsv EXPECTED        (EXPECTED: a file, or 'row / row' of 'cell|cell')
Prints what landed: a small block cell by cell (row / row, cell | cell, an empty cell as _,
a line break as ⏎),
a large one by its size and, where it differs from the rule, the first cell that does and
how many do. Exits 0 when every cell is as the rule says."""
import csv
import os
import sys


def trimmed(table):
    table = [row[:max((i + 1 for i, c in enumerate(row) if c != ''), default=0)] for row in table]
    while table and not table[-1]:
        table.pop()
    return table


def read(path):
    with open(path, newline='', encoding='utf-8') as f:
        return trimmed(list(csv.reader(f, delimiter='\t')))


def shown(table, width):
    return ' / '.join('|'.join(cell.replace('\n', '⏎') or '_' for cell in row + [''] * (width - len(row)))
                      for row in table)


def size(table):
    return f'{len(table)} x {max((len(row) for row in table), default=0)}'


landed = read(sys.argv[1])
rule = sys.argv[2]
expected = (read(rule) if os.path.isfile(rule)
            else trimmed([row.replace('⏎', '\n').split('|') for row in rule.split(' / ')]))
small = len(expected) <= 8 and all(len(row) <= 8 for row in expected)
width = max((len(row) for row in landed + expected), default=0)
if landed == expected:
    print(shown(landed, width) if small else f'{size(landed)}, cell for cell')
    sys.exit(0)
if small:
    print(f'{shown(landed, width)}   (the rule: {shown(expected, width)})')
    sys.exit(1)
cell = lambda table, r, c: table[r][c] if r < len(table) and c < len(table[r]) else ''
differ = [(r, c) for r in range(max(len(landed), len(expected)))
          for c in range(max(len(cell_row) for cell_row in (landed + expected)))
          if cell(landed, r, c) != cell(expected, r, c)]
r, c = differ[0]
print(f'{size(landed)} (the rule: {size(expected)}); {len(differ)} {"cell" if len(differ) == 1 else "cells"}'
      f' otherwise, the first at row {r + 1}, column {c + 1}: "{cell(landed, r, c)}"'
      f' (the rule: "{cell(expected, r, c)}")')
sys.exit(1)
