/*
 * Records where an effect has been and draws that path as an additively blended band. Traces come
 * from a shared pool: New hands one out, Create sets its look, AddPoint feeds it as the effect
 * moves, Render draws it and Delete empties it for the next user. Adding and drawing read the same
 * effect clock, so a point's age decides both when it is dropped and how wide the band is there.
 */
#include "actor/FlyTrace.h"

#include "effect/EffectClock.h"
#include "graphics/Camera.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

#include <algorithm>
#include <cmath>
#include <vector>

CDynamicPool<CFlyTrace> CFlyTrace::ms_kPool;

CFlyTrace::CFlyTrace() = default;
CFlyTrace::~CFlyTrace() = default;

CFlyTrace* CFlyTrace::New()
{
	return ms_kPool.Alloc();
}

void CFlyTrace::Delete(CFlyTrace* pkTrace)
{
	if (!pkTrace)
		return;
	// Emptied before going back, because Create sets only the look and would leave old points in a
	// reused trace.
	pkTrace->Destroy();
	ms_kPool.Free(pkTrace);
}

void CFlyTrace::DestroyPool()
{
	ms_kPool.Destroy();
}

void CFlyTrace::Create(const CFlyingData::SFlyingAttachData& c_rkAttach)
{
	m_dwColor    = c_rkAttach.dwTailColor;
	m_fLength    = c_rkAttach.fTailLength;
	m_fSize      = c_rkAttach.fTailSize;
	m_bRectShape = c_rkAttach.bRectShape;
}

void CFlyTrace::Destroy()
{
	m_kDeque_kPoint.clear();
	m_bRectShape = false;
	m_dwColor    = 0;
	m_fSize      = 0.0f;
	m_fLength    = 0.0f;
}

void CFlyTrace::AddPoint(const SVector3& c_rkPosition)
{
	const float c_fNow = GetEffectSeconds();
	m_kDeque_kPoint.push_front(SPoint{c_fNow, c_rkPosition});
	// Points lie in time order, so trimming stops at the first one young enough. With a length of
	// 1.5 at time 10, points from before 8.5 go and one from exactly 8.5 stays.
	while (!m_kDeque_kPoint.empty() && c_fNow > m_kDeque_kPoint.back().fTime + m_fLength)
		m_kDeque_kPoint.pop_back();
}

namespace
{
	struct SSegment
	{
		float      fDepth = 0.0f;	// along the view direction: the far ones draw first
		SPDTVertex akVertex[6];
	};
}

void CFlyTrace::Render()
{
	// A band needs two points, and the length must be above 0 because the taper divides by it.
	if (m_kDeque_kPoint.size() < 2 || !(m_fLength > 0.0f) || !CStateManager::IsInstance() || !CCameraManager::IsInstance())
		return;
	const CCamera* c_pkCamera = CCameraManager::Instance().GetCurrentCamera();
	if (!c_pkCamera)
		return;
	const SVector3 c_v3Eye  = c_pkCamera->GetEye();
	const SVector3 c_v3View = c_pkCamera->GetView();
	const float    c_fNow   = GetEffectSeconds();

	// Half the band's width at a point, as it is laid off to both sides. With size 10 and length
	// 2, a point 0.5 s old gets 10 * (1 - 0.25) = 7.5. Points can outlive the length between two
	// AddPoint calls, so the factor is held at 0 or above.
	auto Width = [&](const SPoint& c_rkPoint) {
		if (m_bRectShape)
			return m_fSize;
		return m_fSize * std::max(0.0f, 1.0f - (c_fNow - c_rkPoint.fTime) / m_fLength);
	};

	std::vector<SSegment> vecSegments;
	vecSegments.reserve(m_kDeque_kPoint.size() - 1);
	for (size_t i = 0; i + 1 < m_kDeque_kPoint.size(); ++i)
	{
		const SPoint&  c_rkA = m_kDeque_kPoint[i];
		const SPoint&  c_rkB = m_kDeque_kPoint[i + 1];
		const SVector3 c_v3Mid = (c_rkA.v3Position + c_rkB.v3Position) * 0.5f;
		const SVector3 c_v3Span = c_rkB.v3Position - c_rkA.v3Position;
		const float    c_fRadius = 0.5f * std::max({std::fabs(c_v3Span.x), std::fabs(c_v3Span.y), std::fabs(c_v3Span.z)});
		if (GetFrustum().ViewVolumeTest(c_v3Mid, c_fRadius) == CFrustum::VIEW_OUTSIDE)
			continue;
		// Across the segment and across the line of sight: the band faces the camera.
		const SVector3 c_v3Across = Vec3Normalized(Vec3Cross(c_v3Span, c_v3Eye - c_v3Mid));
		// The cross product is 0 when both points coincide or the segment runs straight at the
		// eye; there is no side to widen to.
		if (Vec3LengthSq(c_v3Across) == 0.0f)
			continue;
		const SVector3 c_v3A = c_v3Across * Width(c_rkA);
		const SVector3 c_v3B = c_v3Across * Width(c_rkB);
		SSegment kSegment;
		// Distance of the middle along the view direction, not the straight distance to the eye.
		kSegment.fDepth = Vec3Dot(c_v3Mid - c_v3Eye, c_v3View);
		// Ordered as a strip: one edge, the centre line, the other edge, with A and B alternating.
		// Six corners make four triangles.
		const SVector3 c_av3Corner[6] = {c_rkA.v3Position + c_v3A, c_rkB.v3Position + c_v3B, c_rkA.v3Position,
		                                 c_rkB.v3Position,         c_rkA.v3Position - c_v3A, c_rkB.v3Position - c_v3B};
		// The first texture coordinate is 0 at A and 1 at B; the second runs 0, 0.5, 1 across the
		// band.
		for (int v = 0; v < 6; ++v)
			kSegment.akVertex[v] = SPDTVertex{c_av3Corner[v].x, c_av3Corner[v].y, c_av3Corner[v].z, m_dwColor, float(v & 1), float(v / 2) * 0.5f};
		vecSegments.push_back(kSegment);
	}
	if (vecSegments.empty())
		return;
	std::stable_sort(vecSegments.begin(), vecSegments.end(), [](const SSegment& a, const SSegment& b) { return a.fDepth > b.fDepth; });

	CStateManager& rkState = CStateManager::Instance();
	CStateSaveGuard kStates;
	kStates.SaveRenderStates({{D3DRS_LIGHTING, 0}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ZFUNC, D3DCMP_LESS},
	                          {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
	                          {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAREF, 0},
	                          {D3DRS_ALPHAFUNC, D3DCMP_GREATER}});
	// The guard is not given the textures, so they are kept here and put back by hand after it
	// restores.
	SBgfxTexture* const c_apkTexture[2] = {rkState.GetTexture(0), rkState.GetTexture(1)};
	rkState.SetTexture(0, nullptr);
	rkState.SetTexture(1, nullptr);
	// Colour and alpha come from the vertex alone, which carries the tail colour.
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_DIFFUSE}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
	                                   {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	const SMatrix c_kIdentity;
	kStates.SaveTransform(D3DTS_WORLD, &c_kIdentity);
	uint32_t dwSavedFVF = 0;
	rkState.GetFVF(&dwSavedFVF);
	rkState.SetFVF(PDT_FVF);

	for (const SSegment& c_rkSegment : vecSegments)
		rkState.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, c_rkSegment.akVertex, sizeof(SPDTVertex));

	rkState.SetFVF(dwSavedFVF);
	kStates.Restore();
	rkState.SetTexture(0, c_apkTexture[0]);
	rkState.SetTexture(1, c_apkTexture[1]);
}
