/*
 * Serves the style, the scripts, the icon and the screen's Arabic font from memory, without
 * reading a disk. The first lookup builds one Bestanden object, which writes the font's name into
 * the style and into the service worker and then lists the files as views; statisch looks a name
 * up in that list and makes an Antwoord of it, or a 404 page. In the browser, SCHERM_JS fetches
 * the days and redraws from the copy it holds, while SCHERM_SW answers for the page and its files
 * when the network fails. Script and worker store what they keep in the same cache,
 * "tervalo-scherm".
 */
#include "dienst/statisch.h"

#include <array>
#include <string>

#include "dienst/antwoord.h"
#include "dienst/html.h"
#include "dienst/kalender.h"
#include "scherm/lettertype.h"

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
.scherm main{max-width:none;height:100vh;padding:0}
.scherm .inhoud{height:100vh;padding:3vh 3vw;display:grid;grid-template-columns:minmax(0,1fr) 30vw;
 grid-template-rows:auto minmax(0,1fr) auto;column-gap:3vw;
 grid-template-areas:"kop kop" "tijden opzij" "band band"}
.scherm header{grid-area:kop}
.scherm h1{font-size:4.6vh;margin:0 0 1vh;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.scherm .tijden{grid-area:tijden;min-height:0}
.scherm aside{grid-area:opzij;display:flex;flex-direction:column;align-items:flex-end;text-align:right;min-height:0}
.scherm .klok{font-size:11vh;font-weight:bold;font-variant-numeric:tabular-nums;line-height:1}
.scherm .datum,.scherm .hijri{font-size:3vh;color:#c9d8cf;margin:0.6vh 0 0}
.scherm table{font-size:5.6vh;font-variant-numeric:tabular-nums}
.scherm th,.scherm td{border-bottom:0.2vh solid #2f5244;padding:0.5vh 1vw;line-height:1.15;white-space:nowrap}
.scherm thead th{font-size:2.6vh;color:#c9d8cf;font-weight:normal}
.scherm tbody th{font-weight:normal}
.scherm .ar{font-family:"Tervalo Naskh",serif;font-size:0.8em;color:#c9d8cf;margin-left:1vw}
.scherm tr.volgende{background:#1f5a42;color:#fff}
.scherm tr.bezig{background:#7a5a12;color:#fff}
.scherm tr.volgende .ar,.scherm tr.bezig .ar{color:#fff}
.scherm .regel{font-size:4.2vh;margin:2vh 0 0;font-variant-numeric:tabular-nums}
.scherm .vasten,.scherm .eid{font-size:3.2vh;margin:1.2vh 0 0;color:#ffe7a8;font-variant-numeric:tabular-nums}
.scherm .eid.vandaag{margin:0 0 1vh;font-size:3.6vh}
.scherm .qr{margin:auto 0 0;display:flex;flex-direction:column;align-items:flex-end}
.scherm .qr svg{width:18vh;height:18vh;display:block}
.scherm .qr figcaption{font-size:2vh;color:#c9d8cf;margin-top:0.5vh}
.scherm .mededeling{grid-area:band;font-size:3.6vh;margin:1.5vh 0 0;padding:1vh 1.5vw;background:#f4f1e8;color:#0f2a20;
 border-radius:0.8vh;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.scherm .stil{height:100vh;display:flex;align-items:center;justify-content:center;text-align:center;padding:5vw;
 background:#7a1f12;color:#fff;font-size:9vh;font-weight:bold}
.scherm .gebed{height:100vh;background:#000;color:#5d6b64;display:flex;align-items:flex-end;justify-content:flex-end;padding:3vh 3vw}
.scherm .gebed p{margin:0;font-size:3vh;font-variant-numeric:tabular-nums}
.scherm .verbinding{position:fixed;right:1vw;bottom:1vh;margin:0;font-size:2.2vh;color:#ffcf6e}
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

// The screen in the prayer hall: the clock of the mosque's zone and the state
// of the moment, looked up every quarter second in the days' timelines
// (scherm/tijdlijn_json.h): the next prayer counted down, its iqamah, the call
// to silence and the dark screen of the prayer each alone, the fasting line,
// the Eid and the day's announcements, one at a time for 15 seconds. It asks
// for the days every minute with their ETag and keeps them (and, over HTTPS
// or on the machine itself, a service worker keeps the page and its files),
// so that without a network, a power cut included, it counts on with a small
// mark that it is offline, until the network returns.
constexpr std::string_view SCHERM_JS = R"js("use strict";
(function () {
  var main = document.querySelector("main[data-feed]");
  if (!main) return;
  var feed = main.getAttribute("data-feed");
  var BEWAAR = "tervalo-scherm";
  var MAANDEN = ["januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september",
                 "oktober", "november", "december"];
  var DAGEN = ["zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"];
  var data = lees(main.getAttribute("data-dagen"));
  var versie = 0, getoond = main.getAttribute("data-datum") + "/0";
  var etag = null, bezig = false, online = true, opgehaald = false;

  function el(id) { return document.getElementById(id); }
  function lees(tekst) {
    try {
      var d = JSON.parse(tekst);
      return d && Array.isArray(d.dagen) ? d : null;
    } catch (e) {
      return null;
    }
  }
  function twee(n) { return (n < 10 ? "0" : "") + n; }
  function duur(s) {
    s = Math.max(0, Math.ceil(s));
    var u = Math.floor(s / 3600), m = Math.floor(s % 3600 / 60), r = s % 60;
    return (u > 0 ? u + ":" + twee(m) : m) + ":" + twee(r);
  }
  function zet(e, tekst) {
    if (e.textContent !== tekst) e.textContent = tekst;
    e.hidden = tekst === "";
  }

  // The day whose timeline holds `nu`; else the last one begun before it,
  // else the first: the screen never shows an empty table while it has a day.
  function dag_op(nu) {
    var dagen = data ? data.dagen : [], eerder = null;
    for (var i = 0; i < dagen.length; i++) {
      if (dagen[i].van <= nu && nu < dagen[i].tot) return dagen[i];
      if (dagen[i].van <= nu) eerder = dagen[i];
    }
    return eerder || dagen[0] || null;
  }
  // [van, toestand, sleutel, naam, doel] of the interval holding `nu`.
  function interval_op(dag, nu) {
    var lijn = dag.tijdlijn, uit = null;
    if (nu < dag.van || nu >= dag.tot) return null;
    for (var i = 0; i < lijn.length && lijn[i][0] <= nu; i++) uit = lijn[i];
    return uit;
  }
  function verschuiving(dag, nu) {
    var v = Number(main.getAttribute("data-verschuiving")) || 0;
    var klok = dag && dag.klok ? dag.klok : [];
    for (var i = 0; i < klok.length; i++) if (klok[i][0] <= nu || i === 0) v = klok[i][1];
    return v;
  }
  function klok_tekst(nu, v) {
    var t = new Date(Math.floor(nu + v) * 1000);
    return twee(t.getUTCHours()) + ":" + twee(t.getUTCMinutes()) + ":" + twee(t.getUTCSeconds());
  }
  function datum_tekst(iso) {
    var d = iso.split("-").map(Number), t = new Date(Date.UTC(d[0], d[1] - 1, d[2]));
    return DAGEN[t.getUTCDay()] + " " + d[2] + " " + MAANDEN[d[1] - 1] + " " + d[0];
  }

  // The rows of a day, built anew when the day or its data changes.
  function toon_dag(dag) {
    var tbody = main.querySelector("tbody"), kop = main.querySelectorAll("thead th");
    var met_iqamah = dag.rijen.some(function (r) { return r[2].length > 0; });
    var rijen = document.createDocumentFragment();
    dag.rijen.forEach(function (r) {
      var tr = document.createElement("tr"), th = document.createElement("th");
      var naam = data.namen && data.namen[r[0]] ? data.namen[r[0]] : [r[0], ""];
      tr.setAttribute("data-sleutel", r[0]);
      th.scope = "row";
      var nl = document.createElement("span");
      nl.className = "nl";
      nl.textContent = naam[0];
      th.appendChild(nl);
      if (naam[1]) {
        var ar = document.createElement("span");
        ar.className = "ar";
        ar.lang = "ar";
        ar.dir = "rtl";
        ar.textContent = naam[1];
        th.appendChild(document.createTextNode(" "));
        th.appendChild(ar);
      }
      tr.appendChild(th);
      var cellen = met_iqamah ? [r[1], r[2].join(" \u00b7 ")] : [r[1]];
      cellen.forEach(function (t) {
        var td = document.createElement("td");
        td.textContent = t;
        tr.appendChild(td);
      });
      rijen.appendChild(tr);
    });
    tbody.textContent = "";
    tbody.appendChild(rijen);
    tbody.parentNode.hidden = false;
    if (kop.length > 2) kop[2].hidden = !met_iqamah;
    if (el("geen")) el("geen").hidden = true;
    zet(el("datum"), datum_tekst(dag.datum));
    zet(el("hijri"), dag.hijri || "");
    zet(el("vasten"), dag.vasten ? dag.vasten.regel : "");
    var vandaag = [], straks = [];
    (dag.eid || []).forEach(function (e) { (e.vandaag ? vandaag : straks).push(e.regel); });
    zet(el("eid-vandaag"), vandaag.join(" \u00b7 "));
    zet(el("eid-straks"), straks.join(" \u00b7 "));
    zet(el("stil-tekst"), data.stil || "");
  }

  // One of the day's announcements at a time, each for 15 seconds.
  function mededeling(dag, nu) {
    var lijst = (data.mededelingen || []).filter(function (m) { return m.van <= dag.datum && dag.datum <= m.tot; });
    return lijst.length ? lijst[Math.floor(nu / 15) % lijst.length].tekst : "";
  }

  function stand() {
    var nu = Date.now() / 1000, dag = dag_op(nu);
    var klok = klok_tekst(nu, verschuiving(dag, nu));
    zet(el("klok"), klok);
    zet(el("gebed-klok"), klok);
    if (!dag) return;
    if (getoond !== dag.datum + "/" + versie) {
      getoond = dag.datum + "/" + versie;
      toon_dag(dag);
    }
    var i = interval_op(dag, nu), toestand = i ? i[1] : "voor_gebed";
    var alleen = toestand === "stil" || toestand === "gebed";
    el("inhoud").hidden = alleen;
    el("stil").hidden = toestand !== "stil";
    el("gebed").hidden = toestand !== "gebed";
    el("verbinding").hidden = online || alleen;
    if (alleen) return;
    var rijen = main.querySelectorAll("tbody tr");
    for (var k = 0; k < rijen.length; k++) {
      var r = rijen[k], hier = i && i[2] === r.getAttribute("data-sleutel");
      r.classList.toggle("volgende", hier && toestand === "voor_gebed");
      r.classList.toggle("bezig", hier && toestand === "iqamah");
    }
    var tekst = "";
    if (i && i.length >= 5) tekst = (toestand === "iqamah" ? "Iqamah " : "") + i[3] + " over " + duur(i[4] - nu);
    zet(el("aftellen"), tekst);
    var v = dag.vasten;
    zet(el("iftar"), v && v.vanaf <= nu && nu < v.iftar ? "Iftar over " + duur(v.iftar - nu) : "");
    zet(el("mededeling"), mededeling(dag, nu));
  }

  // The days, kept for a start without a network (where the browser keeps them).
  function bewaar(tekst) {
    if (!window.caches) return;
    caches.open(BEWAAR).then(function (c) {
      return c.put(feed, new Response(tekst, { headers: { "Content-Type": "application/json" } }));
    }).catch(function () {});
  }
  function uit_bewaard() {
    if (!window.caches) return;
    caches.open(BEWAAR).then(function (c) { return c.match(feed); })
      .then(function (a) { return a ? a.text() : null; })
      .then(function (tekst) {
        var d = tekst && !opgehaald ? lees(tekst) : null;
        if (!d) return;
        data = d;
        versie++;
        stand();
      }).catch(function () {});
  }
  // Asks for the days with the ETag it has: a changed table or announcement
  // arrives within a minute; no answer shows the mark, the days it has stay.
  function vraag() {
    if (bezig) return;
    bezig = true;
    var kop = {};
    if (etag) kop["If-None-Match"] = etag;
    fetch(feed, { headers: kop, cache: "no-store", credentials: "same-origin" })
      .then(function (a) {
        if (a.status === 304) return null;
        if (!a.ok) throw new Error(String(a.status));
        var nieuwe_etag = a.headers.get("ETag");
        return a.text().then(function (tekst) {
          var d = lees(tekst);
          if (!d) throw new Error("onleesbaar");
          data = d;
          versie++;
          etag = nieuwe_etag;
          opgehaald = true;
          bewaar(tekst);
        });
      })
      .then(function () { online = true; }, function () {
        online = false;
        if (!opgehaald) uit_bewaard();
      })
      .then(function () {
        bezig = false;
        stand();
      });
  }

  if (navigator.serviceWorker && window.isSecureContext)
    navigator.serviceWorker.register("/static/scherm-sw.js", { scope: location.pathname }).catch(function () {});
  stand();
  vraag();
  setInterval(stand, 250);
  setInterval(vraag, 60000);
})();
)js";

// The screen's service worker, scoped to a screen's path (Service-Worker-Allowed).
constexpr std::string_view SCHERM_SW = R"js("use strict";
// The screen without a network: its page and files from the last time they
// came, the days from what the page keeps. The days themselves are never
// answered from here: asking for them is how the page knows it is online.
var BEWAAR = "tervalo-scherm";
var BESTANDEN = ["/static/tervalo.css", "/static/scherm.js", "/static/icoon.svg", "/static/@LETTERTYPE@"];

self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(BEWAAR)
    .then(function (c) { return c.addAll(BESTANDEN.concat([self.registration.scope])); })
    .then(function () { return self.skipWaiting(); }));
});
self.addEventListener("activate", function (e) { e.waitUntil(self.clients.claim()); });
self.addEventListener("fetch", function (e) {
  var r = e.request, url = new URL(r.url);
  if (r.method !== "GET" || url.origin !== self.location.origin) return;
  var pagina = url.origin + url.pathname === self.registration.scope;
  if (!pagina && BESTANDEN.indexOf(url.pathname) < 0) return;
  var sleutel = pagina ? self.registration.scope : url.pathname;
  e.respondWith(fetch(r).then(function (a) {
    if (a.status === 200) {
      var kopie = a.clone();
      e.waitUntil(caches.open(BEWAAR).then(function (c) { return c.put(sleutel, kopie); }));
    }
    return a;
  }, function () {
    return caches.open(BEWAAR).then(function (c) { return c.match(sleutel); })
      .then(function (a) { return a || Response.error(); });
  }));
});
)js";

// A crescent on a rounded square, in the green of the style's links and the pale colour of its
// page background; a change of those colours in CSS does not reach this copy. The xmlns is
// required because the icon is served as a document of its own: without it a browser shows no
// picture. There is a viewBox but no width or height, so it scales to the size asked for. The
// worker's BESTANDEN names it as /static/icoon.svg.
constexpr std::string_view ICOON = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><rect width="32" height="32" rx="6" fill="#0b5a3c"/><path d="M16 5a11 11 0 1 0 9 17a9 9 0 1 1 0-12A11 11 0 0 0 16 5z" fill="#f6f4ee"/></svg>
)svg";

// Fills a placeholder in a fixed text, on a copy, because the constants cannot be changed. Just
// the first occurrence is replaced, which is enough while the worker's text holds @LETTERTYPE@
// once; a second one would stay and be requested under that literal name. With the value "x.ttf",
// "/static/@LETTERTYPE@" becomes "/static/x.ttf": the 12 characters of the placeholder go, the 5
// of the name come, and the rest moves up.
std::string met_lettertype(std::string_view tekst, std::string_view plek, std::string_view waarde) {
  std::string uit(tekst);
  const auto i = uit.find(plek);
  // Without this check a missing placeholder would give replace the position npos, past the end of
  // the text, and it would throw std::out_of_range. As it is, the text comes back unchanged and
  // nothing reports that no name was filled in.
  if (i != std::string::npos) uit.replace(i, plek.size(), waarde);
  return uit;
}

// The Arabic font of the screen's names is the program's own: the style
// names it, the service worker keeps it.
struct Bestanden {
  // The two texts that depend on the font, so they are put together at run time and owned here.
  // The list below holds views into them: once it is filled, neither may be changed, and the
  // object may not be copied or moved, since the views in the copy would still point at the
  // strings of the first one. The single static object in bestanden() keeps to this.
  std::string css, sw;
  // The size must equal the number of entries given in the constructor. One entry too many does
  // not compile, but one too few does: the last element then has an empty name and an empty body,
  // and a lookup of the empty name would find it instead of giving null.
  std::array<StatischBestand, 6> lijst;
  Bestanden() {
    // Held by reference, and the list takes views of its name, type and bytes instead of copies.
    // The font's data must therefore live as long as the list, which is until the program ends.
    const scherm::Lettertype& l = scherm::arabisch_lettertype();
    // Puts the @font-face rule in front of the fixed style, which asks for "Tervalo Naskh" for the
    // .ar names and falls back to serif. The format hint lets a browser skip a font it cannot
    // read; a type other than "font/woff2" is announced as truetype, so "font/ttf" gives
    // format("truetype"), and a third kind of font would need a case of its own. The URL stands
    // without quotes, so the font's name may hold no space, quote or parenthesis.
    css = "@font-face{font-family:\"Tervalo Naskh\";src:url(/static/" + std::string(l.naam) + ") format(\"" +
          (l.content_type == "font/woff2" ? "woff2" : "truetype") + "\");font-display:block}\n" + std::string(CSS);
    // The same l.naam goes into the style's URL, the worker's list and the entry below, and the
    // three must agree. On install the worker fetches its whole list with addAll, which fails
    // altogether when one file is not answered with success; a name that statisch does not know
    // gives a 404, the worker would not be installed, and the screen would have no stored page to
    // start from without a network.
    sw = met_lettertype(SCHERM_SW, "@LETTERTYPE@", l.naam);
    // Filled last, because the entries are views of css and sw as they are at this moment;
    // assigning to either string afterwards could leave them pointing at freed memory. The other
    // bodies are constants that last as long as the program. The names are also written elsewhere:
    // the worker's BESTANDEN has the style, the screen script and the icon, and SCHERM_JS
    // registers /static/scherm-sw.js, so a rename must be made in both places. The true marks the
    // worker, which needs an extra header in statisch.
    lijst = {{
        {"tervalo.css", "text/css; charset=utf-8", css, false},
        {"pagina.js", "text/javascript; charset=utf-8", PAGINA_JS, false},
        {"scherm.js", "text/javascript; charset=utf-8", SCHERM_JS, false},
        {"scherm-sw.js", "text/javascript; charset=utf-8", sw, true},
        {"icoon.svg", "image/svg+xml", ICOON, false},
        {l.naam, l.content_type, l.inhoud, false},
    }};
  }
};

// Builds the files at the first call and gives the same object from then on. As a static inside
// the function it does not depend on the order in which other source files set up their globals,
// the font's included, and C++ makes threads that arrive together wait for one construction.
const Bestanden& bestanden() {
  static const Bestanden b;
  return b;
}

}  // namespace

// Expects the bare name, without /static/, and compares it byte for byte, so "Scherm.js" is not
// found. No path is ever formed from it: a name with slashes or dots is one more text that matches
// nothing. The pointer leads into the static list; the caller does not free it.
const StatischBestand* statisch_bestand(std::string_view naam) {
  // The reference matters: with a copy in b, the address returned would be that of a loop variable
  // that is gone after the return. With six entries a plain walk is enough.
  for (const auto& b : bestanden().lijst)
    if (b.naam == naam) return &b;
  return nullptr;
}

Antwoord statisch(std::string_view naam) {
  const StatischBestand* b = statisch_bestand(naam);
  // The 404 carries the same endpoint as a file that was found, as a connection passes an answer's
  // endpoint and status on to the measurements. Returning here also keeps the null pointer from
  // being used below.
  if (!b) return fout_pagina(404, "Onbekend bestand", "Dit bestand bestaat niet.", Eindpunt::statisch);
  Antwoord a;
  a.eindpunt = Eindpunt::statisch;
  // The answer owns its body as a string, so the bytes are copied for each request, those of the
  // font too.
  a.body = std::string(b->inhoud);
  a.content_type = std::string(b->content_type);
  // The addresses carry no version, so after a new build a browser may go on using its old style
  // or script for up to an hour beside a new page. A change to the ids or data attributes that a
  // script reads should allow for that overlap.
  a.cache = max_age(UUR);
  // Makes the browser hold to the stated type: a style or script under a wrong content_type is
  // refused, not guessed at, so the types in the list have to be right. This assignment replaces
  // the whole header list and must come before the line that adds to it.
  a.koppen = {{"X-Content-Type-Options", "nosniff"}};
  // A worker may by default control just the paths below its own folder, here /static/, while the
  // screen registers it for its own path under /moskee/. Without this header the browser refuses
  // that registration, and since the script swallows the error, the sign of it would be a screen
  // that does not come back after a restart without a network.
  if (b->werker) a.koppen.emplace_back("Service-Worker-Allowed", "/moskee/");
  // Just a request for an ETag; the tag itself is not computed here.
  a.etag = true;
  return a;
}

}  // namespace tervalo::dienst
