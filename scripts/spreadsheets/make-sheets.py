#!/usr/bin/python3
"""Writes the sheets the paste cases are copied from, as flat ODF, and beside each what its
paste must land by the rule (tab-separated, the whole block).
  make-sheets.py OUTDIR
Each case comes at two sizes: SIZE 3 (cell (r, c) = 10r + c, the feature at B2) and SIZE 100
(cell (r, c) = 1000r + c, the feature at row 50, column 50). Cases:
  fraction  2.5 in format 0 (shown as 3)              lands 2,5
  red       -7 in format 0;[RED]0 (shown as a red 7)  lands -7
  hidden    the feature's row and column hidden      left out, the rest in place
  merge     a 2 x 2 merge from the feature's cell, the three cells under it holding values
                                                      its value top-left, the covered cells empty
Files: CASE-SIZE.fods, CASE-SIZE.expected.tsv, CASE-SIZE.hidden (the hidden rows and columns,
0-based, for patch-gnumeric.py) and CASE-SIZE.covered (row,col,value of each covered cell)."""
import os
import sys

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N0" number:language="ru" number:country="RU">
   <number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="NRED_P0" number:language="ru" number:country="RU">
   <number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="NRED" number:language="ru" number:country="RU">
   <style:text-properties fo:color="#ff0000"/>
   <number:number number:decimal-places="0" number:min-integer-digits="1"/>
   <style:map style:condition="value()&gt;=0" style:apply-style-name="NRED_P0"/></number:number-style>
  <style:style style:name="whole" style:family="table-cell" style:data-style-name="N0"/>
  <style:style style:name="red" style:family="table-cell" style:data-style-name="NRED"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
"""
TAIL = "</office:spreadsheet></office:body>\n</office:document>\n"


def num(v, style=None):
    s = f' table:style-name="{style}"' if style else ''
    return f'<table:table-cell{s} office:value-type="float" office:value="{v}"/>'


def sheet(case, n):
    """The flat ODF, the block that must land, the hidden rows and columns, the covered cells."""
    base, at = (10, 1) if n == 3 else (1000, 49)
    value = lambda r, c: (r + 1) * base + c + 1
    rows_xml, landed, covered = [], [], []
    hidden = {at} if case == 'hidden' else set()
    for r in range(n):
        cells, row = [], []
        for c in range(n):
            v = str(value(r, c))
            if (r, c) == (at, at) and case == 'fraction':
                cells.append(num('2.5', 'whole'))
                v = '2,5'
            elif (r, c) == (at, at) and case == 'red':
                cells.append(num('-7', 'red'))
                v = '-7'
            elif (r, c) == (at, at) and case == 'merge':
                cells.append(f'<table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2"'
                             f' office:value-type="float" office:value="{v}"/>')
            elif case == 'merge' and r in (at, at + 1) and c in (at, at + 1):
                cells.append(f'<table:covered-table-cell office:value-type="float" office:value="{v}"/>')
                covered.append(f'{r},{c},{v}')
                v = ''
            else:
                cells.append(num(v))
            if c not in hidden:
                row.append(v)
        visibility = ' table:visibility="collapse"' if r in hidden else ''
        rows_xml.append(f'<table:table-row{visibility}>{"".join(cells)}</table:table-row>\n')
        if r not in hidden:
            landed.append(row)
    columns = ''.join('<table:table-column table:visibility="collapse"/>' if c in hidden
                      else '<table:table-column/>' for c in range(n))
    fods = (HEAD + f'<table:table table:name="{case}">{columns}\n' + ''.join(rows_xml) + '</table:table>\n' + TAIL)
    return fods, landed, sorted(hidden), covered


def main():
    out = sys.argv[1]
    for case in ('fraction', 'red', 'hidden', 'merge'):
        for n in (3, 100):
            fods, landed, hidden, covered = sheet(case, n)
            name = os.path.join(out, f'{case}-{n}')
            with open(name + '.fods', 'w', encoding='utf-8') as f:
                f.write(fods)
            with open(name + '.expected.tsv', 'w', encoding='utf-8') as f:
                f.write(''.join('\t'.join(row) + '\n' for row in landed))
            with open(name + '.hidden', 'w') as f:
                f.write(','.join(map(str, hidden)))
            with open(name + '.covered', 'w') as f:
                f.write(';'.join(covered))


main()
