#!/usr/bin/python3
"""Workbooks for the .xlsx reader's tests, written into the folder given.

A workbook the reader must read, NAME.xlsx, comes with NAME.json: {"rijen":
[[cell text, ...], ...]}, what the reader must give. The others (zip bombs, a
file that is no zip, a DOCTYPE, ...) it must refuse; the test names the reasons.

openpyxl (Debian's python3-openpyxl) is the oracle: it writes the workbooks of
dates and times (turning Python's dates into serial numbers and formats, in
the 1900 and the 1904 date system), and it reads back every workbook built
here part by part (as Excel and LibreOffice write them: rich text, inline
strings, formulas with their values, a first sheet that is not sheet1.xml),
so each file is one a spreadsheet program reads, holding the values expected.
Two workbooks saved by LibreOffice Calc itself are kept beside this script
(maak_libreoffice.sh made them); openpyxl checks them too.

With --corpus DIR it also writes the workbooks as seeds for the fuzzer.
"""
import datetime as dt
import io
import json
import os
import sys
import zipfile

import warnings

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
NS_R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships'

KOP = ['datum', 'fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']


def content_types(bladen, namen):
    soorten = {'xl/sharedStrings.xml': 'sharedStrings', 'xl/styles.xml': 'styles'}
    delen = ''.join(f'<Override PartName="/{n}" ContentType="application/vnd.openxmlformats-officedocument.'
                    f'spreadsheetml.{soorten[n]}+xml"/>' for n in namen if n in soorten)
    delen += ''.join(
        f'<Override PartName="/xl/worksheets/{b}" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        for b in bladen)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            f'{delen}</Types>')


def pakket(delen, bladen=('sheet1.xml',), werkmap_doel='xl/workbook.xml'):
    """A zip of the parts given (name -> text), with the package's own parts."""
    alle = {
        '[Content_Types].xml': content_types(bladen, delen),
        '_rels/.rels': f'<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="{PKG_REL}">'
                       f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="{werkmap_doel}"/>'
                       '</Relationships>',
    }
    alle.update(delen)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        for naam, tekst in alle.items():
            z.writestr(naam, tekst)
    return buf.getvalue()


def werkmap(bladen, date1904=False):
    """workbook.xml: bladen is a list of (name, rId) in the workbook's order."""
    pr = '<workbookPr date1904="1"/>' if date1904 else '<workbookPr/>'
    s = ''.join(f'<sheet name="{n}" sheetId="{i + 1}" r:id="{r}"/>' for i, (n, r) in enumerate(bladen))
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<workbook {NS} {NS_R}>{pr}<sheets>{s}</sheets></workbook>'


def relaties(rels):
    """xl/_rels/workbook.xml.rels: rels is a list of (rId, type, target[, mode])."""
    r = ''.join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{d}"' + (f' TargetMode="{m[0]}"' if m else '') + '/>'
                for i, t, d, *m in rels)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="{PKG_REL}">{r}</Relationships>'


def stijlen(notaties, xfs):
    """styles.xml: notaties {id: code}, xfs the numFmtId of each cell format."""
    n = ''.join(f'<numFmt numFmtId="{i}" formatCode="{c}"/>' for i, c in notaties.items())
    x = ''.join(f'<xf numFmtId="{i}" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' for i in xfs)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<styleSheet {NS}><numFmts count="{len(notaties)}">{n}</numFmts>'
            '<fonts count="1"><font/></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            f'<cellXfs count="{len(xfs)}">{x}</cellXfs></styleSheet>')


def blad(rijen_xml, voorvoegsel=''):
    p = voorvoegsel + ':' if voorvoegsel else ''
    ns = NS.replace('xmlns=', f'xmlns:{voorvoegsel}=') if voorvoegsel else NS
    rijen = rijen_xml.replace('<', f'<{p}').replace(f'<{p}/', f'</{p}') if p else rijen_xml
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<{p}worksheet {ns}><{p}sheetData>{rijen}</{p}sheetData></{p}worksheet>'


