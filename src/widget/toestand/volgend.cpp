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

}  // namespace tervalo
