#pragma once

// Values of several selected rows shown in one control. An integer -3 means no row was
// merged yet, -4 that the rows differ; a text " N/A  " means no text was merged yet and
// "N/A" that the texts differ. "N/A" with item data -4 is the mixed item of combo and list
// boxes.

#include <string>

constexpr int kMultiNone = -3;
constexpr int kMultiMixed = -4;
// The item data of the mixed item of combo and list boxes.
constexpr int kMixedItemData = kMultiMixed;

inline constexpr const char* kMultiNoneText = " N/A  ";
inline constexpr const char* kMultiMixedText = "N/A";
// The separator of captions and titles.
inline constexpr const char* kTitleSeparator = " - ";

inline bool IsMultiMarker(long long value) { return value == kMultiNone || value == kMultiMixed; }

// -3 takes the value; a real value that differs from the next becomes -4, which stays.
void MergeMultiValue(int& accumulated, int value);
// One selected: the text takes the value. Several: " N/A  " takes the value, an equal value
// keeps the text, any other makes it "N/A".
void MergeMultiText(std::string& accumulated, const std::string& value, bool several,
                    bool ignoreCase);

// Unit conversions of merged values: the markers pass unchanged. A divisor of 0 leaves the
// value as it is.
int DivideMultiValue(int value, int divisor);
int MultiplyMultiValue(int value, int factor);
