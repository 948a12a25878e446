/*
 * Builds the whole file image in one byte vector by appending raw fields, then returns it or
 * passes it to an atomic file write. No padding goes between fields, so a reader must walk the
 * records in exactly this order.
 */
#include "tools/attrwriter/AttributeWriter.h"

#include "platform/File.h"

#include <cstring>

namespace
{
	void Put(std::vector<uint8_t>& rkOut, const void* c_pvData, size_t uSize)
	{
		const uint8_t* p = static_cast<const uint8_t*>(c_pvData);
		rkOut.insert(rkOut.end(), p, p + uSize);
	}

	// Numbers go out in the byte order of the machine that runs this.
	void PutU32(std::vector<uint8_t>& rkOut, uint32_t dw) { Put(rkOut, &dw, sizeof(dw)); }
	void PutFloat(std::vector<uint8_t>& rkOut, float f)   { Put(rkOut, &f, sizeof(f)); }
	void PutVector(std::vector<uint8_t>& rkOut, const SVector3& v)
	{
		PutFloat(rkOut, v.x);
		PutFloat(rkOut, v.y);
		PutFloat(rkOut, v.z);
	}

	void PutName(std::vector<uint8_t>& rkOut, const char* c_szName)
	{
		// The zeroed array gives names a fixed 32 bytes: at most 31 characters, then zeros to the
		// end.
		char szName[32] = {};
		std::strncpy(szName, c_szName, sizeof(szName) - 1);
		Put(rkOut, szName, sizeof(szName));
	}
}

std::vector<uint8_t> WriteAttributeData(const CStaticCollisionDataVector& c_rkShapes, const CHeightDataVector& c_rkSets)
{
	std::vector<uint8_t> kOut;
	Put(kOut, "AttributeData", 14);	// the tag with its zero byte
	PutU32(kOut, uint32_t(c_rkShapes.size()));
	PutU32(kOut, uint32_t(c_rkSets.size()));
	for (const SCollisionShapeRecord& r : c_rkShapes)
	{
		PutU32(kOut, r.dwType);
		PutName(kOut, r.szName);
		PutVector(kOut, r.v3Position);
		// The type written first tells how many floats follow. With n dimensions the record takes
		// 4 + 32 + 12 + 4n + 16 bytes.
		for (size_t d = 0; d < CAttributeData::GetDimensionCount(r.dwType); ++d)
			PutFloat(kOut, r.afDimensions[d]);
		PutFloat(kOut, r.qRotation.x);
		PutFloat(kOut, r.qRotation.y);
		PutFloat(kOut, r.qRotation.z);
		PutFloat(kOut, r.qRotation.w);
	}
	for (const SHeightTriangleSet& s : c_rkSets)
	{
		PutName(kOut, s.szName);
		PutU32(kOut, uint32_t(s.kVec_v3Point.size()));
		for (const SVector3& p : s.kVec_v3Point)
			PutVector(kOut, p);
	}
	return kOut;
}

bool SaveAttributeData(const char* c_szFileName, const CStaticCollisionDataVector& c_rkShapes,
                       const CHeightDataVector& c_rkSets)
{
	std::vector<uint8_t> kData = WriteAttributeData(c_rkShapes, c_rkSets);
	return platform::WriteFileAtomic(c_szFileName, kData.data(), kData.size());
}
