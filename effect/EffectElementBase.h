#pragma once
// The common base of the element data of an effect script (particle systems, meshes, lights): a
// start delay and an optional path through time in the instance's space.
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <vector>

class CTextFileLoader;

enum EMovingType
{
	MOVING_TYPE_DIRECT       = 0,
	MOVING_TYPE_BEZIER_CURVE = 1,
};

// One point of an element's path. The control point is relative to this point's position and
// shapes the segment from here to the next point.
struct SEffectPosition
{
	float    m_fTime        = 0.0f;
	SVector3 m_vecPosition;
	int32_t  m_iMovingType  = MOVING_TYPE_DIRECT;
	SVector3 m_vecControlPoint;
};
using TTimeEventTablePosition = std::vector<SEffectPosition>;

class CEffectElementBase
{
public:
	CEffectElementBase() = default;
	virtual ~CEffectElementBase() = default;

	void Clear();						// start time 0, then OnClear (before an element goes back to its pool)
	bool isData() const { return OnIsData(); }

	// The loader stands on the element's group. False for a path entry of another moving type or
	// one cut short (the entries before it stay), or when the element's own keys fail.
	bool LoadScript(CTextFileLoader& rkLoader);

	SVector3 GetPosition(float fLocalTime) const;	// the path at a local time; (0, 0, 0) without one
	float    GetStartTime() const { return m_fStartTime; }
	const TTimeEventTablePosition& GetPositionTable() const { return m_kVec_kPosition; }

protected:
	virtual void OnClear() = 0;
	virtual bool OnIsData() const = 0;
	virtual bool OnLoadScript(CTextFileLoader& rkLoader) = 0;

	float                   m_fStartTime = 0.0f;
	TTimeEventTablePosition m_kVec_kPosition;
};
