#!/usr/bin/env node
// Writes the reference schedules that tests/unit/test_berekening.cpp compares
// the on-device calculation with: the `adhan` library (4.x, Meeus-based
// astronomy) with the parameters of each computed source, each time written as
// HH:MM of the case's own IANA time zone.
//
// Usage: node tools/adhan_fixture/maak_fixture.mjs [output file]
// Default output: tests/unit/data/berekening_adhan.json. The library is
// installed with npm into a temporary directory (ADHAN_DIR names an existing
// directory holding node_modules/adhan instead); nothing lands in the tree.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The library reads the calendar date through the local-time getters of Date:
// a fixed zone without daylight saving keeps every date at its own midnight.
process.env.TZ = 'UTC';

const HIER = path.dirname(fileURLToPath(import.meta.url));
const BRON = path.resolve(HIER, '..', '..');
const UIT = path.resolve(process.argv[2] ?? path.join(BRON, 'tests/unit/data/berekening_adhan.json'));

function laad_adhan() {
  let dir = process.env.ADHAN_DIR;
  let tijdelijk = null;
  if (!dir) {
    tijdelijk = fs.mkdtempSync(path.join(os.tmpdir(), 'adhan-'));
    dir = tijdelijk;
    const r = spawnSync('npm', ['install', '--no-audit', '--no-fund', '--no-save', '--prefix', dir, 'adhan@4'],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    if (r.status !== 0) throw new Error('npm install adhan@4 failed');
  }
  const require = createRequire(path.join(dir, 'index.js'));
  const adhan = require('adhan');
  const inwendig = (bestand) => require(path.join(dir, 'node_modules/adhan/lib/cjs', bestand)).default;
  adhan.intern = { Astronomical: inwendig('Astronomical.js'), SolarCoordinates: inwendig('SolarCoordinates.js') };
  const versie = JSON.parse(fs.readFileSync(path.join(dir, 'node_modules/adhan/package.json'), 'utf8')).version;
  if (!versie.startsWith('4.')) throw new Error(`adhan ${versie} is not 4.x`);
  return { adhan, versie, tijdelijk };
}

// ---- the sources, as the widget reads them from its settings ----------------
// Minute adjustments in the order fajr, sunrise, dhuhr, asr, maghrib, isha.
const BRONNEN = {
  zarvo: { fajr: 18, isha: 17, correctie: [0, 0, 0, 0, 0, 0] },
  awqati: { fajr: 19, isha: 17, correctie: [0, 0, 5, 0, 5, 0] },
  diyanet: { fajr: 18, isha: 17, correctie: [0, -7, 5, 4, 7, 0] },
};

function hoek(waarde, standaard) {
  if (waarde === undefined || waarde === null) return standaard;
  const h = typeof waarde === 'string' ? Number(waarde.trim()) : waarde;
  if (typeof h !== 'number' || !Number.isFinite(h) || h <= 0 || h >= 90) {
    throw new Error(`the fixture holds usable angles only: ${JSON.stringify(waarde)}`);
  }
  return h;
}

function parameters(adhan, instellingen) {
  const m = instellingen.methode;
  const b = m === 'custom'
    ? { fajr: hoek(instellingen.fajr_angle, 9), isha: hoek(instellingen.isha_angle, 12), correctie: [0, 0, 0, 0, 0, 0] }
    : BRONNEN[m];
  if (!b) throw new Error(`not a computed source: ${m}`);
  const p = new adhan.CalculationParameters('Other', b.fajr, b.isha);
  p.madhab = adhan.Madhab.Shafi;
  p.highLatitudeRule = adhan.HighLatitudeRule.TwilightAngle;
  p.polarCircleResolution = adhan.PolarCircleResolution.Unresolved;
  p.rounding = adhan.Rounding.Nearest;
  const [fajr, sunrise, dhuhr, asr, maghrib, isha] = b.correctie;
  p.methodAdjustments = { fajr, sunrise, dhuhr, asr, maghrib, isha };
  return p;
}

// ---- the cases ---------------------------------------------------------------
const PLAATSEN = [
  ['Tilburg', 51.5555, 5.0913, 'Europe/Amsterdam'],
  ['Mekka', 21.4225, 39.8262, 'Asia/Riyadh'],
  ['Jakarta', -6.2088, 106.8456, 'Asia/Jakarta'],
  ['Kaapstad', -33.9249, 18.4241, 'Africa/Johannesburg'],
  ['Buenos Aires', -34.6037, -58.3816, 'America/Argentina/Buenos_Aires'],
  ['Reykjavik', 64.1466, -21.9426, 'Atlantic/Reykjavik'],
  ['Ushuaia', -54.8019, -68.303, 'America/Argentina/Ushuaia'],
  ['New York', 40.7128, -74.006, 'America/New_York'],
  ['Tokio', 35.6762, 139.6503, 'Asia/Tokyo'],
  ['Istanbul', 41.0082, 28.9784, 'Europe/Istanbul'],
  ['Sydney', -33.8688, 151.2093, 'Australia/Sydney'],
  ['Anchorage', 61.2181, -149.9003, 'America/Anchorage'],
  ['Longyearbyen', 78.2232, 15.6267, 'Arctic/Longyearbyen'],
];
const BRONKEUZES = [
  { methode: 'zarvo' },
  { methode: 'awqati' },
  { methode: 'diyanet' },
  { methode: 'custom' },
  { methode: 'custom', fajr_angle: 15, isha_angle: 14.5 },
];

function gevallen() {
  const uit = [];
  const plaats = Object.fromEntries(PLAATSEN.map((p) => [p[0], p]));
  const voeg_toe = (naam, datum, instellingen) => {
    const [, lat, lng, tz] = plaats[naam];
    uit.push({ plaats: naam, tz, lat, lng, datum, instellingen });
  };
  // Every place in every month, the day and the source varying.
  PLAATSEN.slice(0, -1).forEach(([naam], i) => {
    for (let maand = 1; maand <= 12; maand++) {
      const dag = 1 + ((7 * i + 11 * maand) % 28);
      const datum = `2026-${String(maand).padStart(2, '0')}-${String(dag).padStart(2, '0')}`;
      voeg_toe(naam, datum, BRONKEUZES[(i + maand) % BRONKEUZES.length]);
    }
  });
  // The nights the clocks change, and the days around them.
  for (const datum of ['2026-03-28', '2026-03-29', '2026-03-30', '2026-10-24', '2026-10-25', '2026-10-26']) {
    voeg_toe('Tilburg', datum, { methode: 'zarvo' });
  }
  for (const datum of ['2026-03-29', '2026-10-25']) {
    for (const b of BRONKEUZES.slice(1, 4)) voeg_toe('Tilburg', datum, b);
  }
  voeg_toe('New York', '2026-03-08', { methode: 'zarvo' });
  voeg_toe('New York', '2026-11-01', { methode: 'diyanet' });
  voeg_toe('Sydney', '2026-04-05', { methode: 'zarvo' });
  voeg_toe('Sydney', '2026-10-04', { methode: 'awqati' });
  // Midsummer at 51.5 degrees north: the sun never gets 18 degrees below the horizon.
  for (const b of BRONKEUZES) voeg_toe('Tilburg', '2026-06-21', b);
  voeg_toe('Tilburg', '2026-06-21', { methode: 'custom', fajr_angle: 12, isha_angle: 18 });
  // Solstices at the high latitudes, north and south.
  for (const naam of ['Reykjavik', 'Anchorage', 'Ushuaia']) {
    voeg_toe(naam, '2026-06-21', { methode: 'zarvo' });
    voeg_toe(naam, '2026-12-21', { methode: 'awqati' });
  }
  // Polar night and polar day: the keys the sun gives no time for are left out.
  voeg_toe('Longyearbyen', '2026-12-21', { methode: 'zarvo' });
  voeg_toe('Longyearbyen', '2026-06-21', { methode: 'diyanet' });
  // Angles stored as text read as numbers; a leap day; other years.
  voeg_toe('Tilburg', '2026-12-21', { methode: 'custom', fajr_angle: '16.5', isha_angle: '15' });
  voeg_toe('Tilburg', '2028-02-29', { methode: 'zarvo' });
  voeg_toe('Mekka', '2028-02-29', { methode: 'diyanet' });
  voeg_toe('Jakarta', '2025-12-31', { methode: 'zarvo' });
  voeg_toe('Istanbul', '2030-07-15', { methode: 'diyanet' });
  return uit;
}

const SLEUTELS = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];

