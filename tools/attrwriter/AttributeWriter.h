#pragma once
// Writes attribute data in the layout CAttributeData reads: the tag, the two counts, the shape
// records with the dimensions their type stores, then the height records.
#include "graphics/AttributeData.h"

#include <cstdint>
#include <vector>

std::vector<uint8_t> WriteAttributeData(const CStaticCollisionDataVector& c_rkShapes, const CHeightDataVector& c_rkSets);
// The same into a file, through a temporary name and a rename; false when it cannot be written.
bool SaveAttributeData(const char* c_szFileName, const CStaticCollisionDataVector& c_rkShapes,
                       const CHeightDataVector& c_rkSets);
