#!/usr/bin/python3
"""Writes the two pages the chromium fixtures were copied from (select all, copy).
  make-pages.py OUTDIR
page.html: a small table with empty cells at a row's start, a colspan, a line break, a no-break
space, U+2212, a number with a hidden digit and a hidden row. wide.html: 200 x 200, row r
(1-based) starting with (r - 1) % 3 + 1 empty cells, the others r * 1000 + c."""
import os
import sys

HEAD = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>{}</title></head><body>\n'
out = sys.argv[1]
with open(os.path.join(out, 'page.html'), 'w', encoding='utf-8') as f:
    f.write(HEAD.format('page') + '''<table border="1">
<tr><td></td><td></td><td>9</td><td>1</td></tr>
<tr><td>10</td><td colspan="2">11</td><td>12</td></tr>
<tr><td>1<br>2</td><td>1&nbsp;234</td><td>\u22124</td><td><span style="display:none">1</span>5</td></tr>
<tr hidden><td>7</td><td>7</td><td>7</td><td>7</td></tr>
<tr><td>&nbsp;</td><td>13</td><td></td><td>14</td></tr>
<tr><td>15</td><td>16</td><td>17</td><td>18</td></tr>
</table>
</body></html>
''')
with open(os.path.join(out, 'wide.html'), 'w', encoding='utf-8') as f:
    f.write(HEAD.format('wide') + '<table border="1">\n')
    for r in range(1, 201):
        empty = (r - 1) % 3 + 1
        f.write('<tr>' + '<td></td>' * empty
                + ''.join(f'<td>{r * 1000 + c}</td>' for c in range(empty + 1, 201)) + '</tr>\n')
    f.write('</table>\n</body></html>\n')
