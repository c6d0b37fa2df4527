#!/usr/bin/python3
"""Writes the flat ODF sheets the clipboard fixtures were copied from.
  make-sheets.py OUTDIR
formats.fods, hidden.fods, merge.fods, mixed.fods (6 x 6) and mixed-100.fods (100 x 100,
its top-left 6 x 6 the same as mixed.fods, the hidden row and column, the filtered row,
the merge, 2.5 and -7 at the same places)."""
import os
import sys

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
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
  <number:date-style style:name="NDATE" number:language="ru" number:country="RU">
   <number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/>
   <number:text>.</number:text><number:year number:style="long"/></number:date-style>
  <number:percentage-style style:name="NPCT" number:language="ru" number:country="RU">
   <number:number number:decimal-places="0" number:min-integer-digits="1"/><number:text>%</number:text>
  </number:percentage-style>
  <number:currency-style style:name="NRUB" number:language="ru" number:country="RU">
   <number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>
   <number:text> </number:text><number:currency-symbol number:language="ru" number:country="RU">₽</number:currency-symbol>
  </number:currency-style>
  <number:boolean-style style:name="NBOOL" number:language="ru" number:country="RU"><number:boolean/></number:boolean-style>
  <number:number-style style:name="NSCI" number:language="ru" number:country="RU">
   <number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/>
  </number:number-style>
  <number:number-style style:name="NGROUP" number:language="ru" number:country="RU">
   <number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <style:style style:name="whole" style:family="table-cell" style:data-style-name="N0"/>
  <style:style style:name="red" style:family="table-cell" style:data-style-name="NRED"/>
  <style:style style:name="date" style:family="table-cell" style:data-style-name="NDATE"/>
  <style:style style:name="percent" style:family="table-cell" style:data-style-name="NPCT"/>
  <style:style style:name="rouble" style:family="table-cell" style:data-style-name="NRUB"/>
  <style:style style:name="bool" style:family="table-cell" style:data-style-name="NBOOL"/>
  <style:style style:name="sci" style:family="table-cell" style:data-style-name="NSCI"/>
  <style:style style:name="grouped" style:family="table-cell" style:data-style-name="NGROUP"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
"""
TAIL = "</office:spreadsheet></office:body>\n</office:document>\n"


def num(v, style=None):
    s = f' table:style-name="{style}"' if style else ''
    return f'<table:table-cell{s} office:value-type="float" office:value="{v}"/>'


def covered(v):
    return f'<table:covered-table-cell office:value-type="float" office:value="{v}"/>'


def table(name, rows, columns=None, ranges=''):
    cols = columns or ''
    body = ''.join(
        f'<table:table-row{attrs}>{"".join(cells)}</table:table-row>\n' for attrs, cells in rows)
    return f'<table:table table:name="{name}">{cols}\n{body}</table:table>\n{ranges}'


def columns(n, hidden=()):
    return ''.join('<table:table-column table:visibility="collapse"/>' if c in hidden
                   else '<table:table-column/>' for c in range(1, n + 1))


def autofilter(name, last_col, last_row, field, not_value):
    return (f'<table:database-ranges><table:database-range table:name="__Anonymous_Sheet_DB__0"'
            f" table:target-range-address=\"'{name}'.A1:'{name}'.{last_col}{last_row}\""
            f' table:display-filter-buttons="true"><table:filter><table:filter-condition'
            f' table:field-number="{field}" table:value="{not_value}" table:operator="!="'
            f' table:data-type="number"/></table:filter></table:database-range></table:database-ranges>\n')


def formats():
    row1 = [num('2.5', 'whole'), num('-7', 'red'),
            '<table:table-cell office:value-type="string"><text:p>007</text:p></table:table-cell>',
            '<table:table-cell table:style-name="date" office:value-type="date" office:date-value="2027-01-05"/>']
    row2 = ['<table:table-cell table:style-name="percent" office:value-type="percentage" office:value="0.5"/>',
            '<table:table-cell table:style-name="rouble" office:value-type="currency" office:currency="RUB"'
            ' office:value="12.5"/>',
            '<table:table-cell table:style-name="bool" office:value-type="boolean" office:boolean-value="true"/>',
            '<table:table-cell table:formula="of:=1/0"/>']
    row3 = [num('1000', 'sci'), num('1234567', 'grouped'), num('1.5'), '<table:table-cell/>']
    row4 = [num('-12'), num('3'), num('4'), num('5')]
    return table('formats', [('', r) for r in (row1, row2, row3, row4)])


def grid(r, c, base):
    return r * base + c


def hidden():
    rows = []
    for r in range(1, 6):
        attrs = ' table:visibility="collapse"' if r == 2 else ' table:visibility="filter"' if r == 4 else ''
        rows.append((attrs, [num(grid(r, c, 10)) for c in range(1, 6)]))
    return table('hidden', rows, columns(5, hidden=(3,)), autofilter('hidden', 'E', 5, 0, 41))


def merge():
    rows = []
    for r in range(1, 5):
        cells = []
        for c in range(1, 5):
            v = grid(r, c, 10)
            if (r, c) == (2, 2):
                cells.append(f'<table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2"'
                             f' office:value-type="float" office:value="{v}"/>')
            elif r in (2, 3) and c in (2, 3):
                cells.append(covered(v))
            else:
                cells.append(num(v))
        rows.append(('', cells))
    return table('merge', rows)


def mixed(name, n):
    """Row 2 and column C hidden, row 4 left out by the autofilter (A4 is 4001), D5:E6 merged
    with values under it, A5 2.5 shown as 3, B6 -7 shown as a red 7; elsewhere r * 1000 + c."""
    rows = []
    for r in range(1, n + 1):
        attrs = ' table:visibility="collapse"' if r == 2 else ' table:visibility="filter"' if r == 4 else ''
        cells = []
        for c in range(1, n + 1):
            v = grid(r, c, 1000)
            if (r, c) == (5, 1):
                cells.append(num('2.5', 'whole'))
            elif (r, c) == (6, 2):
                cells.append(num('-7', 'red'))
            elif (r, c) == (5, 4):
                cells.append(f'<table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2"'
                             f' office:value-type="float" office:value="{v}"/>')
            elif r in (5, 6) and c in (4, 5):
                cells.append(covered(v))
            else:
                cells.append(num(v))
        rows.append((attrs, cells))
    last = ''
    k = n
    while k:
        k, m = divmod(k - 1, 26)
        last = chr(65 + m) + last
    return table(name, rows, columns(n, hidden=(3,)), autofilter(name, last, n, 0, 4001))


def main():
    out = sys.argv[1]
    for name, body in (('formats', formats()), ('hidden', hidden()), ('merge', merge()),
                       ('mixed', mixed('mixed', 6)), ('mixed-100', mixed('mixed100', 100))):
        with open(os.path.join(out, name + '.fods'), 'w', encoding='utf-8') as f:
            f.write(HEAD + body + TAIL)


main()
