/*
 * Turns stored motion curves into a blended local transform per bone and into root travel. A
 * motion takes its container view in CreateFromContainer; GetBoundTrackGroup then matches its
 * tracks to one model's bones by name and caches the result under the model's id. SampleLocalPose
 * weighs each bound control, evaluates its curves as B-splines and mixes the results, topping up
 * with the rest pose when the weight is low, while GetRootMotion uses the same weights for the
 * travel of one time step. The track group cache is guarded by a mutex, but sampling writes each
 * control's knot cache without a lock, so two threads must not sample the same control at once.
 */
#include "model/GrannyMotion.h"

#include "base/Debug.h"
#include "model/GrannyModel.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>

namespace
{
	bool EqualsNoCase(const std::string& a, const std::string& b)
	{
		if (a.size() != b.size())
			return false;
		// The cast to unsigned char is needed because std::tower lookups such as std::tolower are
		// undefined for negative char values.
		for (size_t i = 0; i < a.size(); ++i)
			if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
				return false;
		return true;
	}

	// Identity values in component order, used for a tracked bone whose component has no curve;
	// this differs from a bone without a track, which takes the model's rest transform.
	const float c_afDefaultOrientation[4] = {0, 0, 0, 1};
	const float c_afDefaultPosition[3]    = {0, 0, 0};
	const float c_afDefaultScale[9]       = {1, 0, 0, 0, 1, 0, 0, 0, 1};
	const uint32_t c_adwDimension[3]      = {4, 3, 9};

	const float* DefaultOf(int iComponent)
	{
		return iComponent == COMPONENT_ORIENTATION ? c_afDefaultOrientation : iComponent == COMPONENT_POSITION ? c_afDefaultPosition : c_afDefaultScale;
	}

	void Normalize4(float* q)
	{
		// A quaternion of length zero is left as it is, which avoids a division by zero.
		const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
		if (l > 0.0f)
			for (int i = 0; i < 4; ++i)
				q[i] /= l;
	}

	float Dot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

	// The knots and controls de Boor needs, either in place or through the window.
	struct SWindow
	{
		// Sized for the largest degree Evaluate lets through: 255 needs 510 knots and 256
		// controls. The control copies are filled only when signs have to be changed.
		float        afKnots[2 * 256];
		const float* apControls[256];
		float        afControlCopy[256 * 9];
	};

	// Degree limited to what a curve byte holds; knots needed: 2d, controls: d + 1.
	template <int D>
	void DeBoor(const float* c_pfKnots, const float* const* c_ppControls, uint32_t d, int32_t iDim, float t, float* pfOut)
	{
		// A fixed D gives the loops a constant length; D = 0 takes the dimension at run time.
		const int32_t c_iDim = D > 0 ? D : iDim;
		float P[256 + 1][9];
		for (uint32_t j = 0; j <= d; ++j)
			for (int32_t c = 0; c < c_iDim; ++c)
				P[j][c] = c_ppControls[j][c];
		// c_pfKnots[k] holds knot (i - d + k): K[i-d-1+j] is c_pfKnots[j-1], K[i+j-r] is c_pfKnots[d+j-r].
		for (uint32_t r = 1; r <= d; ++r)
			for (uint32_t j = d; j >= r; --j)
			{
				const float k0 = c_pfKnots[j - 1], k1 = c_pfKnots[d + j - r];
				const float fSpan = k1 - k0;
				const float a = fSpan != 0.0f ? (t - k0) / fSpan : 0.0f;	// a zero span takes the earlier control
				for (int32_t c = 0; c < c_iDim; ++c)
					P[j][c] = (1.0f - a) * P[j - 1][c] + a * P[j][c];
			}
		for (int32_t c = 0; c < c_iDim; ++c)
			pfOut[c] = P[d][c];
	}