def openpyxl_bytes(wb):
    buf = io.BytesIO()
    wb.save(buf)
    return buf.getvalue()


def gelezen(data):
    """The first sheet as openpyxl reads it, values as computed last."""
    warnings.simplefilter('ignore')  # parts written without what openpyxl would add
    wb = openpyxl.load_workbook(io.BytesIO(data), data_only=True)
    ws = wb.worksheets[0]
    return [[c.value for c in rij] for rij in ws.iter_rows()]


# ---- dates and times, written by openpyxl ------------------------------------------
def datums(date1904):
    """A timetable with dates and times in the formats volunteers use."""
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = 'Maart'
    ws.append(KOP)
    verwacht = [KOP]
    datum_vormen = ['yyyy-mm-dd', 'd-m-yyyy', 'dd/mm/yyyy;@', '[$-413]d mmmm yyyy', 14, 'DD-MM-YY']
    tijd_vormen = ['h:mm', 'hh:mm:ss', '[h]:mm', 'h:mm AM/PM', 20, 'HH:MM']
    tijden = [dt.time(5, 29, 45), dt.time(7, 10), dt.time(13, 30), dt.time(16, 5, 29), dt.time(18, 59, 31),
              dt.time(20, 15)]
    for i, vorm in enumerate(datum_vormen):
        dag = dt.date(2024, 3, 1) + dt.timedelta(days=i)
        ws.append([dag] + tijden)
        r = ws.max_row
        ws.cell(r, 1).number_format = openpyxl.styles.numbers.BUILTIN_FORMATS[vorm] if isinstance(vorm, int) else vorm
        for k, tv in enumerate(tijd_vormen):
            v = tijd_vormen[(k + i) % len(tijd_vormen)]
            ws.cell(r, 2 + k).number_format = openpyxl.styles.numbers.BUILTIN_FORMATS[v] if isinstance(v, int) else v
        verwacht.append([dag.isoformat(), '05:30', '07:10', '13:30', '16:05', '19:00', '20:15'])
    # Date and time in one cell; numbers in formats that show no date.
    ws.append([dt.datetime(2024, 3, 31, 2, 59, 59), 0.5, 45352, 12.25, 7, None, 'tekst'])
    r = ws.max_row
    ws.cell(r, 1).number_format = 'yyyy-mm-dd hh:mm'
    ws.cell(r, 2).number_format = '0.00'
    ws.cell(r, 3).number_format = '"dag "0'
    ws.cell(r, 4).number_format = '#,##0.00 [$€-413]'
    ws.cell(r, 5).number_format = '0.00E+00'
    verwacht.append(['2024-03-31 03:00', '0.5', '45352', '12.25', '7', '', 'tekst'])
    data = openpyxl_bytes(wb)
    # openpyxl, reading back, finds the dates and times written (in either system).
    terug = gelezen(data)
    assert terug[1][0].date() == dt.date(2024, 3, 1), terug[1]
    assert terug[1][1] == dt.time(5, 29, 45), terug[1]
    assert terug[len(datum_vormen) + 1][0] == dt.datetime(2024, 3, 31, 2, 59, 59)
    return data, verwacht


