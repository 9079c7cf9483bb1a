// The registry of kinds: each kind of the catalogue and its policy.
#include "sources/Kind.h"
#include "sources/giro/GiroKind.h"
#include "sources/parus/ParusKind.h"
#include "sources/sao/SaoKind.h"
#include "sources/swpc/SwpcKinds.h"

namespace talver {

// PlanCycle calls this for every cycle source and then applies For(config) to the result, so each
// enumerator of SourceKind needs a case here.
const Kind& KindOf(SourceKind kind) {
  switch (kind) {
    case SourceKind::Parus:
      return ParusKind();
    case SourceKind::Digisonde:
      return SaoKind();
    case SourceKind::WorldList:
      return WorldListKind();
    case SourceKind::Giro:
      return GiroKind();
    case SourceKind::DailySolar:
      return DailySolarKind();
    case SourceKind::DailyGeomagnetic:
      return DailyGeomagneticKind();
    case SourceKind::StormCorrections:
      return StormCorrectionsKind();
  }
  // Reached only for a value that matches none of the cases, such as an integer cast to
  // SourceKind; the message says there is no such source kind.
  throw std::out_of_range("нет такого вида источника");
}

}  // namespace talver
