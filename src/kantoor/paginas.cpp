/*
 * Builds the back office's HTML as plain strings and wraps it in answers. Texts pass through
 * html() where they are joined in, pagina() puts the shared frame around a body that is already
 * HTML, and html_antwoord() adds the status and headers. Error pages and the stylesheet take the
 * same route. Nothing here keeps state between calls.
 */
#include "kantoor/paginas.h"

#include "beheer/sessies.h"

namespace tervalo::kantoor {

// Goes over the text once, so a<b&c becomes a&lt;b&amp;c. Escaping the result again would show the
// entities themselves, so each text must pass through here exactly once. Bytes of multi-byte UTF-8
// characters fall to the default case unchanged.
std::string html(std::string_view tekst) {
  std::string uit;
  uit.reserve(tekst.size());
  for (char c : tekst) {
    switch (c) {
      case '&': uit += "&amp;"; break;
      case '<': uit += "&lt;"; break;
      case '>': uit += "&gt;"; break;
      case '"': uit += "&quot;"; break;
      case '\'': uit += "&#39;"; break;
      default: uit += c;
    }
  }
  return uit;
}

std::string verborgen(std::string_view naam, std::string_view waarde) {
  return "<input type=\"hidden\" name=\"" + html(naam) + "\" value=\"" + html(waarde) + "\">";
}

std::string pagina(std::string_view titel, std::string_view account, std::string_view formtoken,
                   std::string_view html_inhoud) {
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"nl\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" + html(titel) + " – Tervalo beheer</title>"
      "<link rel=\"stylesheet\" href=\"/beheer/stijl.css\"></head><body>"
      "<header><a class=\"thuis\" href=\"/beheer/\">Tervalo beheer</a>";
  // An empty account means nobody is logged in: the bar is left out and formtoken is not used.
  if (!account.empty()) {
    s += "<form method=\"post\" action=\"/beheer/uitloggen\" class=\"uit\">" +
         verborgen(beheer::FORMTOKEN_VELD, formtoken) + "<span>" + html(account) +
         "</span> <button type=\"submit\">Uitloggen</button></form>";
  }
  s += "</header><main><h1>" + html(titel) + "</h1>";
  // Added as it is: the caller must already have escaped the texts inside it.
  s += html_inhoud;
  s += "</main></body></html>\n";
  return s;
}

Antwoord html_antwoord(unsigned status, std::string body) {
  Antwoord a;
  a.status = status;
  a.body = std::move(body);
  // The CSP admits no inline style, hence the linked stylesheet. no-store keeps pages with a form
  // token out of caches.
  a.koppen = {{"Content-Security-Policy", CSP},
              {"X-Content-Type-Options", "nosniff"},
              {"X-Frame-Options", "DENY"},
              {"Referrer-Policy", "same-origin"},
              {"Cache-Control", "no-store"}};
  return a;
}

// Passes no account, so it also works for a request without a session.
Antwoord fout_pagina(unsigned status, std::string_view titel, std::string_view uitleg) {
  return html_antwoord(status, pagina(titel, {}, {},
                                      "<p>" + html(uitleg) + "</p><p><a href=\"/beheer/\">Naar het begin</a></p>"));
}

Antwoord stijl() {
  Antwoord a = html_antwoord(200,
      "body{font-family:system-ui,sans-serif;margin:0;line-height:1.4;color:#1b1b1b;background:#fafaf7}"
      "header{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:center;gap:.5em;"
      "padding:.5em 1em;background:#1f4d3a;color:#fff}"
      "header a{color:#fff;font-weight:bold;text-decoration:none}"
      "header form{margin:0}"
      "main{max-width:60em;margin:0 auto;padding:1em}"
      "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.5em}"
      "label{display:block;margin:.6em 0 .2em}"
      "fieldset{margin:1em 0;min-width:0;border:1px solid #ddd}legend{font-weight:bold}"
      "input,button,textarea{font:inherit;max-width:100%}"
      "input[type=text],input[type=password]{width:18em}"
      "button{padding:.4em 1em;margin-top:.6em}"
      ".tabel{overflow-x:auto}"
      "table{border-collapse:collapse}td,th{padding:.2em .5em;border-bottom:1px solid #ddd;text-align:left;"
      "white-space:nowrap}"
      ".anders{background:#fff3c4}"
      ".fout{color:#8a1c1c}.melding{background:#e7f3ec;padding:.5em}"
      ".waarschuwing{background:#fde8e8;padding:.5em}"
      "ul.versies li{margin-bottom:.8em}ul.versies form{display:inline}\n");
  // Replaces the HTML type: with nosniff a browser refuses a stylesheet that is not sent as
  // text/css.
  a.content_type = "text/css; charset=utf-8";
  return a;
}

}  // namespace tervalo::kantoor
