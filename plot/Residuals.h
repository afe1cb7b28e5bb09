// Residuals: a record's offsets minus their fit: what the fitted lines leave, which shows a crystal's wander.
#pragma once

#include <vector>

#include "record/RecordFile.h"

// Each reading's offset minus its segment's fitted line: the record's one rate (`ppm`) through the
// segment's mean point, as the least-squares fit with one intercept a segment lays it.
std::vector<RecordPoint> residuals(const std::vector<RecordPoint>& points, double ppm);
