#pragma once

#include <string>

namespace velmora {

// The criteria of one search run, read from the window on the main thread when the run starts,
// after the ranges were put in order; the worker reads only this copy.
struct SearchCriteria
{
    std::string keyword;    // as typed
    std::string categoryId; // decimal text
    int lowestPrice = 0;
    int highestPrice = 0; // 0: no price range
    int lowestCreditIndex = 0;
    int highestCreditIndex = 0;
    int locationIndex = 0;
    std::string locationText; // the selected location item's text
    int sortIndex = 0;
    int pageNo = 1;
};

} // namespace velmora
