#pragma once
// Motions: one animation of a container, bound lazily to each model that plays it (per bone of
// the model's skeleton, its three curves), the playing controls with their clocks and ease
// curves, and the sampling of the local pose: knot search, windowed de Boor evaluation with loop
// wrap, and the weighted blend per bone.
#include "model/K4GContainer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CGrannyModel;
class CGrannyMotion;

struct SCurveBinding
{
	uint32_t     dwDegree    = 0;
	uint32_t     dwDimension = 0;
	uint32_t     dwKnotCount = 0;
	const float* c_pfKnots    = nullptr;
	const float* c_pfControls = nullptr;
};

enum ECurveKind : uint8_t { CURVE_NONE = 0, CURVE_SAMPLED = 1, CURVE_CONSTANT = 2 };
enum ECurveComponent { COMPONENT_ORIENTATION = 0, COMPONENT_POSITION = 1, COMPONENT_SCALESHEAR = 2 };

struct SBoundTrack
{
	uint8_t       abyKind[3] = {CURVE_NONE, CURVE_NONE, CURVE_NONE};
	SCurveBinding akCurve[3];
};

struct SBoundTrackGroup
{
	float                    fDuration = 0.0f;
	std::vector<SBoundTrack> vecTracks;		// per skeleton bone
	std::vector<uint8_t>     vecHasTrack;
	std::vector<uint8_t>     vecMode;		// orientation neighbourhood 0..3
	bool                     bAccumulation = false;
	float                    afLoopTranslation[3] = {0, 0, 0};
	bool                     bPeriodicLoop = false;
	float                    afPeriodicLoop[12] = {};	// radius, angle step, height step, basis X, basis Y, axis
};

class CGrannyMotion
{
public:
	CGrannyMotion() = default;
	~CGrannyMotion() = default;

	// Keeps the container image; fails without an ANIM chunk, for an index beyond it, or when the
	// record does not read.
	bool               CreateFromContainer(const SK4GView& c_rkView, uint32_t dwIndex);
	void               Clear();
	bool               IsLoaded() const   { return m_bLoaded; }
	float              GetDuration() const { return m_fDuration; }
	const std::string& GetName() const     { return m_strName; }

	// The binding for the model (built on first use, on the main thread); null when the motion
	// cannot be bound (a curve that does not fit its use skips the motion with an error line).
	const SBoundTrackGroup* GetBoundTrackGroup(const CGrannyModel* c_pkModel);

private:
	std::unique_ptr<SBoundTrackGroup> __BuildTrackGroup(const CGrannyModel* c_pkModel) const;

	SK4GView    m_kView;
	int32_t     m_iAnimIndex = -1;
	float       m_fDuration  = 0.0f;
	std::string m_strName;
	bool        m_bLoaded    = false;
	std::mutex  m_kCacheMutex;
	std::vector<std::pair<uint32_t, std::unique_ptr<SBoundTrackGroup>>> m_vecCache;
};

// One playing motion of an instance.
struct SMotionControl
{
	std::shared_ptr<CGrannyMotion> pkMotion;
	const SBoundTrackGroup*        c_pkBinding  = nullptr;
	float   fClock        = 0.0f;
	float   fLocalClock   = 0.0f;
	float   fSpeed        = 1.0f;
	int32_t iLoopCount    = 1;		// 0: for ever
	int32_t iLoopIndex    = 0;
	float   fWeight       = 1.0f;
	uint8_t bEaseIn       = 0;
	uint8_t bEaseOut      = 0;
	float   fEaseInStart  = 0.0f, fEaseInEnd = 0.0f;
	float   afEaseInCurve[4]  = {0, 0, 1, 1};
	float   fEaseOutStart = 0.0f, fEaseOutEnd = 0.0f;
	float   afEaseOutCurve[4] = {1, 1, 0, 0};
	uint8_t bKillWhenDone = 0;
	float   fKillTime     = 0.0f;
	std::vector<int32_t> vecKnotCache;	// 3 per bone

	float GetDuration() const { return c_pkBinding ? c_pkBinding->fDuration : 0.0f; }
};

// The effective weight of a control at its clock: ease in, ease out, its own weight.
float GetControlWeight(const SMotionControl& c_rkControl);

// Evaluates one curve at time t (Part of the pose sampling): the knot found from the cached
// index (stored back), a window built where the degree reaches past either end (wrapping with the
// loop flags), de Boor's evaluation; dimension-4 values are normalised. pfOut gets dimension
// values. The general evaluator and the dedicated 3-, 4- and 9-value ones give the same results.
void EvaluateCurve(const SCurveBinding& c_rkCurve, float t, float fDuration, bool bUnderflow, bool bOverflow, int32_t* piKnotCache, bool bOrientation, float* pfOut);
void EvaluateCurveGeneral(const SCurveBinding& c_rkCurve, float t, float fDuration, bool bUnderflow, bool bOverflow, int32_t* piKnotCache, bool bOrientation, float* pfOut);
int32_t FindKnot(const float* c_pfKnots, uint32_t dwCount, float t, int32_t* piCache);

// The local pose of a skeleton under a list of controls (newest first): one transform per
// bone. c_pkRest gives the rest transforms.
void SampleLocalPose(std::vector<std::unique_ptr<SMotionControl>>& rvecControls, const SK4GTransform* c_pkRest, size_t uBoneCount,
                     float fFillThreshold, SK4GTransform* pkOut);

// The weighted root translation and rotation (axis times angle) of the last elapsed seconds.
void GetRootMotion(const std::vector<std::unique_ptr<SMotionControl>>& c_rvecControls, float fElapsed, float* pfTranslation, float* pfRotation);
