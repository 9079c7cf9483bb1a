#include "assessment/Median.h"

#include <algorithm>
#include <stdexcept>

#include "assessment/SourceList.h"
#include "db/Database.h"
#include "services/Display.h"

namespace talver {

double MedianOf(std::vector<std::optional<double>> values) {
  std::vector<double> present;
  for (const auto& value : values) {
    if (value) {
      present.push_back(*value);
    }
  }
  if (present.empty()) {
    return 0;
  }
  std::sort(present.begin(), present.end());
  const std::size_t n = present.size();
  return n % 2 == 1 ? present[n / 2] : (present[n / 2 - 1] + present[n / 2]) / 2;
}

double Mediana10(Database& database, Display& display, const Station& source, int hour,
                 const CalendarDate& first, const CalendarDate& last) {
  try {
    const std::vector<SqlValue> cells = database.DayColumnBetween(
        source.Table(Parameter::FoF2).name, HourColumn(source.scheme, hour), first, last);
    std::vector<std::optional<double>> values;
    for (const auto& cell : cells) {
      if (std::holds_alternative<std::string>(cell)) {
        throw DatabaseError("значение \"" + std::get<std::string>(cell) + "\" не число");
      }
      values.push_back(AsNumber(cell));
    }
    return MedianOf(std::move(values));
  } catch (const std::exception& error) {
    display.ShowMessage(
        {"", std::string("7430F3F3: Ошибка при обработки данных.\r\n\r\n") + error.what(),
         MessageIcon::Error});
    return 0;
  }
}

}  // namespace talver
