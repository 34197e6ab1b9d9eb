/*
 * Sorts its own copy and picks one element, without interpolating.
 */
#include "common/quantile.h"

#include <algorithm>
#include <cmath>

double tool_quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Four values at 0.5: lround(1.5) = 2, the third.
    return values[(size_t)std::lround(q * (double)(values.size() - 1))];
}
