#!/usr/bin/env bash
# Remakes libreoffice.xlsx and libreoffice1904.xlsx beside this script: the
# timetable of libreoffice.fods (dates, times, text with formatting, a formula,
# a second sheet) saved as .xlsx by LibreOffice Calc itself (Debian's
# libreoffice-calc-nogui, only needed to remake them), the second with the
# 1904 date system (a null date of 1904-01-01). Run by hand; the results are kept.
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$hier/libreoffice.fods" "$tmp/libreoffice.fods"
sed 's|<office:spreadsheet>|<office:spreadsheet><table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>|' \
  "$hier/libreoffice.fods" >"$tmp/libreoffice1904.fods"
for naam in libreoffice libreoffice1904; do
  HOME=$tmp soffice --headless --norestore --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir "$tmp" "$tmp/$naam.fods" >/dev/null
  cp "$tmp/$naam.xlsx" "$hier/$naam.xlsx"
done
