// The source list cmbIstDan, derived from the catalogue: 23 sources in their list order and
// two blank entries. The freshness display, the assessment and the window all read it here.
#pragma once

#include <string>
#include <vector>

#include "db/Catalogue.h"

namespace talver {

// The source of a list entry, the stations a user added after the catalogue's; nullptr for the
// blank entries and outside the list.
const Station* SourceAt(int index, const std::vector<const Station*>& added = {});

// The captions of the list's entries, blank ones included, then the added stations'.
std::vector<std::string> SourceListCaptions(const std::vector<const Station*>& added = {});

}  // namespace talver
