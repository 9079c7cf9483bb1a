// Running medians of a day-table column: the quiet level a current value is judged against.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talver {

class Display;
struct Fof2Profile;

// The middle value, or the mean of the two middle values, of the values that are there;
// 0 when there is none. A stored 0 counts like any value.
double MedianOf(std::vector<std::optional<double>> values);

// The 7430F3F3 box: a median that cannot be formed, and why.
void ShowMedianError(Display& display, const std::string& error);

// Mediana10: computes the median of foF2 at UT hour `hour` over the ten days of the profile; 0 when
// there is no value. One that cannot be formed shows the 7430F3F3 box and gives 0.
double Mediana10(Display& display, const Fof2Profile& profile, int hour);

}  // namespace talver
