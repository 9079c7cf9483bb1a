// Moves the collected history between two databases of either kind (an SQLite file, a
// PostgreSQL URI): every table of the catalogue, row by row, in one transaction.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "db/Catalogue.h"

namespace talver {

struct CopiedTable {
  std::string name;
  std::size_t rows = 0;
};

// Copies into a database made by --create-database that holds nothing yet but its freshness
// row, which the source's replaces; the source is only read. The stations a user added go too,
// as far as the source holds them. A target with data, or lacking a table or column the copy
// needs, is refused before anything is written; `copied` hears of each table. Raises
// std::runtime_error.
void CopyDatabase(const std::string& from, const std::string& to,
                  const std::vector<const Station*>& added,
                  const std::function<void(const CopiedTable&)>& copied);

}  // namespace talver
