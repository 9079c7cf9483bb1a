/*
 * Forms medians for the state panel and reports those that cannot be formed. MedianOf sorts the
 * values that are present. Mediana10 reads the median the profile already holds for an hour, or
 * shows the error box when the profile recorded why that median failed.
 */
#include "assessment/Median.h"

#include <algorithm>
#include <string>

#include "assessment/Profile.h"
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
  // Worked: 7, 5, 9 and 6 sort to 5, 6, 7, 9 and give (6 + 7) / 2 = 6.5, while an odd count takes
  // the middle value.
  return n % 2 == 1 ? present[n / 2] : (present[n / 2 - 1] + present[n / 2]) / 2;
}

void ShowMedianError(Display& display, const std::string& error) {
  display.ShowMessage(
      {"", "7430F3F3: Ошибка при обработки данных.\r\n\r\n" + error, MessageIcon::Error});
}

double Mediana10(Display& display, const Fof2Profile& profile, int hour) {
  const auto at = static_cast<std::size_t>(hour);
  // A recorded error wins over any stored median. Both paths give 0 when there is nothing to
  // compare.
  if (!profile.medianErrors[at].empty()) {
    ShowMedianError(display, profile.medianErrors[at]);
    return 0;
  }
  return profile.medians[at].value_or(0);
}

}  // namespace talver
