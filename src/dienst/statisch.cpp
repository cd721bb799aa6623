#include "dienst/statisch.h"

#include <array>

#include "dienst/antwoord.h"
#include "dienst/html.h"
#include "dienst/kalender.h"

namespace tervalo::dienst {
namespace {

// One style for the pages and the screen. The phone first (360 px and up,
// nothing wider than the screen), the month on one A4 page in print, the
// screen sized by the window's height so that 1280x720 and 1920x1080 show
// everything without scrolling.
constexpr std::string_view CSS = R"css(*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;font-family:"DejaVu Sans",system-ui,sans-serif;color:#1d2a24;background:#f6f4ee;line-height:1.4}
main{max-width:46rem;margin:0 auto;padding:0.75rem}
a{color:#0b5a3c}
h1{font-size:1.5rem;margin:0.5rem 0 0}
h2{font-size:1.15rem;margin:1.25rem 0 0.5rem}
.plaats{margin:0;color:#4a5a52}
.terug{margin:0;font-size:0.9rem}
form.zoek{display:flex;gap:0.5rem;margin:1rem 0}
form.zoek input{flex:1;min-width:0;font-size:1rem;padding:0.4rem}
form.zoek button{font-size:1rem;padding:0.4rem 0.8rem}
ul.moskeeen{list-style:none;padding:0}
ul.moskeeen li{padding:0.4rem 0;border-bottom:1px solid #ddd8cc}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:0.3rem 0.4rem;border-bottom:1px solid #ddd8cc}
table.dag td,table.dag th{font-size:1.05rem}
tr.volgende{background:#dcefe4;font-weight:bold}
.aftellen{font-weight:bold}
table.maand{font-size:0.78rem;font-variant-numeric:tabular-nums}
table.maand th,table.maand td{padding:0.2rem 0.15rem;text-align:center}
table.maand td:first-child,table.maand th:first-child{text-align:left}
table.maand tr.vandaag{background:#dcefe4}
.iq{display:block;color:#4a5a52;font-size:0.9em}
nav.maanden{display:flex;justify-content:space-between;gap:0.5rem;flex-wrap:wrap}
.links{margin-top:1.25rem}
.links a{display:inline-block;margin:0.2rem 0.6rem 0.2rem 0}
.fout{margin-top:2rem}
@media print{
 @page{size:A4 portrait;margin:12mm}
 body{background:#fff;color:#000;font-size:9pt}
 main{max-width:none;padding:0}
 .terug,section.vandaag,nav.maanden,.links,.aftellen{display:none}
 h1{font-size:14pt}
 h2{font-size:11pt;margin:4pt 0}
 table.maand{font-size:8pt}
 table.maand th,table.maand td{padding:1pt 2pt;line-height:1.25}
 table.maand .iq{display:inline;margin-left:3pt;font-size:1em}
 tr.vandaag{background:none}
}
body.scherm{background:#0f2a20;color:#f4f1e8;height:100vh;overflow:hidden}
.scherm main{max-width:none;height:100vh;padding:3vh 4vw;display:flex;flex-direction:column}
.scherm header{display:flex;justify-content:space-between;align-items:baseline;gap:2vw}
.scherm h1{font-size:5vh;margin:0;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.scherm .klok{font-size:11vh;font-weight:bold;font-variant-numeric:tabular-nums;line-height:1}
.scherm .datum{font-size:3.2vh;color:#c9d8cf;margin:0.5vh 0 1.5vh}
.scherm table{flex:0 0 auto;font-size:6vh;font-variant-numeric:tabular-nums}
.scherm th,.scherm td{border-bottom:0.2vh solid #2f5244;padding:0.6vh 1vw;line-height:1.15}
.scherm thead th{font-size:3vh;color:#c9d8cf;font-weight:normal}
.scherm tr.volgende{background:#1f5a42;color:#fff}
.scherm tr.bezig{background:#7a5a12;color:#fff}
.scherm .regel{font-size:4.6vh;margin-top:2vh;font-variant-numeric:tabular-nums}
.scherm .vrijdag{font-size:3vh;color:#c9d8cf;margin-top:1vh}
.scherm .verbinding{position:fixed;right:1vw;bottom:1vh;font-size:2.4vh;color:#ffcf6e}
[hidden]{display:none!important}
)css";

// The mosque page: the countdown to the next prayer, every second, from the
// moment in its data-tot (epoch seconds). Without it the page says the time.
constexpr std::string_view PAGINA_JS = R"js("use strict";
(function () {
  var el = document.getElementById("aftellen");
  if (!el) return;
  var tot = Number(el.getAttribute("data-tot"));
  if (!isFinite(tot)) return;
  function twee(n) { return (n < 10 ? "0" : "") + n; }
  function toon() {
    var rest = Math.round(tot - Date.now() / 1000);
    if (rest <= 0) { el.textContent = "nu"; return; }
    var u = Math.floor(rest / 3600), m = Math.floor(rest % 3600 / 60), s = rest % 60;
    el.textContent = "over " + (u > 0 ? u + ":" + twee(m) : m) + ":" + twee(s);
  }
  toon();
  setInterval(toon, 1000);
})();
)js";

// The screen in the prayer hall: the clock of the mosque's zone, the next
// prayer and, once a prayer began, its iqamah, counted down every second.
// It asks for the page again every minute with its ETag (a changed table
// arrives within a minute) and at once when the day changes; without a
// network the last times stay and a small mark says so.
constexpr std::string_view SCHERM_JS = R"js("use strict";
(function () {
  var etag = null, bezig = false;
  function twee(n) { return (n < 10 ? "0" : "") + n; }
  function getal(el, naam) { var v = el.getAttribute(naam); return v === null || v === "" ? NaN : Number(v); }
  function duur(s) {
    var u = Math.floor(s / 3600), m = Math.floor(s % 3600 / 60), r = s % 60;
    return (u > 0 ? u + ":" + twee(m) : m) + ":" + twee(r);
  }
  function stand() {
    var main = document.querySelector("main[data-verschuiving]");
    if (!main) return;
    var nu = Date.now() / 1000;
    var lokaal = new Date((nu + getal(main, "data-verschuiving")) * 1000);
    document.getElementById("klok").textContent =
      twee(lokaal.getUTCHours()) + ":" + twee(lokaal.getUTCMinutes()) + ":" + twee(lokaal.getUTCSeconds());
    var rijen = main.querySelectorAll("tbody tr[data-begin]");
    var volgende = null, bezig_met = null;
    for (var i = 0; i < rijen.length; i++) {
      var r = rijen[i], begin = getal(r, "data-begin"), iq = getal(r, "data-iqamah");
      r.classList.remove("volgende", "bezig");
      if (begin > nu && !volgende) volgende = r;
      if (begin <= nu && iq > nu) bezig_met = r;
    }
    var tekst = document.getElementById("aftellen");
    var gisteren = getal(main, "data-gisteren"), gisteren_iq = getal(main, "data-gisteren-iqamah");
    if (gisteren > nu) {
      tekst.textContent = main.getAttribute("data-gisteren-naam") + " over " + duur(Math.round(gisteren - nu));
    } else if (gisteren_iq > nu) {
      tekst.textContent = "Iqamah " + main.getAttribute("data-gisteren-naam") + " over " + duur(Math.round(gisteren_iq - nu));
    } else if (bezig_met) {
      bezig_met.classList.add("bezig");
      tekst.textContent = "Iqamah " + bezig_met.getAttribute("data-naam") + " over " +
        duur(Math.round(getal(bezig_met, "data-iqamah") - nu));
    } else if (volgende) {
      volgende.classList.add("volgende");
      tekst.textContent = volgende.getAttribute("data-naam") + " over " + duur(Math.round(getal(volgende, "data-begin") - nu));
    } else {
      var morgen = getal(main, "data-morgen");
      tekst.textContent = isFinite(morgen) ? main.getAttribute("data-morgen-naam") + " over " + duur(Math.round(morgen - nu)) : "";
    }
    var einde = getal(main, "data-einde");
    if (isFinite(einde) && nu >= einde) vraag();
  }
  function vraag() {
    if (bezig) return;
    bezig = true;
    var kop = {};
    if (etag) kop["If-None-Match"] = etag;
    fetch(location.pathname, { headers: kop, cache: "no-store", credentials: "same-origin" })
      .then(function (a) {
        document.getElementById("verbinding").hidden = true;
        if (a.status === 304) return null;
        if (!a.ok) throw new Error(String(a.status));
        etag = a.headers.get("ETag");
        return a.text();
      })
      .then(function (html) {
        if (html === null) return;
        var nieuw = new DOMParser().parseFromString(html, "text/html").querySelector("main");
        var oud = document.querySelector("main");
        if (nieuw && oud) oud.replaceWith(document.importNode(nieuw, true));
        stand();
      })
      .catch(function () { document.getElementById("verbinding").hidden = false; })
      .then(function () { bezig = false; });
  }
  fetch(location.pathname, { method: "GET", cache: "no-store", credentials: "same-origin" })
    .then(function (a) { etag = a.headers.get("ETag"); })
    .catch(function () { document.getElementById("verbinding").hidden = false; });
  stand();
  setInterval(stand, 1000);
  setInterval(vraag, 60000);
})();
)js";

constexpr std::string_view ICOON = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><rect width="32" height="32" rx="6" fill="#0b5a3c"/><path d="M16 5a11 11 0 1 0 9 17a9 9 0 1 1 0-12A11 11 0 0 0 16 5z" fill="#f6f4ee"/></svg>
)svg";

constexpr std::array<StatischBestand, 4> BESTANDEN = {{
    {"tervalo.css", "text/css; charset=utf-8", CSS},
    {"pagina.js", "text/javascript; charset=utf-8", PAGINA_JS},
    {"scherm.js", "text/javascript; charset=utf-8", SCHERM_JS},
    {"icoon.svg", "image/svg+xml", ICOON},
}};

}  // namespace

const StatischBestand* statisch_bestand(std::string_view naam) {
  for (const auto& b : BESTANDEN)
    if (b.naam == naam) return &b;
  return nullptr;
}

Antwoord statisch(std::string_view naam) {
  const StatischBestand* b = statisch_bestand(naam);
  if (!b) return fout_pagina(404, "Onbekend bestand", "Dit bestand bestaat niet.", Eindpunt::statisch);
  Antwoord a;
  a.eindpunt = Eindpunt::statisch;
  a.body = std::string(b->inhoud);
  a.content_type = std::string(b->content_type);
  a.cache = max_age(UUR);
  a.koppen = {{"X-Content-Type-Options", "nosniff"}};
  a.etag = true;
  return a;
}

}  // namespace tervalo::dienst
