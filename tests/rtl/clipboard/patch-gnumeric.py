#!/usr/bin/python3
"""Puts back what ssconvert's ODS import drops, so gnumeric shows the same sheet as Calc:
hidden rows 2 and 4, the autofilter's condition (A != FILTERVALUE), the values under a merge.
  patch-gnumeric.py IN.gnumeric OUT.gnumeric ROWS FILTERVALUE 'row,col,value;...'
(rows and columns 0-based; FILTERVALUE empty for no hidden rows and no filter)."""
import gzip
import re
import sys

src, dst, rows, filter_value, covered = sys.argv[1:6]
s = gzip.open(src).read().decode()
rows = int(rows)
if filter_value:
    s = re.sub(r'<gnm:RowInfo No="0" Unit="([\d.]+)" Count="\d+"/>',
               lambda m: (f'<gnm:RowInfo No="0" Unit="{m[1]}"/><gnm:RowInfo No="1" Unit="{m[1]}" Hidden="1"/>'
                          f'<gnm:RowInfo No="2" Unit="{m[1]}"/><gnm:RowInfo No="3" Unit="{m[1]}" Hidden="1"/>'
                          f'<gnm:RowInfo No="4" Unit="{m[1]}" Count="{rows - 4}"/>'), s)
    # gnumeric keeps a filter's value in ValueType0 and its type in Value0 (reversed, for old files).
    s = re.sub(r'(<gnm:Filter Area="[^"]+")/>',
               rf'\1><gnm:Field Index="0" Type="expr" Op0="ne" ValueType0="{filter_value}" Value0="40"/></gnm:Filter>', s)
for item in filter(None, covered.split(';')):
    r, c, v = item.split(',')
    cells = re.findall(r'<gnm:Cell Row="(\d+)" Col="(\d+)"', s)
    # Cells go in row-major order: before the first one after (r, c).
    anchor = next(f'<gnm:Cell Row="{a}" Col="{b}"' for a, b in cells if (int(a), int(b)) > (int(r), int(c)))
    s = s.replace(anchor, f'<gnm:Cell Row="{r}" Col="{c}" ValueType="40">{v}</gnm:Cell>\n        ' + anchor, 1)
open(dst, 'w').write(s)