	// Finds the knot span of t, gathers the 2d knots and d + 1 controls around it, and runs DeBoor
	// on them. Near either end of the curve the missing neighbours come from the adjoining loop
	// when bUnderflow or bOverflow allows it, otherwise from the end key repeated.
	template <int D>
	void Evaluate(const SCurveBinding& c_rk, float t, float fDuration, bool bUnderflow, bool bOverflow, int32_t* piCache, bool bOrientation, float* pfOut)
	{
		const int32_t c_iDim = D > 0 ? D : int32_t(c_rk.dwDimension);
		const int32_t n = int32_t(c_rk.dwKnotCount);
		// On these inputs pfOut is not written at all. Nine is the limit because DeBoor's rows
		// hold nine values.
		if (n <= 0 || c_iDim <= 0 || c_iDim > 9)
			return;
		const int32_t d = int32_t(std::min<uint32_t>(c_rk.dwDegree, 255));
		const int32_t i = FindKnot(c_rk.c_pfKnots, c_rk.dwKnotCount, t, piCache);
		const int32_t c_iLast = n - 1;
		SWindow kWindow;
		// The curve's own arrays can be used in place only while indices i - d to i + d - 1 all
		// exist. With overflow the last key itself also needs the window, because it is replaced
		// by key 0 of the next loop.
		const bool bWindow = i - d < 0 || i + d - 1 > c_iLast || (bOverflow && i + d - 1 >= c_iLast && d > 0);
		// Treats the last key as the same moment as key 0 one loop later. With five keys (last =
		// 4), index -1 reads key 3 one duration earlier, index 4 reads key 0 one duration later
		// and index 5 reads key 1 likewise. Shifting the knots keeps them ascending across the
		// seam; the max and min keep the index valid on curves with fewer keys than the degree
		// asks for.
		auto Map = [&](int32_t idx, float* pfKnot, const float** ppControl)
		{
			int32_t src = idx;
			float fShift = 0.0f;
			if (idx < 0)
			{
				if (bUnderflow)
				{
					src = std::max(0, c_iLast + idx);
					fShift = -fDuration;
				}
				else
					src = 0;
			}
			else if (bOverflow && idx >= c_iLast && bWindow)
			{
				src = std::min(c_iLast, idx - c_iLast);
				fShift = fDuration;
			}
			else if (idx > c_iLast)
				src = c_iLast;
			if (pfKnot)
				*pfKnot = c_rk.c_pfKnots[src] + fShift;
			if (ppControl)
				*ppControl = c_rk.c_pfControls + size_t(src) * size_t(c_iDim);
		};
		const float* c_pfKnots;
		if (!bWindow)
		{
			c_pfKnots = c_rk.c_pfKnots + (i - d);
			for (int32_t j = 0; j <= d; ++j)
				kWindow.apControls[j] = c_rk.c_pfControls + size_t(i - d + j) * size_t(c_iDim);
		}
		else
		{
			for (int32_t k = 0; k < 2 * d; ++k)
				Map(i - d + k, &kWindow.afKnots[k], nullptr);
			bool bWrapped = false;
			for (int32_t j = 0; j <= d; ++j)
			{
				const int32_t idx = i - d + j;
				Map(idx, nullptr, &kWindow.apControls[j]);
				bWrapped = bWrapped || (idx < 0 && bUnderflow) || (idx >= c_iLast && bOverflow);
			}
			// q and -q are the same rotation, so keys on both sides of the loop seam may have
			// opposite signs, and blending them directly would cancel out or turn the long way
			// round. Each key is flipped to agree with the one before it, in a copy because the
			// curve data is const.
			if (bOrientation && c_iDim == 4 && bWrapped)
				for (int32_t j = 0; j <= d; ++j)
				{
					float* pf = &kWindow.afControlCopy[size_t(j) * 4];
					std::memcpy(pf, kWindow.apControls[j], 16);
					if (j > 0 && Dot4(pf, &kWindow.afControlCopy[size_t(j - 1) * 4]) < 0.0f)
						for (int c = 0; c < 4; ++c)
							pf[c] = -pf[c];
					kWindow.apControls[j] = pf;
				}
			c_pfKnots = kWindow.afKnots;
		}
		DeBoor<D>(c_pfKnots, kWindow.apControls, uint32_t(d), c_iDim, t, pfOut);
		// A blend of unit quaternions is shorter than one, so four-value curves are brought back
		// to unit length.
		if (c_iDim == 4)
			Normalize4(pfOut);
	}
}

