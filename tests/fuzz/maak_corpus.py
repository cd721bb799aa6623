#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/ (run
again after changing the workbooks of the unit tests; Debian's python3-openpyxl).

xlsx: the workbooks of the .xlsx reader's unit tests (tests/unit/data/werkblad/
maak_werkmappen.py) but the zip bombs, whole, and the parts of some as
fuzz_xlsx.cpp takes them (sheet, shared strings, styles, workbook, its
relationships, separated by NUL bytes). rooster: timetables as mosques write
them, some with a moskee.json before a NUL byte."""
import io
import os
import sys
import tempfile
import zipfile

hier = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(hier, '..', 'unit', 'data', 'werkblad'))
import maak_werkmappen  # noqa: E402

DELEN = ['xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml', 'xl/styles.xml', 'xl/workbook.xml',
         'xl/_rels/workbook.xml.rels']

ROOSTERS = {
    'komma': 'datum,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n'
             '2026-01-06,06:45,08:40,12:41,14:21,16:46,18:31\n',
    'puntkomma_bom': '\ufeffDatum;Fajr;Shuruk;Dhuhr;Asr;Maghrib;Isha\r\n5-1-2026;6:45;8:40;12:40;14:20;16:45;18:30\r\n',
    'tab_ampm': 'Date\tFajr Begins\tSunrise\tZuhr\tAsr\tMaghrib\tIsha\n05/01/2026\t6:45 am\t8:40am\t12:40 PM\t2:20 pm'
                '\t4:45 pm\t6:30 PM\n',
    'iqamah': 'datum,fajr,fajr iqamah,sunrise,dhuhr,dhuhr jamaat,asr,asr iqamah,maghrib,maghrib iqamah,isha,isha iqamah\n'
              '2026-01-05,06:45,+20,08:40,12:40,13:15,14:20,14:35,16:45,+5,18:30,00:15\n'
              '2026-01-06,06:45,na zonsopgang,08:40,12:41,"13:15",14:21,,16:46,+5,18:31,19:00\n',
    'fouten': 'datum,fajr,dhuhr,asr,maghrib,isha\n2026-02-30,06:45,12:40,14:20,16:45,18:30\n'
              '2026-01-05,25:00,12:40,14:20,16:45,18:30\n2026-01-05,06:45,12:40,14:20,16:45,18:30\n'
              '2026-01-05,06:46,12:40,14:20,16:45,18:30\n"2026-01-07,06:45\n',
    'kolommen_json': '{"name": "Moskee", "kolommen": {"fajr": "Ochtend", "isha iqamah": "Isha jamaat"}, '
                     '"iqamah": {"dhuhr": "13:30", "asr": "+10"}}\0'
                     'Dag,Ochtend,Dhuhr,Asr,Maghrib,Isha,Isha jamaat\n2026-01-05,06:45,12:40,14:20,16:45,18:30,19:00\n',
}


def main():
    corpus = os.path.join(hier, 'corpus')
    xlsx = os.path.join(corpus, 'xlsx')
    rooster = os.path.join(corpus, 'rooster')
    os.makedirs(xlsx, exist_ok=True)
    os.makedirs(rooster, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        sys.argv = ['maak_werkmappen.py', tmp]
        maak_werkmappen.main()
        for naam in sorted(os.listdir(tmp)):
            if not naam.endswith('.xlsx') or naam.startswith('zip_bom'):
                continue
            with open(os.path.join(tmp, naam), 'rb') as f:
                data = f.read()
            with open(os.path.join(xlsx, naam), 'wb') as f:
                f.write(data)
            try:
                z = zipfile.ZipFile(io.BytesIO(data))
            except zipfile.BadZipFile:
                continue
            namen = set(z.namelist())
            if 'xl/workbook.xml' not in namen:
                continue
            delen = [z.read(d) if d in namen else b'' for d in DELEN]
            with open(os.path.join(xlsx, naam[:-5] + '.delen'), 'wb') as f:
                f.write(b'\0'.join(delen))
    for naam, tekst in ROOSTERS.items():
        with open(os.path.join(rooster, naam + '.csv'), 'wb') as f:
            f.write(tekst.encode('utf-8'))


if __name__ == '__main__':
    main()