# ---- built part by part, as Excel and LibreOffice write them ------------------------------
def teksten():
    """Shared strings (plain, rich-text runs, a phonetic run, escapes, spaces kept),
    inline strings (plain and rich), booleans and an error value."""
    sst = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           f'<sst {NS} count="5" uniqueCount="5">'
           '<si><t>Datum</t></si>'
           '<si><r><rPr><b/></rPr><t>Fa</t></r><r><t xml:space="preserve">jr </t></r><r><t>begin</t></r></si>'
           '<si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si>'
           '<si><t>regel_x000D_twee_x005F_x0041_</t></si>'
           '<si><t xml:space="preserve">  Moskee &amp; "Al-Fath", Tilburg  </t></si>'
           '</sst>')
    rijen = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>'
             '<row r="2"><c r="A2" t="inlineStr"><is><t>inline</t></is></c>'
             '<c r="B2" t="inlineStr"><is><r><t>rij</t></r><r><rPr><i/></rPr><t>k</t></r></is></c>'
             '<c r="D2" t="b"><v>1</v></c><c r="E2" t="b"><v>0</v></c><c r="F2" t="e"><v>#N/A</v></c></row>'
             '<row r="4"><c r="A4" t="s"><v>3</v></c><c r="C4" t="s"><v>4</v></c></row>')
    data = pakket({
        'xl/workbook.xml': werkmap([('Blad1', 'rId1')]),
        'xl/_rels/workbook.xml.rels': relaties([('rId1', 'worksheet', 'worksheets/sheet1.xml'),
                                                ('rId2', 'sharedStrings', 'sharedStrings.xml')]),
        'xl/sharedStrings.xml': sst,
        'xl/worksheets/sheet1.xml': blad(rijen),
    })
    verwacht = [['Datum', 'Fajr begin', '東京'],
                ['inline', 'rijk', '', 'WAAR', 'ONWAAR', '#N/A'],
                [],
                ['regel\rtwee_x0041_', '', '  Moskee & "Al-Fath", Tilburg  ']]
    terug = gelezen(data)
    assert terug[0][:3] == ['Datum', 'Fajr begin', '東京'], terug[0]
    assert terug[1][:2] == ['inline', 'rijk'] and terug[1][3:6] == [True, False, '#N/A'], terug[1]
    assert terug[3][2] == verwacht[3][2], terug[3]
    return data, verwacht


def formules():
    """Formulas with the values Excel computed last (a date, a time, a text, a
    shared formula, a truth) and one never computed (no value: empty)."""
    rijen = ('<row r="1"><c r="A1" t="inlineStr"><is><t>datum</t></is></c>'
             '<c r="B1" t="inlineStr"><is><t>fajr</t></is></c><c r="C1" t="inlineStr"><is><t>som</t></is></c></row>'
             '<row r="2"><c r="A2" s="1"><v>45352</v></c><c r="B2" s="2"><v>0.22916666666666666</v></c>'
             '<c r="C2"><f>1+1</f><v>2</v></c></row>'
             '<row r="3"><c r="A3" s="1"><f t="shared" ref="A3:A4" si="0">A2+1</f><v>45353</v></c>'
             '<c r="B3" s="2"><f>B2+TIME(0,1,0)</f><v>0.2298611111111111</v></c>'
             '<c r="C3" t="str"><f>"na "&amp;"zonsopgang"</f><v>na zonsopgang</v></c></row>'
             '<row r="4"><c r="A4" s="1"><f t="shared" si="0"/><v>45354</v></c>'
             '<c r="B4" s="2"><f>B3+TIME(0,1,0)</f></c><c r="C4" t="b"><f>C2=2</f><v>1</v></c></row>')
    data = pakket({
        'xl/workbook.xml': werkmap([('Blad1', 'rId1')]),
        'xl/_rels/workbook.xml.rels': relaties([('rId1', 'worksheet', 'worksheets/sheet1.xml'),
                                                ('rId2', 'styles', 'styles.xml')]),
        'xl/styles.xml': stijlen({}, [0, 14, 20]),
        'xl/worksheets/sheet1.xml': blad(rijen),
    })
    verwacht = [['datum', 'fajr', 'som'], ['2024-03-01', '05:30', '2'], ['2024-03-02', '05:31', 'na zonsopgang'],
                ['2024-03-03', '', 'WAAR']]
    terug = gelezen(data)
    assert terug[1][0] == dt.datetime(2024, 3, 1) and terug[3][0] == dt.datetime(2024, 3, 3), terug
    assert terug[2][2] == 'na zonsopgang' and terug[3][1] is None and terug[3][2] is True, terug
    return data, verwacht