// Returns the first knot beyond t, limited to the last index: with knots 0, 1, 2, t = 1 gives 2
// and t = 5 also gives 2. Knots must be in ascending order. The cache is only a hint that gets
// verified, so a stale value costs time but cannot change the result.
int32_t FindKnot(const float* c_pfKnots, uint32_t dwCount, float t, int32_t* piCache)
{
	const int32_t n = int32_t(dwCount);
	if (n <= 1)
	{
		*piCache = 0;
		return 0;
	}
	auto IsAnswer = [&](int32_t c) { return c >= 0 && c < n && (c == 0 || c_pfKnots[c - 1] <= t) && (c == n - 1 || c_pfKnots[c] > t); };
	int32_t c = *piCache;
	if (!IsAnswer(c))
	{
		// Forward playback mostly stays in the same span or enters the next one, so both are tried
		// before the binary search.
		if (IsAnswer(c + 1))
			++c;
		else
		{
			c = int32_t(std::upper_bound(c_pfKnots, c_pfKnots + n, t) - c_pfKnots);
			if (c >= n)
				c = n - 1;
		}
	}
	*piCache = c;
	return c;
}

void EvaluateCurveGeneral(const SCurveBinding& c_rk, float t, float fDuration, bool bUnderflow, bool bOverflow, int32_t* piCache, bool bOrientation, float* pfOut)
{
	Evaluate<0>(c_rk, t, fDuration, bUnderflow, bOverflow, piCache, bOrientation, pfOut);
}

// Picks the fixed-size version for the three component sizes; other dimensions take the run-time
// path, which follows the same steps.
void EvaluateCurve(const SCurveBinding& c_rk, float t, float fDuration, bool bUnderflow, bool bOverflow, int32_t* piCache, bool bOrientation, float* pfOut)
{
	switch (c_rk.dwDimension)
	{
	case 3: Evaluate<3>(c_rk, t, fDuration, bUnderflow, bOverflow, piCache, bOrientation, pfOut); break;
	case 4: Evaluate<4>(c_rk, t, fDuration, bUnderflow, bOverflow, piCache, bOrientation, pfOut); break;
	case 9: Evaluate<9>(c_rk, t, fDuration, bUnderflow, bOverflow, piCache, bOrientation, pfOut); break;
	default: Evaluate<0>(c_rk, t, fDuration, bUnderflow, bOverflow, piCache, bOrientation, pfOut); break;
	}
}

// ---------------------------------------------------------------------------------------------

bool CGrannyMotion::CreateFromContainer(const SK4GView& c_rkView, uint32_t dwIndex)
{
	// Clearing comes first, so a failed load leaves an empty motion and not the previous one.
	Clear();
	if (!c_rkView.FindChunk("ANIM") || dwIndex >= c_rkView.GetCount("ANIM"))
		return false;
	SK4GAnimationRecord kRecord;
	if (!ReadK4GAnimation(c_rkView, dwIndex, &kRecord))
		return false;
	// The view is kept because tracks and curves are read from it later, when a model is first
	// bound.
	m_kView      = c_rkView;
	m_iAnimIndex = int32_t(dwIndex);
	m_strName    = kRecord.strName;
	m_fDuration  = kRecord.fDuration;
	m_bLoaded    = true;
	return true;
}

void CGrannyMotion::Clear()
{
	// Destroys the cached track groups, so a control must not go on using a binding obtained
	// before this call.
	std::lock_guard<std::mutex> kLock(m_kCacheMutex);
	m_vecCache.clear();
	m_kView = SK4GView();
	m_iAnimIndex = -1;
	m_fDuration = 0.0f;
	m_strName.clear();
	m_bLoaded = false;
}

const SBoundTrackGroup* CGrannyMotion::GetBoundTrackGroup(const CGrannyModel* c_pkModel)
{
	if (!m_bLoaded || !c_pkModel)
		return nullptr;
	// The lock is held through the build, so two threads asking for the same model build it once.
	// Groups are held by pointer, so those already handed out stay put when the vector grows.
	std::lock_guard<std::mutex> kLock(m_kCacheMutex);
	for (const auto& [dwId, pkGroup] : m_vecCache)
		if (dwId == c_pkModel->GetModelId())
			return pkGroup.get();
	// A failed build is cached as null too, so it is neither retried nor reported again for this
	// model.
	m_vecCache.emplace_back(c_pkModel->GetModelId(), __BuildTrackGroup(c_pkModel));
	return m_vecCache.back().second.get();
}

