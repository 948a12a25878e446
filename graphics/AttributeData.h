#pragma once
// A model's collision and height attribute data (the "mdatr" file beside a building's model):
// collision shape records in model space and named sets of height triangles.
//
// File layout, little-endian, packed: the tag "AttributeData" and a zero byte (14 bytes), the
// shape count n and the height set count m (u32 each), n shape records (type u32, name 32
// bytes, position 3 floats, the dimensions by type: types 0 and 3 two floats, type 2 one, types
// 1, 4 and 5 three, others none; rotation quaternion 4 floats), then m height records (name 32
// bytes, point count u32, the points as 3 floats each, three points a triangle).
#include "base/Resource.h"
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SHeightTriangleSet
{
	char                  szName[32] = {};
	std::vector<SVector3> kVec_v3Point;
};
using CHeightDataVector = std::vector<SHeightTriangleSet>;

// The resource of the extension "mdatr" (RegisterResourceFactory makes the resource manager
// create it for such names).
class CAttributeData : public CResource
{
public:
	explicit CAttributeData(const char* c_szFileName = "");
	~CAttributeData() override = default;

	// Reads a whole file image; every count and length is checked against the size first. No
	// data (size 0) is a success with nothing read. A wrong tag or a file that ends early writes
	// an error line and fails, leaving the data empty.
	bool LoadFromMemory(const void* c_pvData, size_t uSize);

	float                             GetMaximumExtent() const    { return m_fMaximumExtent; }	// only ever grows
	const CStaticCollisionDataVector& GetCollisionData() const    { return m_kVec_kCollision; }
	CStaticCollisionDataVector&       GetCollisionData()          { return m_kVec_kCollision; }
	const CHeightDataVector&          GetHeightData() const       { return m_kVec_kHeight; }
	size_t                            GetHeightDataCount() const  { return m_kVec_kHeight.size(); }
	const SHeightTriangleSet*         GetHeightDataPointer(size_t uIndex) const;	// null beyond the count

	static size_t   GetDimensionCount(uint32_t dwType);	// floats stored in the file for a shape type
	static uint32_t GetTypeId();						// CRC-32 of "CAttributeData"
	static bool     RegisterResourceFactory();			// "mdatr" with the resource manager; false without one

protected:
	bool OnLoad(uint32_t dwSize, const void* c_pvData) override { return LoadFromMemory(c_pvData, dwSize); }
	void OnClear() override;							// the maximum extent stays
	bool OnIsEmpty() const override                     { return m_kVec_kCollision.empty() && m_kVec_kHeight.empty(); }
	bool OnIsType(uint32_t dwType) const override;

private:
	float                      m_fMaximumExtent = 0.0f;
	CStaticCollisionDataVector m_kVec_kCollision;
	CHeightDataVector          m_kVec_kHeight;
};
