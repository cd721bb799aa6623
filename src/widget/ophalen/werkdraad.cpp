/*
 * Runs queued tasks one after another on a single thread that the first request starts. Callers
 * queue through geef, lus takes from the front and runs each task without the lock, and stop ends
 * it for good. The queue, the running kind and its Afbreker are shared under mutex_.
 */
#include "ophalen/werkdraad.h"

#include <pthread.h>

#include <exception>
#include <iostream>

namespace tervalo {

Werkdraad::Werkdraad(std::string naam) : naam_(std::move(naam)) {}

Werkdraad::~Werkdraad() { stop(); }

void Werkdraad::geef(Verzoeksoort soort, Taak taak) {
  std::shared_ptr<Afbreker> oud;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (gestopt_) return;
    // With moskeen and then stad waiting, a new moskeen goes behind stad: it does not inherit the
    // old place.
    for (auto it = wachtend_.begin(); it != wachtend_.end();) {
      it = it->first == soort ? wachtend_.erase(it) : std::next(it);
    }
    wachtend_.emplace_back(soort, std::move(taak));
    if (bezig_afbreker_ && bezig_soort_ == soort) oud = bezig_afbreker_;
    if (!draad_.joinable()) {
      draad_ = std::thread([this] { lus(); });
      pthread_setname_np(draad_.native_handle(), naam_.substr(0, 15).c_str());
    }
  }
  wacht_.notify_one();
  // Outside the hold: the abort posts to the network thread.
  if (oud) oud->breek_af();
}

void Werkdraad::stop() {
  std::shared_ptr<Afbreker> bezig;
  std::thread draad;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    gestopt_ = true;
    wachtend_.clear();
    bezig = bezig_afbreker_;
    // Moved out under the lock, so a second stop() finds nothing to join; joining waits until the
    // lock is free, since lus needs it to finish.
    draad = std::move(draad_);
  }
  wacht_.notify_all();
  if (bezig) bezig->breek_af();
  if (draad.joinable()) draad.join();
}

bool Werkdraad::draait() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return draad_.joinable();
}

void Werkdraad::lus() {
  for (;;) {
    Taak taak;
    auto afbreker = std::make_shared<Afbreker>();
    {
      std::unique_lock<std::mutex> hold(mutex_);
      wacht_.wait(hold, [this] { return gestopt_ || !wachtend_.empty(); });
      if (gestopt_) return;
      bezig_soort_ = wachtend_.front().first;
      taak = std::move(wachtend_.front().second);
      wachtend_.pop_front();
      // Published under the lock that took the task off the queue, so geef and stop find it either
      // waiting or abortable.
      bezig_afbreker_ = afbreker;
    }
    try {
      AfbreekBereik bereik(afbreker);
      if (taak) taak();
    } catch (const std::exception& e) {
      std::cerr << "tervalo-widget: " << naam_ << ": " << e.what() << '\n';
    } catch (...) {
      std::cerr << "tervalo-widget: " << naam_ << ": onbekende fout\n";
    }
    std::lock_guard<std::mutex> hold(mutex_);
    // Cleared, or a later request of this kind would abort a finished task.
    bezig_afbreker_.reset();
    bezig_soort_.reset();
  }
}

Werkdraad& paneel_werker() {
  static Werkdraad w("tervalo-paneel");
  return w;
}

Werkdraad& details_werker() {
  static Werkdraad w("tervalo-details");
  return w;
}

Werkdraad& rooster_werker() {
  static Werkdraad w("tervalo-schema");
  return w;
}

}  // namespace tervalo
