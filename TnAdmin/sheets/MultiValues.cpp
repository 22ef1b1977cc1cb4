/*
 * Merges the rows' values one by one into an accumulator that starts at a "none" marker: 5, 5, 7
 * takes it from -3 to 5, 5 and -4.
 */
#include "MultiValues.h"

#include <strings.h>

void MergeMultiValue(int& accumulated, int value) {
  if (accumulated == kMultiNone)
    accumulated = value;
  else if (accumulated != kMultiMixed && accumulated != value)
    accumulated = kMultiMixed;
}

void MergeMultiText(std::string& accumulated, const std::string& value, bool several,
                    bool ignoreCase) {
  if (!several || accumulated == kMultiNoneText) {
    accumulated = value;
    return;
  }
  const bool equal =
      ignoreCase ? strcasecmp(accumulated.c_str(), value.c_str()) == 0 : accumulated == value;
  if (!equal) accumulated = kMultiMixedText;
}

int DivideMultiValue(int value, int divisor) {
  // Without this check -4 divided by 2 would come out as -2, a plausible value.
  if (IsMultiMarker(value) || divisor == 0) return value;
  return value / divisor;
}

int MultiplyMultiValue(int value, int factor) {
  if (IsMultiMarker(value)) return value;
  return value * factor;
}
