#!/usr/bin/python3
"""Writes the pages whose tables are copied in chromium, and beside the wide ones what their
paste must land (tab-separated).
  make-pages.py OUTDIR
page.html: a small table with empty cells at a row's start and end, a line break in a cell,
U+2212, a grouped number and a fraction. wide-N.html (N 100 and 200): N x N, row r (1-based)
starting with (r - 1) % 3 + 1 empty cells, the others 1000r + c: chromium's plain text drops a
row's leading empty cells, so only its HTML keeps them in place."""
import os
import sys

HEAD = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>{}</title></head><body>\n'
out = sys.argv[1]
with open(os.path.join(out, 'page.html'), 'w', encoding='utf-8') as f:
    f.write(HEAD.format('page') + '''<table border="1"><tr><td></td><td>2</td><td>3</td></tr>
<tr><td>4</td><td></td><td>6</td></tr><tr><td>7</td><td>8</td><td></td></tr><tr><td></td><td></td><td>9</td></tr>
<tr><td>1<br>2</td><td>&minus;4</td><td>1&nbsp;234</td></tr><tr><td>1,5</td><td>&nbsp;</td><td>5</td></tr></table>
</body></html>
''')
for n in (100, 200):
    rows = [['' if c <= (r - 1) % 3 + 1 else str(r * 1000 + c) for c in range(1, n + 1)] for r in range(1, n + 1)]
    with open(os.path.join(out, f'wide-{n}.html'), 'w', encoding='utf-8') as f:
        f.write(HEAD.format(f'wide-{n}') + '<table border="1">\n'
                + ''.join('<tr>' + ''.join(f'<td>{v}</td>' for v in row) + '</tr>\n' for row in rows)
                + '</table>\n</body></html>\n')
    with open(os.path.join(out, f'wide-{n}.expected.tsv'), 'w', encoding='utf-8') as f:
        f.write(''.join('\t'.join(row) + '\n' for row in rows))
