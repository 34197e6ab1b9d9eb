// Order statistics of a sample, for the benchmark's and the listening
// tools' figures.
#pragma once
#include <vector>

// The value at `q` (0 to 1) of the sorted sample, the nearest rank: 0.5 the
// median, 1 the largest. 0 for an empty sample.
double tool_quantile(std::vector<double> values, double q);
