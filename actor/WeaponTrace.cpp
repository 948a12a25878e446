/*
 * Draws the fading ribbon behind a moving weapon. Update passes the time since its last call, with
 * the owner and placement, to UpdateWeaponTracePoints, which works on two lists of aged points,
 * one for the weapon's base and one for its tip. Render has BuildVertex lay a smooth curve through
 * each list, sample both at equal time steps into a triangle strip, and then draws that strip.
 * SetWeaponInstance has to succeed first to supply the owner and the weapon length. Objects are
 * pooled, and Delete clears them before they go back.
 */
#include "actor/WeaponTrace.h"

#include "base/Timer.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateSaveGuard.h"
#include "model/GraphicThingInstance.h"

#include <algorithm>
#include <cmath>

CDynamicPool<CWeaponTrace> CWeaponTrace::ms_kPool;

namespace
{
	float TimerSeconds()
	{
		// Without a timer the time is 0, so a trace can be constructed before the timer exists.
		return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : 0.0f;
	}

	// One curve through points of strictly growing ages (newest first): the tangents of the
	// tridiagonal system and the cubic of each segment.
	class CTraceCurve
	{
	public:
		// Needs at least two points, since n - 1 and n - 2 are used as indices. Both vectors are
		// kept by pointer and have to outlive the calls to At.
		void Build(const std::vector<SVector3>& c_rvecP, const std::vector<float>& c_rvecT)
		{
			const size_t n = c_rvecP.size();
			m_pvecP = &c_rvecP;
			m_pvecT = &c_rvecT;
			m_vecD.assign(n, SVector3());
			m_vecC.assign(n, 0.0f);
			std::vector<SVector3> vecS(n - 1);
			// Three times the slope of the segment. Equal ages would divide by zero here, hence
			// the need for strictly growing ones.
			for (size_t i = 0; i + 1 < n; ++i)
				vecS[i] = (c_rvecP[i + 1] - c_rvecP[i]) * (3.0f / (c_rvecT[i + 1] - c_rvecT[i]));

			// Forward elimination: 2 D0 + D1 = s0; D(i-1) + 4 D(i) + D(i+1) = s(i-1) + s(i);
			// D(n-2) + 2 D(n-1) = s(n-2). m_vecD holds the eliminated right-hand sides first.
			m_vecC[0] = 0.5f;
			m_vecD[0] = vecS[0] * 0.5f;
			for (size_t i = 1; i + 1 < n; ++i)
			{
				// The stored factors stay at or below 0.5, so this divisor is at least 3.5 and the
				// last one at least 1.5; neither can reach zero.
				const float c_fM = 1.0f / (4.0f - m_vecC[i - 1]);
				m_vecC[i] = c_fM;
				m_vecD[i] = (vecS[i - 1] + vecS[i] - m_vecD[i - 1]) * c_fM;
			}
			const float c_fLast = 1.0f / (2.0f - m_vecC[n - 2]);
			m_vecD[n - 1] = (vecS[n - 2] - m_vecD[n - 2]) * c_fLast;
			// Back substitution from n - 2 down to 0; testing before the decrement keeps the
			// unsigned index from wrapping. For two points 0 and 10 at ages 0 and 0.1, s0 is 300,
			// the last tangent is (300 - 150) / 1.5 = 100 and the first is 150 - 100 * 0.5 = 100,
			// the slope of a straight line.
			for (size_t i = n - 1; i-- > 0;)
				m_vecD[i] = m_vecD[i] - m_vecD[i + 1] * m_vecC[i];
		}

		// The point of segment i at u seconds from its start.
		SVector3 At(size_t i, float u) const
		{
			const SVector3& c_rkP0 = (*m_pvecP)[i];
			const SVector3& c_rkP1 = (*m_pvecP)[i + 1];
			const SVector3& c_rkD0 = m_vecD[i];
			const SVector3& c_rkD1 = m_vecD[i + 1];
			const float     k      = (*m_pvecT)[i + 1] - (*m_pvecT)[i];
			const SVector3  c_kDelta = c_rkP1 - c_rkP0;
			// The two coefficients are chosen so that u = 0 gives the first point and u = k gives
			// the second, with the tangents D0 and D1 there. Neighbouring segments share a
			// tangent, so the curve has no kink where they meet.
			const SVector3  c_kA = (c_kDelta * 3.0f - c_rkD1 * k - c_rkD0 * (2.0f * k)) * (1.0f / (k * k));
			const SVector3  c_kB = ((c_rkD0 + c_rkD1) * k - c_kDelta * 2.0f) * (1.0f / (k * k * k));
			return c_rkP0 + c_rkD0 * u + c_kA * (u * u) + c_kB * (u * u * u);
		}

	private:
		const std::vector<SVector3>* m_pvecP = nullptr;
		const std::vector<float>*    m_pvecT = nullptr;
		std::vector<SVector3>        m_vecD;
		std::vector<float>           m_vecC;
	};

