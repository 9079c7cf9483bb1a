#include "assessment/SourceList.h"

namespace talver {

const Station* SourceAt(int index) {
  return StationAtListIndex(index);
}

std::vector<std::string> SourceListCaptions() {
  std::vector<std::string> captions;
  for (int index = 0; index < kSourceListSize; ++index) {
    const Station* station = SourceAt(index);
    captions.push_back(station ? station->caption : std::string());
  }
  return captions;
}

}  // namespace talver