def tweede_blad():
    """The first sheet in the workbook's order is sheet3.xml (the workbook's part
    named from the package's root, the sheet's part by an absolute name, its
    elements with a prefix, formats as LibreOffice writes them); sheet1.xml is
    another sheet."""
    rijen_goed = ('<row r="1"><c r="A1" t="inlineStr"><is><t>Datum</t></is></c>'
                  '<c r="B1" t="inlineStr"><is><t>Fajr</t></is></c></row>'
                  '<row r="2"><c r="A2" s="1" t="n"><v>45657</v></c><c r="B2" s="2" t="n"><v>0.25</v></c></row>')
    rijen_ander = '<row r="1"><c r="A1" t="inlineStr"><is><t>verkeerd blad</t></is></c></row>'
    data = pakket({
        'xl/workbook.xml': werkmap([('Rooster', 'rId7'), ('Oud', 'rId1')]),
        'xl/_rels/workbook.xml.rels': relaties([('rId1', 'worksheet', 'worksheets/sheet1.xml'),
                                                ('rId7', 'worksheet', '/xl/worksheets/sheet3.xml'),
                                                ('rId2', 'styles', 'styles.xml')]),
        'xl/styles.xml': stijlen({164: 'YYYY\\-MM\\-DD', 165: '[$-413]HH:MM;@'}, [0, 164, 165]),
        'xl/worksheets/sheet1.xml': blad(rijen_ander),
        'xl/worksheets/sheet3.xml': blad(rijen_goed, voorvoegsel='x'),
    }, bladen=('sheet1.xml', 'sheet3.xml'), werkmap_doel='/xl/workbook.xml')
    verwacht = [['Datum', 'Fajr'], ['2024-12-31', '06:00']]
    terug = gelezen(data)
    assert terug[0] == ['Datum', 'Fajr'] and terug[1][0] == dt.datetime(2024, 12, 31), terug
    return data, verwacht


# ---- saved by LibreOffice Calc itself (maak_libreoffice.sh), kept in the tree ------------------
LIBREOFFICE = [['Datum', 'Fajr', 'Shuruk', 'Dhuhr', 'Asr', 'Maghrib', 'Isha', 'Opmerking'],
               ['2024-03-01', '05:30', '07:10', '13:30', '16:05', '19:00', '20:15', 'Eerste dag, "vrijdag"'],
               ['2024-03-02', '05:28', '07:08', '13:30', '16:06', '19:02', '20:16', '#VALUE!']]


def libreoffice(naam):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), naam + '.xlsx'), 'rb') as f:
        data = f.read()
    terug = gelezen(data)
    assert terug[1][0] == dt.datetime(2024, 3, 1) and terug[2][0] == dt.datetime(2024, 3, 2), terug
    assert terug[1][1] == dt.time(5, 29, 45) and terug[1][7] == LIBREOFFICE[1][7], terug
    return data, LIBREOFFICE


# ---- what is refused ------------------------------------------------------------------
def zip_bom(mib=60):
    """A workbook whose sheet inflates to 60 MiB (from some 60 KiB)."""
    buf = io.BytesIO()
    eenvoudig = pakket({'xl/workbook.xml': werkmap([('Blad1', 'rId1')]),
                        'xl/_rels/workbook.xml.rels': relaties([('rId1', 'worksheet', 'worksheets/sheet1.xml')])})
    with zipfile.ZipFile(io.BytesIO(eenvoudig)) as bron, zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
        for info in bron.infolist():
            z.writestr(info.filename, bron.read(info))
        z.writestr('xl/worksheets/sheet1.xml', blad('') + ' ' * (mib << 20))
    return buf.getvalue()


def zip_bom_verzwegen():
    """A bomb of 40 MiB (within the limit for all parts), its sheet saying it
    holds 1000 bytes (local and central headers alike): only counting each part
    while inflating finds it, before it is inflated."""
    data = bytearray(zip_bom(40))
    naam = b'xl/worksheets/sheet1.xml'
    lokaal = data.index(b'PK\x03\x04' + b'\x14\x00')
    while True:
        n = int.from_bytes(data[lokaal + 26:lokaal + 28], 'little')
        if data[lokaal + 30:lokaal + 30 + n] == naam:
            data[lokaal + 22:lokaal + 26] = (1000).to_bytes(4, 'little')
            break
        lokaal = data.index(b'PK\x03\x04', lokaal + 4)
    centraal = data.index(b'PK\x01\x02')
    while True:
        n = int.from_bytes(data[centraal + 28:centraal + 30], 'little')
        if data[centraal + 46:centraal + 46 + n] == naam:
            data[centraal + 24:centraal + 28] = (1000).to_bytes(4, 'little')
            break
        centraal = data.index(b'PK\x01\x02', centraal + 4)
    return bytes(data)