	uint32_t AlphaByte(float a)
	{
		a = std::clamp(a, 0.0f, 1.0f);
		if (a >= 1.0f)
			return 255;
		if (a <= 0.0f)
			return 0;
		// Adding 0.5 rounds to the nearest value instead of cutting off.
		return uint32_t(a * 255.0f + 0.5f);
	}
}

uint32_t WeaponTraceTipAlpha(float fAge, float fLifetime)
{
	const float c_fI = fLifetime > 0.0f ? std::clamp(fAge / fLifetime, 0.0f, 1.0f) : 1.0f;
	// Starts at about 0.3 for a new point and falls with the square of the remaining life. At a
	// quarter of the lifetime it is 0.5625 / 2.5 - 0.1 = 0.125, which gives 32; from half the
	// lifetime on it is 0. A lifetime of zero or less counts as fully aged.
	return AlphaByte((1.0f - c_fI) * (1.0f - c_fI) / 2.5f - 0.1f);
}

CWeaponTrace::CWeaponTrace()
{
	Initialize();
}

CWeaponTrace::~CWeaponTrace() = default;

CWeaponTrace* CWeaponTrace::New()
{
	return ms_kPool.Alloc();
}

void CWeaponTrace::Delete(CWeaponTrace* pkTrace)
{
	if (!pkTrace)
		return;
	pkTrace->Clear();
	ms_kPool.Free(pkTrace);
}

void CWeaponTrace::DestroyPool()
{
	ms_kPool.Destroy();
}

CDynamicPool<CWeaponTrace>& CWeaponTrace::GetPool()
{
	return ms_kPool;
}

void CWeaponTrace::Clear()
{
	m_kPoints.kBase.clear();
	m_kPoints.kTip.clear();
	Initialize();
}

void CWeaponTrace::Initialize()
{
	m_fLastUpdate   = TimerSeconds();
	m_fLifetime     = c_fDefaultLifetime;
	m_fSamplingStep = c_fDefaultSamplingStep;
	m_pkOwner       = nullptr;
	m_dwPart        = 0;
	m_fx = m_fy = m_fz = 0.0f;
	m_fRotation   = 0.0f;
	m_isActive    = 0;
	m_bUseTexture = false;
	m_dwBone      = 0;
}

bool CWeaponTrace::SetWeaponInstance(CGraphicThingInstance* pkOwner, uint32_t dwPart)
{
	if (!pkOwner)
		return false;
	// The pose is brought up to date before the box and the bone matrix are read, as both are
	// measured from it.
	pkOwner->Update();
	pkOwner->DeformNoSkin();
	SVector3 kMin, kMax;
	if (!pkOwner->GetPartBoundBox(int(dwPart), &kMin, &kMax))
		return false;
	m_dwBone  = 0;
	m_dwPart  = dwPart;
	// A plain pointer that Update goes on using, so the owner has to stay alive until the trace is
	// cleared or given another one.
	m_pkOwner = pkOwner;
	SMatrix kBone;
	if (!pkOwner->GetBoneMatrix(int(dwPart), 0, &kBone))
		return false;
	const SVector3 c_kBase(kBone.m[3][0], kBone.m[3][1], kBone.m[3][2]);
	// The fourth row of the matrix holds the bone's position. The length is the distance from
	// there to the farther of the two box corners: with the bone at the origin and corners (0, 0,
	// -10) and (0, 0, 90) it is 90.
	m_fLength = std::sqrt(std::max(Vec3LengthSq(kMin - c_kBase), Vec3LengthSq(kMax - c_kBase)));
	return true;
}

void CWeaponTrace::SetTexture(const char* c_szFileName)
{
	// Choosing an image does not switch texturing on; Render looks at m_bUseTexture for that.
	m_kImage.SetImage(CGraphicImage::Find(c_szFileName));
}

void CWeaponTrace::Update(float fRange)
{
	const float c_fNow     = TimerSeconds();
	const float c_fElapsed = c_fNow - m_fLastUpdate;
	// Stamped on each call, active or not, so a trace switched on later does not get the idle time
	// as one large step.
	m_fLastUpdate          = c_fNow;
	UpdateWeaponTracePoints(m_kPoints, c_fElapsed, m_fLifetime, IsActive(), m_pkOwner, int(m_dwPart), int(m_dwBone), SVector3(m_fx, m_fy, m_fz),
	                        m_fRotation, fRange, m_fLength);
}

