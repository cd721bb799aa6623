// A mosque as read: its details and its days.
#include <algorithm>
#include <chrono>

#include "prive/intern.h"
#include "rooster/tijdtekst.h"

namespace tervalo {

// Gives "pad:regel: reden"; regel 0 means that no line is known and leaves that part out.
std::string Probleem::tekst() const {
  std::string uit = pad.string();
  if (regel > 0) {
    uit += ':';
    uit += std::to_string(regel);
  }
  uit += ": ";
  uit += reden;
  return uit;
}

// No '/' is allowed and "." and ".." are refused, so a valid slug is one path component that stays
// below its folder.
bool geldige_slug(std::string_view naam) {
  if (naam.empty() || naam == "." || naam == "..") return false;
  return std::all_of(naam.begin(), naam.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
}

// The data is shared and const, so copies of a Moskee are cheap and show the same contents. It
// must not be null: the accessors dereference it without a test.
Moskee::Moskee(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

const std::string& Moskee::slug() const { return data_->slug; }

const Json& Moskee::details() const { return data_->details; }

Json Moskee::details_api() const {
  Json uit = data_->details;
  // The copy gets the first Friday time as text in place of what moskee.json holds, or loses the
  // member when there is none.
  if (auto it = uit.find("jumua"); it != uit.end()) {
    if (data_->jumua.empty()) uit.erase(it);
    else *it = tijd_tekst(data_->jumua.front());
  }
  return uit;
}

Json Moskee::item() const {
  Json uit = Json::object();
  uit["slug"] = data_->slug;
  for (const char* lid : {"name", "label", "city"}) {
    auto it = data_->details.find(lid);
    if (it != data_->details.end() && it->is_string()) uit[lid] = *it;
  }
  return uit;
}

// Binary search on the day number, counted from 1970-01-01 (2024-01-01 is 19723). It relies on
// dagen being in ascending order without doubles, as lees_moskee_map builds it.
std::optional<DagTijden> Moskee::dag(const Datum& d) const {
  if (!d.ok()) return std::nullopt;
  auto nummer = static_cast<std::int32_t>(std::chrono::sys_days(d).time_since_epoch().count());
  const auto& dagen = data_->dagen;
  auto it = std::lower_bound(dagen.begin(), dagen.end(), nummer,
                             [](const OpgeslagenDag& r, std::int32_t n) { return r.dag < n; });
  if (it == dagen.end() || it->dag != nummer) return std::nullopt;
  DagTijden uit;
  uit.datum = d;
  for (size_t i = 0; i < AANTAL_TIJDEN; ++i) uit.begin[i] = it->minuten[i];
  // Either empty or with one entry for each of dagen, at the same index, so the position found
  // above serves for both.
  if (!data_->aanvulling.empty()) {
    const DagAanvulling& a = data_->aanvulling[static_cast<std::size_t>(it - dagen.begin())];
    for (size_t i = 0; i < AANTAL_TIJDEN; ++i) uit.iqamah[i] = a.iqamah[i];
    uit.imsak = a.imsak;
  }
  return uit;
}

bool Moskee::heeft_iqamah() const { return data_->iqamah; }
bool Moskee::heeft_imsak() const { return data_->imsak; }
const std::vector<int>& Moskee::jumua() const { return data_->jumua; }
const std::vector<EidDag>& Moskee::eid() const { return data_->eid; }
const SchermKeuzes& Moskee::scherm() const { return data_->scherm; }
int Moskee::hijri_correctie() const { return data_->hijri_correctie; }
const std::vector<Mededeling>& Moskee::mededelingen() const { return data_->mededelingen; }

namespace {
Datum als_datum(std::int32_t dag) { return Datum{std::chrono::sys_days{std::chrono::days{dag}}}; }
}  // namespace

// The days are in ascending order, so the ends of the list are the first and last date.
std::optional<Datum> Moskee::eerste() const {
  if (data_->dagen.empty()) return std::nullopt;
  return als_datum(data_->dagen.front().dag);
}

std::optional<Datum> Moskee::laatste() const {
  if (data_->dagen.empty()) return std::nullopt;
  return als_datum(data_->dagen.back().dag);
}

}  // namespace tervalo