std::unique_ptr<SBoundTrackGroup> CGrannyMotion::__BuildTrackGroup(const CGrannyModel* c_pkModel) const
{
	SK4GAnimationRecord kRecord;
	if (!ReadK4GAnimation(m_kView, uint32_t(m_iAnimIndex), &kRecord))
		return nullptr;
	auto pkGroup = std::make_unique<SBoundTrackGroup>();
	const size_t c_uBones = size_t(c_pkModel->GetBoneCount());
	pkGroup->fDuration = kRecord.fDuration;
	pkGroup->vecTracks.resize(c_uBones);
	pkGroup->vecHasTrack.assign(c_uBones, 0);
	pkGroup->vecMode.assign(c_uBones, 0);
	if (kRecord.vecTrackGroups.empty())
		return pkGroup;

	// The group named like the model wins; without a match the first group is used.
	const SK4GTrackGroupRecord* c_pkGroup = &kRecord.vecTrackGroups[0];
	for (const SK4GTrackGroupRecord& c_rk : kRecord.vecTrackGroups)
		if (EqualsNoCase(c_rk.strName, c_pkModel->GetName()))
		{
			c_pkGroup = &c_rk;
			break;
		}
	// True when bit 0 is set and bit 2 is clear: flags 1 and 3 pass, 5 does not. GetRootMotion
	// ignores groups where this is false.
	pkGroup->bAccumulation = (c_pkGroup->dwFlags & 5) == 1;
	std::memcpy(pkGroup->afLoopTranslation, c_pkGroup->afLoopTranslation, 12);
	pkGroup->bPeriodicLoop = c_pkGroup->bPeriodicLoop;
	if (c_pkGroup->bPeriodicLoop)
		std::memcpy(pkGroup->afPeriodicLoop, c_pkGroup->afPeriodicLoop, sizeof(pkGroup->afPeriodicLoop));

	for (size_t k = 0; k < c_uBones; ++k)
	{
		const SK4GTrackRecord* c_pkTrack = nullptr;
		for (const SK4GTrackRecord& c_rk : c_pkGroup->vecTracks)
			if (EqualsNoCase(c_rk.strBoneName, c_pkModel->GetBoneName(int(k))))
			{
				c_pkTrack = &c_rk;
				break;
			}
		// Without a track the bone keeps vecHasTrack at 0, and sampling falls back to the rest
		// transform or to the other controls.
		if (!c_pkTrack)
			continue;
		pkGroup->vecHasTrack[k] = 1;
		SBoundTrack& rkTrack = pkGroup->vecTracks[k];
		const uint32_t c_adwCurve[3] = {c_pkTrack->dwOrientation, c_pkTrack->dwPosition, c_pkTrack->dwScaleShear};
		for (int c = 0; c < 3; ++c)
		{
			SK4GCurveRecord kCurve;
			if (!ReadK4GCurve(m_kView, c_adwCurve[c], &kCurve))
				return nullptr;
			if (!kCurve.IsKnotted())
				continue;
			// SampleComponent writes a fixed number of floats per component, so a curve of another
			// size would not fit; one such curve rejects the whole group.
			if (kCurve.byDimension != c_adwDimension[c])
			{
				TraceError("K4G %s: ANIM %d: curve %u of dimension %u used for a %u-value component; motion skipped",
				           m_kView.strFileName.c_str(), m_iAnimIndex, c_adwCurve[c], kCurve.byDimension, c_adwDimension[c]);
				return nullptr;
			}
			rkTrack.abyKind[c] = kCurve.dwKnotCount == 1 && kCurve.byDegree == 0 ? CURVE_CONSTANT : CURVE_SAMPLED;
			// Only the pointers are stored, so the key data must outlive the group.
			rkTrack.akCurve[c] = {kCurve.byDegree, kCurve.byDimension, kCurve.dwKnotCount, kCurve.c_pfKnots, kCurve.c_pfControls};
		}
		const float* c_pfRest = c_pkModel->GetBoneRestTransform(int(k)).afOrientation;
		// Chooses how blending settles the quaternion's sign. 3 compares each sample with the
		// running sum; 2 compares each sample with the rest pose, because the curve's first and
		// last keys point opposite ways; 1 negates every sample, because the curve starts opposite
		// the rest pose; 0 leaves them alone. For example, first·last = 0.8 and first·rest = -0.9
		// give 1.
		if (c_pkTrack->dwFlags & 1)
			pkGroup->vecMode[k] = 3;
		else
		{
			const SCurveBinding& c_rkCurve = rkTrack.akCurve[COMPONENT_ORIENTATION];
			const float* c_pfFirst = rkTrack.abyKind[0] != CURVE_NONE ? c_rkCurve.c_pfControls : c_afDefaultOrientation;
			const float* c_pfLast  = rkTrack.abyKind[0] != CURVE_NONE ? c_rkCurve.c_pfControls + size_t(c_rkCurve.dwKnotCount - 1) * 4 : c_afDefaultOrientation;
			pkGroup->vecMode[k] = Dot4(c_pfFirst, c_pfLast) < 0.0f ? 2 : Dot4(c_pfFirst, c_pfRest) < 0.0f ? 1 : 0;
		}
	}
	return pkGroup;
}