bool CWeaponTrace::BuildVertex()
{
	const std::deque<SWeaponTracePoint>& c_rkBase = m_kPoints.kBase;
	const std::deque<SWeaponTracePoint>& c_rkTip  = m_kPoints.kTip;
	const size_t c_uCount = std::min(c_rkBase.size(), c_rkTip.size());
	if (c_uCount < 2)
		return false;
	const float c_fSpan = std::min(c_rkTip[c_uCount - 1].fAge, m_fLifetime);

	// Points of equal age (two updates in one frame) would make a segment of zero length, for
	// which the curve divides by zero: the newest of them stands for all.
	std::vector<float>    vecT;
	std::vector<SVector3> vecBase, vecTip;
	vecT.reserve(c_uCount);
	vecBase.reserve(c_uCount);
	vecTip.reserve(c_uCount);
	for (size_t i = 0; i < c_uCount; ++i)
	{
		// Written as "not greater" so that it drops an age that goes down as well as an equal one.
		if (!vecT.empty() && !(c_rkTip[i].fAge > vecT.back()))
			continue;
		vecT.push_back(c_rkTip[i].fAge);
		vecBase.push_back(c_rkBase[i].kPosition);
		vecTip.push_back(c_rkTip[i].kPosition);
	}
	const size_t n = vecT.size();
	if (n < 2)
		return false;

	CTraceCurve kBaseCurve, kTipCurve;
	kBaseCurve.Build(vecBase, vecT);
	kTipCurve.Build(vecTip, vecT);

	const float    c_fT0          = vecT[0];
	const float    c_fLastEnd     = vecT[n - 1] - c_fT0;
	const uint32_t c_dwBaseColor  = TRACE_COLOR_RGB;
	m_vecVertices.clear();
	size_t i = 0;
	// o is the time back from the newest kept point. The sampling step has to be positive, as
	// nothing else moves o forward.
	for (float o = 0.0f; o <= c_fSpan; o += m_fSamplingStep)
	{
		// Also keeps i + 1 inside vecT in the search below.
		if (o > c_fLastEnd)
			break;
		// o only grows, so the search goes on from the last segment. With ages 0.02, 0.05 and
		// 0.10, o = 0.04 is past 0.03, so i becomes 1 and u is 0.01.
		while (o > vecT[i + 1] - c_fT0)
			++i;
		const float    u         = o - (vecT[i] - c_fT0);
		const float    c_fU      = m_fLifetime > 0.0f ? o / m_fLifetime : 0.0f;
		const SVector3 c_kTip    = kTipCurve.At(i, u);
		const SVector3 c_kBase   = kBaseCurve.At(i, u);
		// The fade uses the point's real age, so the offset of the newest point is added back,
		// whereas c_fU runs from the start of the ribbon.
		const uint32_t c_dwAlpha = WeaponTraceTipAlpha(o + c_fT0, m_fLifetime);
		m_vecVertices.push_back(SPDTVertex{c_kTip.x, c_kTip.y, c_kTip.z, (c_dwAlpha << 24) | c_dwBaseColor, c_fU, 0.0f});
		m_vecVertices.push_back(SPDTVertex{c_kBase.x, c_kBase.y, c_kBase.z, c_dwBaseColor, c_fU, 1.0f});
	}
	return true;
}

void CWeaponTrace::Render()
{
	// One sample gives two vertices, so more than three means at least two samples, the least that
	// encloses an area. When BuildVertex fails, the vector may still hold an older strip, which is
	// why its result is tested first.
	if (!BuildVertex() || m_vecVertices.size() <= 3 || !CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	const SMatrix  c_kIdentity;
	CStateSaveGuard kStates;
	kStates.SaveTransform(D3DTS_WORLD, &c_kIdentity);
	uint32_t dwSavedFVF = 0;
	// The vertex format and the two textures are saved by hand here and put back at the end, next
	// to the states the guard restores.
	rkState.GetFVF(&dwSavedFVF);
	rkState.SetFVF(PDT_FVF);
	// Culling is off so the ribbon shows from both sides. It is tested against depth but does not
	// write it, so it cannot hide what is drawn behind it later.
	kStates.SaveRenderStates({{D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
	                          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, 0}, {D3DRS_ZENABLE, 1},
	                          {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_LIGHTING, 0}});
	// Argument 1 is the vertex colour and argument 2 the texture. The choice covers alpha too, so
	// a textured trace takes its transparency from the image and not from the computed fade.
	const uint32_t c_dwSelect = m_bUseTexture ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1;
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_DIFFUSE}, {D3DTSS_COLORARG2, D3DTA_TEXTURE},
	                                   {D3DTSS_COLOROP, c_dwSelect}, {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
	                                   {D3DTSS_ALPHAARG2, D3DTA_TEXTURE}, {D3DTSS_ALPHAOP, c_dwSelect}});
	kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	// With use texture set the stage takes the trace's image (the strip's u runs along its age,
	// v across it); otherwise both stages stay empty.
	SBgfxTexture* const c_apkTexture[2] = {rkState.GetTexture(0), rkState.GetTexture(1)};
	rkState.SetTexture(0, nullptr);
	rkState.SetTexture(1, nullptr);
	if (m_bUseTexture && !m_kImage.IsEmpty())
	{
		if (const CGraphicTexture* c_pkTexture = m_kImage.GetTexturePointer())
			c_pkTexture->SetTextureStage(0);
	}

	// A strip of N vertices has N - 2 triangles: two samples give four vertices and two triangles.
	rkState.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, uint32_t(m_vecVertices.size() - 2), m_vecVertices.data(), sizeof(SPDTVertex));

	rkState.SetTexture(0, c_apkTexture[0]);
	rkState.SetTexture(1, c_apkTexture[1]);
	kStates.Restore();
	rkState.SetFVF(dwSavedFVF);
}
