#include "prayer/http.h"

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace tervalo {
namespace {

constexpr long MAX_REDIRECTS = 10;

using Klok = std::chrono::steady_clock;

// One exchange's body and the moment of its last sign of life.
struct Uitwisseling {
  std::string body;
  bool verzonden = false;       // a request went out on an established connection
  Klok::time_point laatst{};    // that moment, or the last byte received since
};

size_t schrijf_body(char* data, size_t size, size_t nmemb, void* user) {
  auto* u = static_cast<Uitwisseling*>(user);
  const size_t n = size * nmemb;
  u->laatst = Klok::now();
  if (u->body.size() + n > MAX_BODY) return 0;  // ends the exchange with a write error
  u->body.append(data, n);
  return n;
}

size_t lees_kopregel(char*, size_t size, size_t nmemb, void* user) {
  static_cast<Uitwisseling*>(user)->laatst = Klok::now();
  return size * nmemb;
}

// Called once per request (every redirect too), when its connection is
// established (TLS included) and right before the request is sent.
int verzend_klaar(void* user, char*, char*, int, int) {
  auto* u = static_cast<Uitwisseling*>(user);
  u->verzonden = true;
  u->laatst = Klok::now();
  return CURL_PREREQFUNC_OK;
}

bool begint_met(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool leesbaar(const std::string& pad) {
  return !pad.empty() && ::access(pad.c_str(), R_OK) == 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs the transfer on its own multi handle, so that the wait for data can be
// watched to a tenth of a second: libcurl's own low-speed check only notices
// a silent server about a second after the time-out.
bool voer_uit(CURL* c, const Uitwisseling& u, long timeout_s) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return false;
  if (curl_multi_add_handle(multi.get(), c) != CURLM_OK) return false;
  const auto stilte = std::chrono::seconds(timeout_s);
  bool gelukt = false;
  for (;;) {
    int bezig = 0;
    if (curl_multi_perform(multi.get(), &bezig) != CURLM_OK) break;
    if (bezig == 0) {
      int rest = 0;
      while (CURLMsg* m = curl_multi_info_read(multi.get(), &rest))
        if (m->msg == CURLMSG_DONE && m->easy_handle == c) gelukt = m->data.result == CURLE_OK;
      break;
    }
    int wacht_ms = 100;
    if (u.verzonden) {
      const auto over = u.laatst + stilte - Klok::now();
      if (over <= Klok::duration::zero()) break;  // no data for timeout_s
      const auto over_ms = std::chrono::ceil<std::chrono::milliseconds>(over).count();
      if (over_ms < wacht_ms) wacht_ms = static_cast<int>(over_ms);
    }
    if (curl_multi_poll(multi.get(), nullptr, 0, wacht_ms, nullptr) != CURLM_OK) break;
  }
  curl_multi_remove_handle(multi.get(), c);
  return gelukt;
}

}  // namespace

void http_init() {
  static std::once_flag eens;
  std::call_once(eens, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<std::string> http_get(const std::string& url, const HttpOpties& opties) {
  http_init();  // a no-op after start-up; keeps a forgotten call harmless
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::nullopt;
  CURL* c = curl.get();
  Uitwisseling u;

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the path goes exactly as built ("." and ".." too)
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on any thread

  // HTTPS only; a plain-http origin is allowed only when it is the origin
  // itself (a deliberate build setting), and redirects never leave HTTPS.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, begint_met(url, "http://") ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, MAX_REDIRECTS);

  // Certificates verified against the system store; the extra CA file, when
  // given and readable, is trusted as well: CAINFO becomes that file and the
  // system store stays in use through CAPATH (hashed directory).
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (leesbaar(opties.extra_ca)) {
    char* capath = nullptr;
    curl_easy_getinfo(c, CURLINFO_CAPATH, &capath);
    const std::string systeem = capath && *capath ? capath : "/etc/ssl/certs";
    curl_easy_setopt(c, CURLOPT_CAINFO, opties.extra_ca.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, systeem.c_str());
  }

  // The time-out bounds establishing the connection (name look-up, TCP and
  // TLS) and every wait for data: timeout_s seconds without a byte from the
  // server, counted from sending the request, end the exchange (voer_uit;
  // libcurl's low-speed check stays as a backstop). No limit on the exchange
  // as a whole.
  const long t = opties.timeout_s > 0 ? opties.timeout_s : 1;
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, t);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, t + 1);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, verzend_klaar);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, &u);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, lees_kopregel);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &u);

  // Headers: libcurl sends Host and "Accept: */*" and no User-Agent of its
  // own; everything else comes from the caller.
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& h : opties.headers) {
    curl_slist* nieuw = curl_slist_append(headers.get(), h.c_str());
    if (!nieuw) return std::nullopt;
    headers.release();
    headers.reset(nieuw);
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, schrijf_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &u);

  if (!voer_uit(c, u, t)) return std::nullopt;
  return std::move(u.body);  // whatever the status: the body alone decides
}

}  // namespace tervalo
