#include "ophalen/dagrooster.h"

#include <QMetaObject>
#include <QTimer>

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace tervalo {
namespace {

Dagrooster* g_rooster = nullptr;  // GUI thread only

}  // namespace

// What a fetch off the GUI thread hands its answer to: the schedule while it
// exists. The destructor clears it under the mutex, so no answer is posted to
// a schedule that is gone.
struct Dagrooster::Anker {
  std::mutex mutex;
  Dagrooster* doel = nullptr;
};

Dagrooster::Dagrooster(Haler haal, Uitvoerder uitvoer, QObject* ouder)
    : QObject(ouder), haal_(std::move(haal)), uitvoer_(std::move(uitvoer)), anker_(std::make_shared<Anker>()) {
  anker_->doel = this;
  klok_ = new QTimer(this);
  klok_->setObjectName(QStringLiteral("rooster_klok"));
  connect(klok_, &QTimer::timeout, this, [this] { controleer(); });
  g_rooster = this;
}

Dagrooster::~Dagrooster() {
  {
    std::lock_guard<std::mutex> hold(anker_->mutex);
    anker_->doel = nullptr;
  }
  if (g_rooster == this) g_rooster = nullptr;
}

void Dagrooster::start(OpgehaaldeDag dag, const Datum& datum, int interval_ms) {
  tijden_publiceer(std::move(dag.tijden), datum, std::move(dag.iqamah));
  laatste_datum_ = datum;
  klok_->start(interval_ms);
}

void Dagrooster::controleer() {
  const Datum vandaag_ = vandaag();
  const bool nieuwe_dag = laatste_datum_ && vandaag_ != *laatste_datum_;
  laatste_datum_ = vandaag_;
  const auto datum = tijden_datum();
  const bool verouderd = tijden_nu()->empty() || !datum || *datum < vandaag_;
  if (bezig() || !(nieuwe_dag || verouderd)) return;
  haal(nieuwe_dag ? Aanleiding::nieuwe_dag : Aanleiding::opnieuw);
}

void Dagrooster::na_pauze() {
  if (!bezig()) haal(Aanleiding::pauze);
}

void Dagrooster::na_opslaan(bool andere_bron) {
  // A save that replaces one still under way keeps what that one changed:
  // the times on screen belong to the settings before the first of them.
  andere_bron_ = andere_bron_ || andere_bron;
  haal(Aanleiding::opslaan);
}

void Dagrooster::haal(Aanleiding waarom) {
  const std::uint64_t nummer = ++volgnummer_;
  onderweg_ = nummer;
  const Datum datum = vandaag();
  const bool met_datum = waarom == Aanleiding::nieuwe_dag || waarom == Aanleiding::opnieuw;
  auto taak = [haal = haal_, anker = anker_, nummer, waarom, datum, met_datum] {
    OpgehaaldeDag dag;
    try {
      if (haal) dag = haal(met_datum ? std::optional<Datum>(datum) : std::nullopt);
    } catch (...) {
      dag = {};  // as a fetch that brought nothing
    }
    std::lock_guard<std::mutex> hold(anker->mutex);
    if (!anker->doel) return;
    Dagrooster* doel = anker->doel;
    QMetaObject::invokeMethod(
        doel, [doel, nummer, waarom, datum, d = std::move(dag)] { doel->neem(nummer, waarom, datum, d); },
        Qt::QueuedConnection);
  };
  try {
    if (uitvoer_) {
      uitvoer_(std::move(taak));
    } else {
      taak();
    }
  } catch (...) {
    // not started: as a fetch that brought nothing
    neem(nummer, waarom, datum, {});
  }
}

void Dagrooster::neem(std::uint64_t nummer, Aanleiding waarom, const Datum& datum, const OpgehaaldeDag& dag) {
  // The answer of a fetch that a save's has replaced is not taken.
  if (nummer != onderweg_) return;
  onderweg_ = 0;
  const bool opgehaald = !dag.tijden.empty();
  if (opgehaald) {
    tijden_publiceer(dag.tijden, datum, dag.iqamah);
  } else if (waarom == Aanleiding::opslaan && andere_bron_) {
    tijden_publiceer({}, datum);
  }
  // After a save the Friday time or the heading may have changed even when the times did not.
  if (opgehaald || waarom == Aanleiding::opslaan) emit gewijzigd(waarom);
  if (waarom == Aanleiding::opslaan) {
    const bool andere_bron = andere_bron_;
    andere_bron_ = false;
    emit opslaan_klaar(opgehaald, andere_bron);
  }
}

Dagrooster* dagrooster() { return g_rooster; }

}  // namespace tervalo
