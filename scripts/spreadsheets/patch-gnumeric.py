#!/usr/bin/python3
"""Puts back into a .gnumeric made by ssconvert from ODS what its import drops: the values of
the cells under a merge. Hidden rows and columns it keeps; this checks they are there.
  patch-gnumeric.py IN.gnumeric OUT.gnumeric HIDDEN 'row,col,value;...'
(HIDDEN: the 0-based numbers of the rows and columns that must be hidden, comma-separated)."""
import gzip
import re
import sys

src, dst, hidden, covered = sys.argv[1:5]
s = gzip.open(src).read().decode()
for n in filter(None, hidden.split(',')):
    for kind in ('Row', 'Col'):
        if not re.search(rf'<gnm:{kind}Info No="{n}" [^>]*Hidden="1"', s):
            sys.exit(f'{src}: {kind.lower()} {n} is not hidden')
for item in filter(None, covered.split(';')):
    r, c, v = item.split(',')
    cell = f'<gnm:Cell Row="{r}" Col="{c}" ValueType="40">{v}</gnm:Cell>\n        '
    # Cells go in row-major order: before the first one after (r, c), else at the end.
    later = [(int(a), int(b)) for a, b in re.findall(r'<gnm:Cell Row="(\d+)" Col="(\d+)"', s)
             if (int(a), int(b)) > (int(r), int(c))]
    anchor = f'<gnm:Cell Row="{later[0][0]}" Col="{later[0][1]}"' if later else '</gnm:Cells>'
    s = s.replace(anchor, cell + anchor, 1)
open(dst, 'w', encoding='utf-8').write(s)
