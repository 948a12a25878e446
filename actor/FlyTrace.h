#pragma once
// The trail of an attached effect: the points it passed through in the last "length" seconds,
// newest first, drawn as a band facing the camera that tapers with age (or keeps its width).
#include "actor/FlyingData.h"
#include "base/Pool.h"
#include "graphics/Screen.h"

#include <deque>

class CFlyTrace : public CScreen
{
public:
	struct SPoint
	{
		float    fTime = 0.0f;	// game seconds
		SVector3 v3Position;
	};

	CFlyTrace();
	~CFlyTrace() override;

	void Create(const CFlyingData::SFlyingAttachData& c_rkAttach);
	void AddPoint(const SVector3& c_rkPosition);	// newest at the front; points older than the length go
	void Render();									// nothing below two points or with a length of 0
	void Destroy();

	size_t             GetPointCount() const  { return m_kDeque_kPoint.size(); }
	const SPoint&      GetPoint(size_t i) const { return m_kDeque_kPoint[i]; }	// i below the count
	uint32_t           GetColor() const       { return m_dwColor; }
	float              GetSize() const        { return m_fSize; }
	float              GetLength() const      { return m_fLength; }
	bool               IsRectShape() const    { return m_bRectShape; }

	static CFlyTrace* New();
	static void       Delete(CFlyTrace* pkTrace);	// destroyed, then back in the pool
	static void       DestroyPool();				// only while no trace is in use

private:
	bool               m_bRectShape = false;
	uint32_t           m_dwColor    = 0;
	float              m_fSize      = 0.0f;
	float              m_fLength    = 0.0f;
	std::deque<SPoint> m_kDeque_kPoint;

	static CDynamicPool<CFlyTrace> ms_kPool;
};