def enkel_blad(rijen, **extra):
    delen = {'xl/workbook.xml': werkmap([('Blad1', 'rId1')]),
             'xl/_rels/workbook.xml.rels': relaties([('rId1', 'worksheet', 'worksheets/sheet1.xml')]),
             'xl/worksheets/sheet1.xml': blad(rijen)}
    delen.update(extra)
    return pakket(delen)


def main():
    uit = sys.argv[1]
    corpus = sys.argv[sys.argv.index('--corpus') + 1] if '--corpus' in sys.argv else None
    os.makedirs(uit, exist_ok=True)
    gevallen = {}
    for naam, maak in [('datums', lambda: datums(False)), ('datums1904', lambda: datums(True)),
                       ('teksten', teksten), ('formules', formules), ('tweede_blad', tweede_blad),
                       ('libreoffice', lambda: libreoffice('libreoffice')),
                       ('libreoffice1904', lambda: libreoffice('libreoffice1904'))]:
        data, verwacht = maak()
        gevallen[naam] = (data, {'rijen': verwacht})
    geldig = ('<row r="1"><c r="A1" t="inlineStr"><is><t>datum</t></is></c></row>')
    weigeren = {
        'zip_bom': zip_bom(),
        'zip_bom_verzwegen': zip_bom_verzwegen(),
        'geen_zip': b'datum,fajr,dhuhr\n2024-03-01,05:30,13:30\n',
        'leeg': b'',
        'xls': b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(504),
        'afgebroken': gevallen['teksten'][0][:600],
        'geen_werkmap': pakket({'word/document.xml': '<document/>'}, werkmap_doel='word/document.xml'),
        'doctype': enkel_blad(geldig, **{'xl/worksheets/sheet1.xml':
                                          '<?xml version="1.0"?>\n<!DOCTYPE w [<!ENTITY e SYSTEM "file:///etc/passwd">]>'
                                          f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr">'
                                          '<is><t>&e;</t></is></c></row></sheetData></worksheet>'}),
        'extern_blad': enkel_blad(geldig, **{'xl/_rels/workbook.xml.rels': relaties(
            [('rId1', 'worksheet', 'file:///etc/passwd', 'External')])}),
        'rij_te_ver': enkel_blad('<row r="100001"><c r="A100001" t="inlineStr"><is><t>x</t></is></c></row>'),
        'rijnummer_te_groot': enkel_blad('<row r="9223372036854775807"/><row><c t="inlineStr"><is><t>x</t></is></c>'
                                         '</row>'),
        'gedeelde_tekst_ontbreekt': enkel_blad('<row r="1"><c r="A1" t="s"><v>3</v></c></row>'),
        'ongeldige_xml': enkel_blad('<row r="1"><c r="A1"><v>1</c></row>'),
    }
    for naam, data in weigeren.items():
        gevallen[naam] = (data, None)
    for naam, (data, verwacht) in gevallen.items():
        with open(os.path.join(uit, naam + '.xlsx'), 'wb') as f:
            f.write(data)
        if verwacht:
            with open(os.path.join(uit, naam + '.json'), 'w', encoding='utf-8') as f:
                json.dump(verwacht, f, ensure_ascii=False)
    if corpus:
        os.makedirs(corpus, exist_ok=True)
        for naam, (data, _) in gevallen.items():
            if len(data) <= 64 << 10:
                with open(os.path.join(corpus, naam + '.xlsx'), 'wb') as f:
                    f.write(data)


if __name__ == '__main__':
    main()
