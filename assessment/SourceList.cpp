/*
 * Maps list entries to stations and lists their captions, catalogue entries first and added
 * stations after them.
 */
#include "assessment/SourceList.h"

namespace talver {

const Station* SourceAt(int index, const std::vector<const Station*>& added) {
  return StationAtListIndex(index, added);
}

std::vector<std::string> SourceListCaptions(const std::vector<const Station*>& added) {
  std::vector<std::string> captions;
  // Blank entries keep their places as empty captions, so caption positions match list indexes.
  const int size = kSourceListSize + static_cast<int>(added.size());
  for (int index = 0; index < size; ++index) {
    const Station* station = SourceAt(index, added);
    captions.push_back(station ? station->caption : std::string());
  }
  return captions;
}

}  // namespace talver
