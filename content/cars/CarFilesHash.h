#pragma once
// CarFilesHash: a fingerprint of the garage's car files (every player car's file, bytes and id, in
// garage order), kept by data/config/car_figures.json so that a change to a car file that the
// measured figures have not followed is noticed (by a test, and by one log line in the menu).
// 16 hex digits (FNV-1a, 64 bits); "" when a file cannot be read. Any thread.
#include "content/cars/CarData.h"

#include <string>

namespace lap::content {

std::string CarFilesHash(const CarCatalog& catalog);

}  // namespace lap::content