// ---------------------------------------------------------------------------------------------
// Weights, sampling, root motion

namespace
{
	float Bezier(const float* P, float u)
	{
		const float v = 1.0f - u;
		return v * v * v * P[0] + 3.0f * u * v * v * P[1] + 3.0f * u * u * v * P[2] + u * u * u * P[3];
	}

	float EaseParameter(float c, float fStart, float fEnd)
	{
		// An empty or reversed span acts as a step at fStart, which avoids dividing by zero.
		const float fSpan = fEnd - fStart;
		if (fSpan <= 0.0f)
			return c < fStart ? 0.0f : 1.0f;
		return std::clamp((c - fStart) / fSpan, 0.0f, 1.0f);
	}

	// What one control contributes to a single SampleLocalPose call, worked out once and not per
	// bone.
	struct SActive
	{
		SMotionControl* pkControl;
		float           fWeight;
		float           fClock;
		float           fDuration;
		bool            bUnderflow;
		bool            bOverflow;
	};

	void SampleComponent(const SBoundTrack& c_rkTrack, int iComponent, const SActive& c_rkActive, int32_t* piCache, float* pfOut)
	{
		const uint32_t c_dwDim = c_adwDimension[iComponent];
		switch (c_rkTrack.abyKind[iComponent])
		{
		case CURVE_CONSTANT:
			std::memcpy(pfOut, c_rkTrack.akCurve[iComponent].c_pfControls, c_dwDim * 4);
			if (iComponent == COMPONENT_ORIENTATION)
				Normalize4(pfOut);
			break;
		case CURVE_SAMPLED:
			EvaluateCurve(c_rkTrack.akCurve[iComponent], c_rkActive.fClock, c_rkActive.fDuration, c_rkActive.bUnderflow, c_rkActive.bOverflow, piCache,
			              iComponent == COMPONENT_ORIENTATION, pfOut);
			break;
		default:
			std::memcpy(pfOut, DefaultOf(iComponent), c_dwDim * 4);
			break;
		}
	}
}

float GetControlWeight(const SMotionControl& c)
{
	// Ease-in and ease-out multiply, so they may overlap. After the ease-in the factor is exactly
	// 1, whatever the curve's last value, while after the ease-out the curve's last value is held.
	// For an ease from 2 to 4 with curve 0, 0, 1, 1, a clock of 3 gives 0.5.
	float w = 1.0f;
	const float t = c.fClock;
	if (c.bEaseIn)
	{
		if (t > c.fEaseInEnd)
			w = 1.0f;
		else if (t < c.fEaseInStart)
			w = c.afEaseInCurve[0];
		else
			w = Bezier(c.afEaseInCurve, EaseParameter(t, c.fEaseInStart, c.fEaseInEnd));
	}
	if (c.bEaseOut)
	{
		if (t < c.fEaseOutStart)
			w *= 1.0f;
		else if (t > c.fEaseOutEnd)
			w *= c.afEaseOutCurve[3];
		else
			w *= Bezier(c.afEaseOutCurve, EaseParameter(t, c.fEaseOutStart, c.fEaseOutEnd));
	}
	return w * c.fWeight;
}

