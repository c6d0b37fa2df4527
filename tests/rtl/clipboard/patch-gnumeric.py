import gzip, re, sys
# gnumeric stores a filter value in ValueType0 and its type in Value0 (reversed, kept for old files)
"""patch-gnumeric.py IN OUT N FILTERVALUE COVERED  -- rows 2 and 4 hidden, a filter 'A != FILTERVALUE',
covered cells (row,col,value;...) added: what ssconvert's ODS import dropped."""
src, dst, n, fv, cov = sys.argv[1:6]
s = gzip.open(src).read().decode()
n = int(n)
if fv:
    s = re.sub(r'<gnm:RowInfo No="0" Unit="([\d.]+)" Count="\d+"/>',
               lambda m: (f'<gnm:RowInfo No="0" Unit="{m[1]}"/><gnm:RowInfo No="1" Unit="{m[1]}" Hidden="1"/>'
                          f'<gnm:RowInfo No="2" Unit="{m[1]}"/><gnm:RowInfo No="3" Unit="{m[1]}" Hidden="1"/>'
                          f'<gnm:RowInfo No="4" Unit="{m[1]}" Count="{n-4}"/>'), s)
    s = re.sub(r'(<gnm:Filter Area="[^"]+")/>',
               rf'\1><gnm:Field Index="0" Type="expr" Op0="ne" ValueType0="{fv}" Value0="40"/></gnm:Filter>', s)
for item in filter(None, cov.split(';')):
    r, c, v = item.split(',')
    cells = re.findall(r'<gnm:Cell Row="(\d+)" Col="(\d+)"', s)
    # insert before the first cell that comes after (r, c) in row-major order
    anchor = next(f'<gnm:Cell Row="{a}" Col="{b}"' for a, b in cells if (int(a), int(b)) > (int(r), int(c)))
    s = s.replace(anchor, f'<gnm:Cell Row="{r}" Col="{c}" ValueType="40">{v}</gnm:Cell>\n        ' + anchor, 1)
open(dst, 'w').write(s)
