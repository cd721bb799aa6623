#pragma once
// Today's schedule: the one object that decides when it is fetched again and
// announces every change. It lives on the GUI thread; its fetches run off that
// thread (the schedule's worker in the program), and what they bring is
// published as the one snapshot every thread reads (tijden_nu, toestand/state.h),
// which nothing else writes.
//
// The rule, in one place: a fetch at a new date, and at every check while the
// times are empty or belong to an earlier date (no network at login, a failed
// fetch after a suspend); one after a suspend; one after a save. At most one
// fetch is under way; a save's fetch replaces one under way (the settings it
// was for are gone), any other waits for the next check.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kern/klok.h"
#include "toestand/state.h"

class QTimer;

namespace tervalo {

class Dagrooster : public QObject {
  Q_OBJECT

 public:
  // Why the times were fetched (or, after a save, why they may have changed).
  enum class Aanleiding { nieuwe_dag, opnieuw, pauze, opslaan };
  Q_ENUM(Aanleiding)

  // Fetches a date's schedule with its congregation times, today's when no
  // date is given (the service then takes its own today); empty times on
  // failure (fetch_dag in the program). A new date is asked for by name, a
  // suspend's and a save's fetch not.
  using Haler = std::function<OpgehaaldeDag(std::optional<Datum>)>;
  // Runs a fetch off the GUI thread (the schedule's worker in the program).
  using Uitvoerder = std::function<void(std::function<void()>)>;

  // The program's one schedule from construction to destruction (dagrooster()).
  // Checks by itself every `interval_ms` once start() is called.
  Dagrooster(Haler haal, Uitvoerder uitvoer, QObject* ouder = nullptr);
  ~Dagrooster() override;

  // The schedule fetched at start-up, before the windows existed, for `datum`
  // (published as it is: empty when that fetch failed), and the checks begin.
  void start(OpgehaaldeDag dag, const Datum& datum, int interval_ms = 30000);

  // Applies the rule at this moment (the timer's call).
  void controleer();
  // The clock jumped (a suspend, or the program stopped): fetch again.
  void na_pauze();
  // The settings were saved: fetch for them. `andere_bron`: place or source
  // changed, so a failed fetch empties the times rather than show those of
  // the old settings under the new heading; this holds for every save that
  // replaces this one before its fetch ends. Ends with opslaan_klaar.
  void na_opslaan(bool andere_bron);

  // Whether a fetch is under way (tests).
  bool bezig() const { return onderweg_ != 0; }

 signals:
  // The times (or, after a save, what they are shown with) changed.
  void gewijzigd(tervalo::Dagrooster::Aanleiding waarom);
  // The save's fetch has ended; `opgehaald`: it brought times;
  // `andere_bron`: this save, or one it replaced, changed place or source
  // (without times, none are shown).
  void opslaan_klaar(bool opgehaald, bool andere_bron);

 private:
  void haal(Aanleiding waarom);
  void neem(std::uint64_t nummer, Aanleiding waarom, const Datum& datum, const OpgehaaldeDag& dag);

  struct Anker;

  Haler haal_;
  Uitvoerder uitvoer_;
  std::shared_ptr<Anker> anker_;
  QTimer* klok_ = nullptr;
  std::optional<Datum> laatste_datum_;  // date of the previous check
  std::uint64_t volgnummer_ = 0;        // of the latest fetch started
  std::uint64_t onderweg_ = 0;          // the fetch under way; 0: none
  // Whether any save since the last one that ended changed place or source.
  bool andere_bron_ = false;
};

// The program's schedule, or null while none exists.
Dagrooster* dagrooster();

}  // namespace tervalo
