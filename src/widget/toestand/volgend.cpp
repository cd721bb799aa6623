/*
 * Feeds the local clock and one snapshot of the published times to volgend_gebed_op, which makes
 * the choice; the Friday setting goes along only for prayers.
 */
#include "toestand/volgend.h"

#include "toestand/config.h"
#include "toestand/state.h"

namespace tervalo {

std::optional<VolgendGebed> volgend_gebed() {
  const Moment nu = nu_lokaal();
  const TijdenPtr tijden = tijden_nu();
  const std::string jummah = lees(instelling::JUMMAH);
  return volgend_gebed_op(nu, *tijden, jummah);
}

std::optional<VolgendGebed> volgende_iqamah() {
  const Moment nu = nu_lokaal();
  const TijdenPtr iqamah = iqamah_nu();
  return volgend_gebed_op(nu, *iqamah, {});
}

}  // namespace tervalo
