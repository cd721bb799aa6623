/*
 * Keeps the mosque set fresh by reading the folders on a background thread and recording what each
 * reading gave. start() launches lus(), which sleeps until a request, a stop or the interval's
 * end, and then calls herlaad() when asked or when the stamp changed. One mutex guards the thread
 * handle and the two wake-up flags. Another guards the names of problem folders, and the counters
 * are atomics, so metrics can be read without waiting for a reading.
 */
#include "dienst/voorraad_draad.h"

#include <algorithm>
#include <exception>

#include "dienst/tekst.h"

namespace tervalo::dienst {

VoorraadDraad::VoorraadDraad(std::vector<std::filesystem::path> mappen,
                       std::function<void(const std::string&)> melding)
    : voorraad_(std::move(mappen)), melding_(std::move(melding)) {}

VoorraadDraad::~VoorraadDraad() { stop(); }

namespace {

// The mosque folder a problem's file lies in: its name under one of the folders.
std::string map_van(const std::filesystem::path& pad, const std::vector<std::filesystem::path>& mappen) {
  // With folder "/m", the path "/m/noor/x" becomes "noor/x" and gives "noor". A first part ".."
  // means the path lies outside this folder, "." that it is the folder itself; without a match the
  // file's own name is used.
  for (const auto& map : mappen) {
    const auto rel = pad.lexically_relative(map);
    if (!rel.empty() && *rel.begin() != ".." && *rel.begin() != ".") return log_tekst(rel.begin()->string());
  }
  return log_tekst(pad.filename().string());
}

}  // namespace

std::vector<std::string> VoorraadDraad::mappen_met_probleem() const {
  std::lock_guard<std::mutex> hold(probleem_mutex_);
  return probleem_mappen_;
}

Herlading VoorraadDraad::herlaad() {
  const auto begin = std::chrono::steady_clock::now();
  Herlading h;
  bool gepubliceerd = false;
  try {
    const MoskeeSetPtr nieuw = voorraad_.herlaad();
    h.moskeeen = nieuw->moskeeen.size();
    h.problemen = nieuw->problemen.size();
    std::vector<std::string> mappen;
    for (const auto& p : nieuw->problemen) {
      if (melding_) melding_(log_tekst(p.tekst()));
      std::string map = map_van(p.pad, voorraad_.mappen());
      if (std::find(mappen.begin(), mappen.end(), map) == mappen.end()) mappen.push_back(std::move(map));
    }
    // Taken after the log callbacks have run, so a slow logger does not hold up
    // mappen_met_probleem().
    std::lock_guard<std::mutex> hold(probleem_mutex_);
    probleem_mappen_ = std::move(mappen);
    gepubliceerd = true;
  } catch (const std::exception& e) {
    // The reader never throws for what is in the files; this is memory or
    // the like. The previous set stays.
    h.problemen = 1;
    if (melding_) melding_(std::string("moskeeën niet gelezen: ") + log_tekst(e.what()));
  }
  h.duur = std::chrono::steady_clock::now() - begin;
  h.tijdstip = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  ++herladingen_;
  if (gepubliceerd) laatste_goede_ = h.tijdstip;
  // A reading that published a set but met problems counts here too, so one reading can advance
  // both this counter and laatste_goede_.
  if (h.problemen != 0) ++mislukt_;
  if (melding_)
    melding_("moskeeën gelezen: " + std::to_string(h.moskeeen) + " moskeeën, " +
             std::to_string(h.problemen) + " problemen, " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(h.duur).count()) +
             " ms");
  return h;
}

void VoorraadDraad::start(std::chrono::milliseconds interval) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (draad_.joinable()) return;
  stoppen_ = false;
  draad_ = std::thread([this, interval] { lus(interval); });
}

void VoorraadDraad::vraag_herlading() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    gevraagd_ = true;
  }
  wek_.notify_one();
}

void VoorraadDraad::stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stoppen_ = true;
    // The handle is moved out under the lock and joined outside it: lus() needs this mutex to
    // finish, so joining while holding it would deadlock.
    t = std::move(draad_);
  }
  wek_.notify_one();
  if (t.joinable()) t.join();
}

void VoorraadDraad::lus(std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!stoppen_) {
    wek_.wait_for(hold, interval, [this] { return stoppen_ || gevraagd_; });
    if (stoppen_) break;
    const bool gevraagd = gevraagd_;
    // Cleared before the reading starts, so a request that comes in during it causes another
    // reading.
    gevraagd_ = false;
    // Reading without the lock lets vraag_herlading() and stop() set their flags at once, though
    // stop() still waits for the reading to end.
    hold.unlock();
    try {
      if (gevraagd || voorraad_.veranderd()) herlaad();
    } catch (const std::exception& e) {
      if (melding_) melding_(std::string("moskeemap niet te lezen: ") + log_tekst(e.what()));
    }
    hold.lock();
  }
}

}  // namespace tervalo::dienst