// Where the sun stays below the horizon all day (|lat - declination| of 90
// degrees or more) the library still gives an Asr: the tangent in its shadow
// formula turns negative and puts "Asr" below the horizon. Without sun there is
// no shadow and no Asr; the widget leaves the key out, and so does the fixture.
function zon_blijft_onder(adhan, lat, j, m, d) {
  const { Astronomical, SolarCoordinates } = adhan.intern;
  const zon = new SolarCoordinates(Astronomical.julianDay(j, m, d, 0));
  return Math.abs(lat - zon.declination) >= 90;
}

function hhmm(datum, tz) {
  const delen = new Intl.DateTimeFormat('en-GB', { timeZone: tz, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' })
    .formatToParts(datum);
  const deel = (t) => delen.find((d) => d.type === t).value;
  return `${deel('hour')}:${deel('minute')}`;
}

function main() {
  const { adhan, versie, tijdelijk } = laad_adhan();
  try {
    const regels = gevallen().map((g) => {
      const [j, m, d] = g.datum.split('-').map(Number);
      const pt = new adhan.PrayerTimes(new adhan.Coordinates(g.lat, g.lng), new Date(j, m - 1, d),
        parameters(adhan, g.instellingen));
      const tijden = {};
      for (const k of SLEUTELS) {
        const t = pt[k];
        if (t instanceof Date && !Number.isNaN(t.getTime())) tijden[k] = hhmm(t, g.tz);
      }
      if (zon_blijft_onder(adhan, g.lat, j, m, d)) delete tijden.asr;
      return JSON.stringify({ ...g, tijden });
    });
    const tekst = `{\n"bron": "adhan ${versie}; Shafi Asr, TwilightAngle, Rounding Nearest; tools/adhan_fixture/maak_fixture.mjs",\n`
      + `"gevallen": [\n${regels.join(',\n')}\n]\n}\n`;
    fs.mkdirSync(path.dirname(UIT), { recursive: true });
    fs.writeFileSync(UIT, tekst);
    console.log(`${regels.length} cases written to ${UIT} (adhan ${versie})`);
  } finally {
    if (tijdelijk) fs.rmSync(tijdelijk, { recursive: true, force: true });
  }
}

main();