void SampleLocalPose(std::vector<std::unique_ptr<SMotionControl>>& rvecControls, const SK4GTransform* c_pkRest, size_t uBoneCount, float fFill, SK4GTransform* pkOut)
{
	std::vector<SActive> vecActive;
	vecActive.reserve(rvecControls.size());
	for (auto& rpk : rvecControls)
	{
		SMotionControl& c = *rpk;
		if (!c.c_pkBinding)
			continue;
		const float w = GetControlWeight(c);
		// Written as a negated comparison so that a NaN weight is skipped as well.
		if (!(w > 0.001f))
			continue;
		// Three knot hints per bone, one for each component; zero is a valid start for FindKnot.
		if (c.vecKnotCache.size() < uBoneCount * 3)
			c.vecKnotCache.assign(uBoneCount * 3, 0);
		SActive a;
		a.pkControl  = &c;
		a.fWeight    = w;
		a.fDuration  = c.GetDuration();
		a.fClock     = std::clamp(c.fLocalClock, 0.0f, std::max(0.0f, a.fDuration));
		// The first loop of a finite motion has nothing before it and the last has nothing after
		// it. With three loops, index 0 wraps only forwards, index 1 both ways and index 2 only
		// backwards; a count of zero or less wraps both ways.
		a.bUnderflow = !(c.iLoopCount > 0 && c.iLoopIndex < 1);
		a.bOverflow  = !(c.iLoopCount > 0 && c.iLoopIndex >= c.iLoopCount - 1);
		vecActive.push_back(a);
	}

	// With one control the weight would cancel out in the division by the sum, so its samples go
	// straight to the output, provided no rest pose has to be mixed in.
	const bool c_bDirect = vecActive.size() == 1 && vecActive[0].fWeight >= fFill;
	for (size_t b = 0; b < uBoneCount; ++b)
	{
		const SK4GTransform& c_rkRest = c_pkRest[b];
		SK4GTransform& rkOut = pkOut[b];
		if (c_bDirect)
		{
			const SActive& a = vecActive[0];
			const SBoundTrackGroup* c_pkGroup = a.pkControl->c_pkBinding;
			if (b >= c_pkGroup->vecHasTrack.size() || !c_pkGroup->vecHasTrack[b])
			{
				rkOut = c_rkRest;
				continue;
			}
			const SBoundTrack& c_rkTrack = c_pkGroup->vecTracks[b];
			int32_t* piCache = &a.pkControl->vecKnotCache[b * 3];
			SampleComponent(c_rkTrack, COMPONENT_ORIENTATION, a, &piCache[0], rkOut.afOrientation);
			SampleComponent(c_rkTrack, COMPONENT_POSITION, a, &piCache[1], rkOut.afPosition);
			SampleComponent(c_rkTrack, COMPONENT_SCALESHEAR, a, &piCache[2], rkOut.afScaleShear);
			rkOut.dwFlags = 7;
			continue;
		}

		float afPos[3] = {0, 0, 0}, afQuat[4] = {0, 0, 0, 0}, afScale[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
		float fSum = 0.0f;
		for (const SActive& a : vecActive)
		{
			const SBoundTrackGroup* c_pkGroup = a.pkControl->c_pkBinding;
			if (b >= c_pkGroup->vecHasTrack.size() || !c_pkGroup->vecHasTrack[b])
				continue;
			const SBoundTrack& c_rkTrack = c_pkGroup->vecTracks[b];
			int32_t* piCache = &a.pkControl->vecKnotCache[b * 3];
			float q[4], p[3], s[9];
			SampleComponent(c_rkTrack, COMPONENT_ORIENTATION, a, &piCache[0], q);
			SampleComponent(c_rkTrack, COMPONENT_POSITION, a, &piCache[1], p);
			SampleComponent(c_rkTrack, COMPONENT_SCALESHEAR, a, &piCache[2], s);
			const float w = a.fWeight;
			for (int c = 0; c < 3; ++c)
				afPos[c] += p[c] * w;
			for (int c = 0; c < 9; ++c)
				afScale[c] += s[c] * w;
			bool bNegative = false;
			switch (c_pkGroup->vecMode[b])
			{
			case 1: bNegative = true; break;
			case 2: bNegative = Dot4(q, c_rkRest.afOrientation) < 0.0f; break;
			// The first contributor has no sum to compare with yet, so the rest orientation serves
			// as reference.
			case 3: bNegative = Dot4(q, fSum == 0.0f ? c_rkRest.afOrientation : afQuat) < 0.0f; break;
			default: break;
			}
			for (int c = 0; c < 4; ++c)
				afQuat[c] += (bNegative ? -w : w) * q[c];
			fSum += w;
		}
		// Fills the weight up to fFill with the rest pose, so a faint motion fades towards rest
		// and is not scaled up to full strength. With fFill 0.2 and a sum of 0.05, rest supplies
		// 0.15, three quarters of the result. A bone no control moves becomes pure rest.
		if (fSum < fFill)
		{
			const float fMissing = fFill - fSum;
			const float fSign = Dot4(afQuat, c_rkRest.afOrientation) < 0.0f ? -1.0f : 1.0f;
			for (int c = 0; c < 3; ++c)
				afPos[c] += c_rkRest.afPosition[c] * fMissing;
			for (int c = 0; c < 9; ++c)
				afScale[c] += c_rkRest.afScaleShear[c] * fMissing;
			for (int c = 0; c < 4; ++c)
				afQuat[c] += fSign * fMissing * c_rkRest.afOrientation[c];
			fSum = fFill;
		}
		if (fSum > 0.0f)
		{
			for (int c = 0; c < 3; ++c)
				rkOut.afPosition[c] = afPos[c] / fSum;
			for (int c = 0; c < 9; ++c)
				rkOut.afScaleShear[c] = afScale[c] / fSum;
			// Normalizing replaces the division by the weight sum, since scale does not alter the
			// direction.
			Normalize4(afQuat);
			std::memcpy(rkOut.afOrientation, afQuat, 16);
			rkOut.dwFlags = 7;
		}
		else
			rkOut = c_rkRest;
	}
}

// Weighted average of the translation and rotation covered in the last fElapsed seconds, over
// controls whose group accumulates. Both outputs are zero when none contributes.
void GetRootMotion(const std::vector<std::unique_ptr<SMotionControl>>& c_rvecControls, float fElapsed, float* pfT, float* pfR)
{
	float afT[3] = {0, 0, 0}, afR[3] = {0, 0, 0}, fSum = 0.0f;
	for (const auto& c_rpk : c_rvecControls)
	{
		const SMotionControl& c = *c_rpk;
		if (!c.c_pkBinding || !c.c_pkBinding->bAccumulation)
			continue;
		const float w = GetControlWeight(c);
		if (!(w > 0.001f))
			continue;
		const float fDuration = c.GetDuration();
		const bool c_bFinite = c.iLoopCount > 0;
		const bool c_bFirst = c_bFinite && c.iLoopIndex < 1;
		const bool c_bLast = c_bFinite && c.iLoopIndex >= c.iLoopCount - 1;
		// Skips a motion that has not begun yet; the next test skips one that had already ended
		// before this step.
		if (c_bFirst && c.fLocalClock < 0.0f)
			continue;
		if (c_bLast && fDuration < c.fLocalClock - fElapsed * c.fSpeed)
			continue;
		float g = c.fLocalClock, h = g - fElapsed * c.fSpeed;
		// Only time inside the motion counts. On the last loop of a 2 second motion, a local clock
		// of 2.1 after a step of 0.3 at speed 1 gives g = 2, h = 1.8 and m = 0.2. Between loops h
		// may be negative, which is fine because travel depends only on the difference.
		if (c_bFirst)
		{
			g = std::max(g, 0.0f);
			h = std::max(h, 0.0f);
		}
		if (c_bLast)
		{
			g = std::min(g, fDuration);
			h = std::min(h, fDuration);
		}
		const float m = g - h;
		const SBoundTrackGroup& k = *c.c_pkBinding;
		float t[3] = {0, 0, 0}, r[3] = {0, 0, 0};
		if (!k.bPeriodicLoop)
		{
			// Constant speed: a loop translation of 300 over 2 seconds moves 30 in 0.2 seconds.
			if (fDuration > 0.0f)
				for (int i = 0; i < 3; ++i)
					t[i] = m * k.afLoopTranslation[i] / fDuration;
		}
		else
		{
			// Travel along a helix: P[1] is the turn per second, P[0] the radius, P[3..5] and
			// P[6..8] the directions of the circle's plane, P[9..11] the axis and P[2] the speed
			// along it. With P[1] = 2 and m = 0.1 the angle is 0.2, and r is the axis scaled by
			// it.
			const float* P = k.afPeriodicLoop;
			const float a = m * P[1];
			for (int i = 0; i < 3; ++i)
			{
				t[i] = (std::cos(a) - 1.0f) * P[0] * P[3 + i] + std::sin(a) * P[0] * P[6 + i] + m * P[2] * P[9 + i];
				r[i] = P[9 + i] * a;
			}
		}
		for (int i = 0; i < 3; ++i)
		{
			afT[i] += t[i] * w;
			afR[i] += r[i] * w;
		}
		fSum += w;
	}
	for (int i = 0; i < 3; ++i)
	{
		pfT[i] = fSum > 0.0f ? afT[i] / fSum : 0.0f;
		pfR[i] = fSum > 0.0f ? afR[i] / fSum : 0.0f;
	}
}
