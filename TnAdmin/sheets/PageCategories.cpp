/*
 * Maps a category to its caption's string id by position: 9 gives 2509, while -1 and 21 give 0.
 */
#include "PageCategories.h"

unsigned GetPageCategoryStringId(int category) {
  static constexpr unsigned kIds[] = {2502,  26018, 26019, 26020, 26021, 26022, 26023,
                                      26024, 26025, 2509,  1674,  2064,  2061,  2062,
                                      2060,  2063,  1569,  1570,  1571,  1588,  1647};
  if (category < 0 || category >= int(sizeof kIds / sizeof kIds[0])) return 0;
  return kIds[category];
}
