/*
 * Turns a tree description into geometry and hands out views of it for drawing. LoadTree parses,
 * Compute grows the geometry, and MakeInstance creates objects that share both but keep their own
 * position, wind and level of detail. For a frame, the camera and time are set first, then
 * ComputeLodLevel or SetLodLevel picks the detail, and GetGeometry fills the caller's structure
 * with pointers into the shared geometry or the object's own transient buffers. Camera, time,
 * lights and wind matrix count are process-wide and unlocked.
 */
#include "world/treekit/SpeedTreeRT.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/UldaPackManager.h"
#include "world/treekit/TreeCompute.h"
#include "world/treekit/TreeDescription.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	constexpr float c_fPi = 3.14159265358979f;

	// The process-wide settings of the layer.
	struct SProcessSettings
	{
		float afCameraPosition[3]  = {0.0f, 0.0f, 0.0f};
		float afCameraDirection[3] = {0.0f, 1.0f, 0.0f};
		float fTime                = 0.0f;
		// Must stay at 1 or more: __WindAt divides by it and takes a remainder with it, and
		// SetLocalMatrices subtracts 1 from it.
		int   iWindMatrices        = 1;
		float aafLights[CSpeedTreeRT::MAX_LIGHTS][CSpeedTreeRT::LIGHT_ATTRIBUTES];
		bool  bTextureFlip         = false;
		bool  bCameraFacingLeaves  = false;
		std::string strError;

		SProcessSettings()
		{
			// A white light from high up to one side, with enough ambient that the shaded side of
			// a trunk keeps its colour.
			static const float c_afDefault[CSpeedTreeRT::LIGHT_ATTRIBUTES] = {-0.5f, -0.5f, 0.707f, 0.8f, 0.8f, 0.8f, 0.6f, 0.6f,
			                                                                  0.6f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
			// Every slot starts with the same light, so slot 0, the one Compute passes on, is
			// usable before any SetLightAttributes call.
			for (auto& rafLight : aafLights)
				std::memcpy(rafLight, c_afDefault, sizeof(c_afDefault));
		}
	};
	// The settings are built on first use, so they are ready even for a caller that runs during
	// static initialisation.
	SProcessSettings& Settings()
	{
		static SProcessSettings s_kSettings;
		return s_kSettings;
	}

	void SetError(const char* c_szWhere, const std::string& c_strWhy)
	{
		// Only the latest reason is kept and a later success does not erase it, so the text means
		// something only right after a failed call.
		Settings().strError = c_strWhy;
		TraceError("CSpeedTreeRT::%s - %s", c_szWhere, c_strWhy.c_str());
	}

	// The leaf cards' angular speed at a wind strength.
	float WindFrequency(float fStrength)
	{
		// In radians per second: 0.3 turns per second in calm air, 1.5 at full strength. It is
		// never zero for strengths of 0..1, which SetWindStrength needs because it divides by it.
		return 2.0f * c_fPi * (0.3f + 1.2f * fStrength);
	}

	const CSpeedTreeRT::SMaterial& DefaultMaterial()
	{
		// A static object, so the material getters can return a reference even before Compute.
		static const CSpeedTreeRT::SMaterial s_kMaterial;
		return s_kMaterial;
	}

	CSpeedTreeRT::SMaterial ToMaterial(const STreeMaterial& c_rk)
	{
		CSpeedTreeRT::SMaterial k;
		std::memcpy(k.afDiffuse, c_rk.afDiffuse, sizeof(k.afDiffuse));
		std::memcpy(k.afAmbient, c_rk.afAmbient, sizeof(k.afAmbient));
		std::memcpy(k.afSpecular, c_rk.afSpecular, sizeof(k.afSpecular));
		std::memcpy(k.afEmissive, c_rk.afEmissive, sizeof(k.afEmissive));
		k.fShininess = c_rk.fShininess;
		return k;
	}

	// What the level of detail shows: the 3D parts with their alpha and their place between
	// the richest (0) and the coarsest (1) level, and the billboards with theirs.
	struct SLodState
	{
		bool  bShow3D          = true;
		float fAlpha3D         = CSpeedTreeRT::ALPHA_TEST_OPAQUE;
		float fCoarseness      = 0.0f;
		bool  bShowBillboards  = false;
		float fAlphaBillboards = CSpeedTreeRT::ALPHA_TEST_HIDDEN;
	};
	// With billboards, the 3D tree uses the levels from 1 down to c_fFadeEnd; between it and
	// c_fFadeStart the two cross-fade; below only billboards show.
	constexpr float c_fFadeEnd   = 0.2f;
	constexpr float c_fFadeStart = 0.1f;

	SLodState LodState(float fLevel, bool bBillboards)
	{
		SLodState k;
		const float c_fOpaque = CSpeedTreeRT::ALPHA_TEST_OPAQUE, c_fHidden = CSpeedTreeRT::ALPHA_TEST_HIDDEN;
		// Without billboards the 3D levels spread over the whole range: level 0.25 gives a
		// coarseness of 0.75.
		if (!bBillboards)
		{
			k.fCoarseness = 1.0f - fLevel;
			return k;
		}
		// With billboards the coarsest 3D level is already reached at c_fFadeEnd: level 0.6 gives
		// 0.4 / 0.8 = 0.5, and level 0.2 gives 1.
		k.fCoarseness = std::clamp((1.0f - fLevel) / (1.0f - c_fFadeEnd), 0.0f, 1.0f);
		if (fLevel >= c_fFadeEnd)
			return k;
		k.bShowBillboards = true;
		if (fLevel < c_fFadeStart)
		{
			k.bShow3D          = false;
			k.fAlpha3D         = 0.0f;
			k.fAlphaBillboards = c_fOpaque;
			return k;
		}
		// At level 0.15 c_fIn is 0.5 and both thresholds lie halfway between opaque and hidden. At
		// 0.1 the 3D parts reach hidden and the billboards opaque.
		const float c_fIn  = (fLevel - c_fFadeStart) / (c_fFadeEnd - c_fFadeStart);	// 1 at the band's near end
		k.fAlpha3D         = c_fHidden - (c_fHidden - c_fOpaque) * c_fIn;
		k.fAlphaBillboards = c_fOpaque + (c_fHidden - c_fOpaque) * c_fIn;
		return k;
	}

	int DiscreteLevel(float fCoarseness, int iLevels)
	{
		// Rounds to the nearest level: coarseness 0.5 over 4 levels is 1.5, which lround takes to
		// 2. A part with no levels also gets 0, so callers must still check for an empty part.
		return iLevels <= 1 ? 0 : std::clamp(int(std::lround(fCoarseness * float(iLevels - 1))), 0, iLevels - 1);
	}

	void Normalize3(float af[3], const float c_afFallback[3])
	{
		// The length is taken before the loop overwrites the vector. A vector of nearly no length
		// is replaced by the fallback, which therefore has to be a unit vector itself.
		const float c_fLength = std::sqrt(af[0] * af[0] + af[1] * af[1] + af[2] * af[2]);
		for (int i = 0; i < 3; ++i)
			af[i] = c_fLength > 1e-6f ? af[i] / c_fLength : c_afFallback[i];
	}
}

// Leaf buffers that depend on this object's wind and rocking groups, and on the camera; they are
// kept apart from STreeComputed because instances share that. The corner pointers point into
// vecCorners, so resizing it means rebuilding them.
struct CSpeedTreeRT::STransient
{
	std::vector<std::vector<float>>        vecCentres;	// per leaf level, moved by the wind
	std::vector<float>                     vecCorners;	// 16 per corner set and rocking group
	std::vector<std::vector<const float*>> vecCornerPointers;	// per leaf level, per leaf
	int                                    iCornerGroups = 0;	// rocking groups the pointers were made for
};

// Defaulted here, after STransient is defined, because the object owns one through a unique_ptr.
CSpeedTreeRT::CSpeedTreeRT() = default;
CSpeedTreeRT::~CSpeedTreeRT() = default;

bool CSpeedTreeRT::LoadTree(const uint8_t* c_pbyData, uint32_t uSize)
{
	if (m_bIsInstance)
	{
		SetError("LoadTree", "an instance loads no tree");
		return false;
	}
	// Parsing goes into a new description that replaces the old one only on success, so a failed
	// load keeps the previous tree. Instances made earlier hold their own references to the old
	// data.
	auto pkDescription = std::make_shared<STreeDescription>();
	std::string strError;
	if (!c_pbyData || !ReadTreeDescription("tree", c_pbyData, uSize, pkDescription.get(), &strError))
	{
		SetError("LoadTree", c_pbyData ? strError : std::string("no data"));
		return false;
	}
	m_pkDescription = std::move(pkDescription);
	// Geometry and leaf buffers were derived from the old description, so Compute has to run again
	// before anything can be drawn.
	m_pkComputed.reset();
	m_pkTransient.reset();
	return true;
}

bool CSpeedTreeRT::LoadTree(const char* c_szFileName)
{
	if (!c_szFileName || !CUldaPackManager::IsInstance())
	{
		SetError("LoadTree", "no file source");
		return false;
	}
	// The mapped file lives only until this function returns, so its bytes are parsed here and not
	// kept for later.
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
	{
		SetError("LoadTree", std::string("cannot read ") + c_szFileName);
		return false;
	}
	return LoadTree(static_cast<const uint8_t*>(c_pvData), uint32_t(kFile.Size()));
}

bool CSpeedTreeRT::Compute(const float* pTransform, int32_t iSeed, bool bCompositeStrips)
{
	if (m_bIsInstance)
	{
		SetError("Compute", "an instance is computed by its main tree");
		return false;
	}
	if (!m_pkDescription)
	{
		SetError("Compute", "no tree loaded");
		return false;
	}
	// A null transform is allowed; otherwise all 16 values must be finite and no larger than 1e6
	// in magnitude.
	if (pTransform && !std::all_of(pTransform, pTransform + 16, [](float f) { return std::isfinite(f) && std::fabs(f) <= 1e6f; }))
	{
		SetError("Compute", "the transform is not finite");
		return false;
	}
	STreeGrowth kGrowth;
	kGrowth.pTransform       = pTransform;
	kGrowth.iSeed            = iSeed;
	kGrowth.bCompositeStrips = bCompositeStrips;
	// A size given through SetTreeSize replaces the description's size and variance together.
	kGrowth.fSize            = m_bSizeSet ? m_fSize : m_pkDescription->fSize;
	kGrowth.fVariance        = m_bSizeSet ? m_fSizeVariance : m_pkDescription->fSizeVariance;
	// The order branch, frond, leaf is the same as in akMaterials below. Growth sees these flags,
	// light 0 and the texture flip as they stand now; a later setter call reaches the geometry
	// only through another Compute.
	kGrowth.abStaticLight[0] = m_eBranchLighting == LIGHT_STATIC;
	kGrowth.abStaticLight[1] = m_eFrondLighting == LIGHT_STATIC;
	kGrowth.abStaticLight[2] = m_eLeafLighting == LIGHT_STATIC;
	kGrowth.pLight           = Settings().aafLights[0];
	kGrowth.bTextureFlip     = Settings().bTextureFlip;

	// As in LoadTree, the new result is swapped in only on success. Instances made before keep the
	// older geometry and have to be made again to get the new one.
	auto pkComputed = std::make_shared<STreeComputed>();
	std::string strError;
	if (!GrowTree(*m_pkDescription, kGrowth, pkComputed.get(), &strError))
	{
		SetError("Compute", strError);
		return false;
	}
	pkComputed->akMaterials[0] = ToMaterial(m_pkDescription->kBranchMaterial);
	pkComputed->akMaterials[1] = ToMaterial(m_pkDescription->kFrondMaterial);
	pkComputed->akMaterials[2] = ToMaterial(m_pkDescription->kLeafMaterial);
	m_pkComputed = std::move(pkComputed);
	// This reset is required: __FillLeaves rebuilds its corner pointers only when the group or
	// level count differs, so new geometry with equal counts would otherwise be drawn with the old
	// layout.
	m_pkTransient.reset();
	return true;
}

bool CSpeedTreeRT::IsComputed() const
{
	return m_pkComputed != nullptr;
}

CSpeedTreeRT* CSpeedTreeRT::MakeInstance()
{
	if (!m_pkComputed)
	{
		SetError("MakeInstance", "the tree is not computed");
		return nullptr;
	}
	// The caller owns the returned object. Since description and geometry are held by shared
	// pointers, it may outlive the tree it came from. The transient buffers are not copied; the
	// instance makes its own on its first leaf fill.
	auto* pkInstance               = new CSpeedTreeRT;
	pkInstance->m_pkDescription    = m_pkDescription;
	pkInstance->m_pkComputed       = m_pkComputed;
	pkInstance->m_bIsInstance      = true;
	pkInstance->m_bDropToBillboard = m_bDropToBillboard;
	pkInstance->m_bSizeSet         = m_bSizeSet;
	pkInstance->m_fSize            = m_fSize;
	pkInstance->m_fSizeVariance    = m_fSizeVariance;
	pkInstance->m_eBranchLighting  = m_eBranchLighting;
	pkInstance->m_eLeafLighting    = m_eLeafLighting;
	pkInstance->m_eFrondLighting   = m_eFrondLighting;
	pkInstance->m_eBranchWind      = m_eBranchWind;
	pkInstance->m_eLeafWind        = m_eLeafWind;
	pkInstance->m_eFrondWind       = m_eFrondWind;
	pkInstance->m_iRockingGroups   = m_iRockingGroups;
	// From here on the copied values are only starting points; detail, wind, matrix range and
	// position then change separately for each object.
	pkInstance->m_fLodNear         = m_fLodNear;
	pkInstance->m_fLodFar          = m_fLodFar;
	pkInstance->m_fLodLevel        = m_fLodLevel;
	pkInstance->m_fWindStrength    = m_fWindStrength;
	pkInstance->m_fWindPhaseOffset = m_fWindPhaseOffset;
	pkInstance->m_uiMatrixStart    = m_uiMatrixStart;
	pkInstance->m_uiMatrixSpan     = m_uiMatrixSpan;
	std::memcpy(pkInstance->m_afPosition, m_afPosition, sizeof(m_afPosition));
	return pkInstance;
}

void CSpeedTreeRT::DeleteTransientData()
{
	// Leaf pointers handed out by GetGeometry become invalid here; the next leaf fill builds the
	// buffers anew.
	m_pkTransient.reset();
}

// Values out of range leave the earlier size in place. The negated comparisons also reject NaN,
// for which a plain range test would be false. The new size takes effect with the next Compute.
void CSpeedTreeRT::SetTreeSize(float fSize, float fVariance)
{
	// The description's own bounds: taller trees would leave the range the growth keeps finite.
	if (!(fSize > 0.0f && fSize <= 100000.0f) || !(fVariance >= 0.0f) || !std::isfinite(fVariance))
		return;
	m_fSize         = fSize;
	// Keeps size minus variance above zero: size 10 with variance 15 is stored as 9.9.
	m_fSizeVariance = std::min(fVariance, fSize * 0.99f);
	m_bSizeSet      = true;
}

void CSpeedTreeRT::GetTreeSize(float& rfSize, float& rfVariance) const
{
	// Reports the requested size, then the description's, then 0 when no tree is loaded; it does
	// not measure the grown geometry.
	rfSize     = m_bSizeSet ? m_fSize : (m_pkDescription ? m_pkDescription->fSize : 0.0f);
	rfVariance = m_bSizeSet ? m_fSizeVariance : (m_pkDescription ? m_pkDescription->fSizeVariance : 0.0f);
}

// Any value other than LIGHT_STATIC is stored as LIGHT_DYNAMIC, so no undefined enum value gets
// in.
void CSpeedTreeRT::SetBranchLightingMethod(ELightingMethod eMethod) { m_eBranchLighting = eMethod == LIGHT_STATIC ? LIGHT_STATIC : LIGHT_DYNAMIC; }
void CSpeedTreeRT::SetLeafLightingMethod(ELightingMethod eMethod)   { m_eLeafLighting = eMethod == LIGHT_STATIC ? LIGHT_STATIC : LIGHT_DYNAMIC; }
void CSpeedTreeRT::SetFrondLightingMethod(ELightingMethod eMethod)  { m_eFrondLighting = eMethod == LIGHT_STATIC ? LIGHT_STATIC : LIGHT_DYNAMIC; }

namespace
{
	CSpeedTreeRT::EWindMethod CheckedWind(CSpeedTreeRT::EWindMethod eMethod)
	{
		// Unknown values become WIND_NONE. For leaves, __FillLeaves moves cards and centres itself
		// only under WIND_CPU.
		return eMethod == CSpeedTreeRT::WIND_GPU || eMethod == CSpeedTreeRT::WIND_CPU ? eMethod : CSpeedTreeRT::WIND_NONE;
	}
}

void CSpeedTreeRT::SetBranchWindMethod(EWindMethod eMethod) { m_eBranchWind = CheckedWind(eMethod); }
void CSpeedTreeRT::SetLeafWindMethod(EWindMethod eMethod)   { m_eLeafWind = CheckedWind(eMethod); }
void CSpeedTreeRT::SetFrondWindMethod(EWindMethod eMethod)  { m_eFrondWind = CheckedWind(eMethod); }

void CSpeedTreeRT::SetNumLeafRockingGroups(int iGroups)
{
	// At least one group is needed because __FillLeaves divides by the count. A changed count
	// makes the next leaf fill lay out its buffers again.
	m_iRockingGroups = std::clamp(iGroups, 1, int(MAX_ROCKING_GROUPS));
}

void CSpeedTreeRT::GetBoundingBox(float afBox[6]) const
{
	// The order is minimum x, y, z, then maximum x, y, z, as __FillBillboard reads it; all zero
	// before Compute.
	for (int i = 0; i < 6; ++i)
		afBox[i] = m_pkComputed ? m_pkComputed->afBoundingBox[i] : 0.0f;
}

// The references point into the computed data, so they should not be kept across a Compute or
// LoadTree on this object.
const CSpeedTreeRT::SMaterial& CSpeedTreeRT::GetBranchMaterial() const { return m_pkComputed ? m_pkComputed->akMaterials[0] : DefaultMaterial(); }
const CSpeedTreeRT::SMaterial& CSpeedTreeRT::GetFrondMaterial() const  { return m_pkComputed ? m_pkComputed->akMaterials[1] : DefaultMaterial(); }
const CSpeedTreeRT::SMaterial& CSpeedTreeRT::GetLeafMaterial() const   { return m_pkComputed ? m_pkComputed->akMaterials[2] : DefaultMaterial(); }

void CSpeedTreeRT::GetTextures(STextures& rkTextures) const
{
	rkTextures = STextures();
	if (!m_pkDescription)
		return;
	const STreeDescription& c_rk = *m_pkDescription;
	rkTextures.m_strBranchTextureFilename = c_rk.strBranchTexture;
	rkTextures.m_strCompositeFilename     = c_rk.strCompositeTexture;
	rkTextures.m_strSelfShadowFilename    = c_rk.strShadowTexture;
	// Clusters without a texture are skipped, so a position in this list is not necessarily the
	// cluster's index.
	if (c_rk.kLeaves.bEnabled)
		for (const STreeLeafCluster& c_rkCluster : c_rk.kLeaves.vecClusters)
			if (!c_rkCluster.strTexture.empty())
				rkTextures.m_vecLeafTextureFilenames.push_back(c_rkCluster.strTexture);
	if (c_rk.kFronds.bEnabled && !c_rk.kFronds.strTexture.empty())
		rkTextures.m_vecFrondTextureFilenames.push_back(c_rk.kFronds.strTexture);
}

void CSpeedTreeRT::SetLodLimits(float fNear, float fFar)
{
	// One bad limit rejects both. Near and far may be equal or reversed, which ComputeLodLevel
	// handles.
	if (!std::isfinite(fNear) || !std::isfinite(fFar))
		return;
	m_fLodNear = fNear;
	m_fLodFar  = fFar;
}

void CSpeedTreeRT::GetLodLimits(float& rfNear, float& rfFar) const
{
	rfNear = m_fLodNear;
	rfFar  = m_fLodFar;
}

void CSpeedTreeRT::SetLodLevel(float fLevel)
{
	// A level that is not finite falls back to 1, the full detail.
	m_fLodLevel = std::isfinite(fLevel) ? std::clamp(fLevel, 0.0f, 1.0f) : 1.0f;
}

void CSpeedTreeRT::ComputeLodLevel()
{
	// Uses the process camera and this tree's position, so both must be set first. The level falls
	// linearly between the limits: with 100 and 500, a distance of 200 gives 1 - 100 / 400 = 0.75.
	// SetLodLevel clamps distances outside the limits to 1 or 0.
	const float* c_pCamera = Settings().afCameraPosition;
	const float  c_fDistance = std::sqrt((c_pCamera[0] - m_afPosition[0]) * (c_pCamera[0] - m_afPosition[0]) +
	                                     (c_pCamera[1] - m_afPosition[1]) * (c_pCamera[1] - m_afPosition[1]) +
	                                     (c_pCamera[2] - m_afPosition[2]) * (c_pCamera[2] - m_afPosition[2]));
	// Limits that meet (or cross) switch at the near one instead of dividing by nothing.
	if (!(m_fLodFar > m_fLodNear))
		SetLodLevel(c_fDistance <= m_fLodNear ? 1.0f : 0.0f);
	else
		SetLodLevel(1.0f - (c_fDistance - m_fLodNear) / (m_fLodFar - m_fLodNear));
}

int CSpeedTreeRT::GetNumBranchLodLevels() const { return m_pkComputed ? m_pkComputed->kBranches.iLevels : 0; }
int CSpeedTreeRT::GetNumFrondLodLevels() const  { return m_pkComputed ? m_pkComputed->kFronds.iLevels : 0; }
int CSpeedTreeRT::GetNumLeafLodLevels() const   { return m_pkComputed ? int(m_pkComputed->vecLeafLevels.size()) : 0; }

// Writes only the parts named in uMask and leaves the others untouched. A level of 0 or more
// forces that level, capped at the coarsest, fully opaque; a negative one follows the current
// detail level. The pointers filled in are borrowed: Compute, LoadTree or DeleteTransientData can
// end them, and the next leaf fill rewrites the leaf corners in place.
void CSpeedTreeRT::GetGeometry(SGeometry& rkGeometry, uint32_t uMask, int iBranchLevel, int iFrondLevel, int iLeafLevel)
{
	// The requested parts are reset so that the caller does not go on drawing with pointers from
	// an earlier call.
	if (!m_pkComputed)
	{
		if (uMask & GEOMETRY_BRANCHES)
			rkGeometry.m_sBranches = SGeometry::SIndexed();
		if (uMask & GEOMETRY_FRONDS)
			rkGeometry.m_sFronds = SGeometry::SIndexed();
		if (uMask & GEOMETRY_LEAVES)
			rkGeometry.m_sLeaves0 = rkGeometry.m_sLeaves1 = SGeometry::SLeaf();
		if (uMask & GEOMETRY_BILLBOARDS)
			rkGeometry.m_sBillboard0 = rkGeometry.m_sBillboard1 = SGeometry::SBillboard();
		return;
	}
	const STreeComputed& c_rk   = *m_pkComputed;
	// Without billboard coordinates the tree never drops to billboards, and LodState then spreads
	// the 3D levels over the full range.
	const bool c_bBillboards     = m_bDropToBillboard && !c_rk.vecBillboardTexCoords.empty();
	const SLodState c_kState     = LodState(m_fLodLevel, c_bBillboards);

	// Shared by branches (part 0) and fronds (part 1). The inner max keeps the level at 0 for a
	// part without levels, which __FillIndexed then leaves empty.
	auto Indexed = [&](SGeometry::SIndexed& rkOut, int iPart, int iOverride) {
		const int c_iLevels = iPart == 0 ? c_rk.kBranches.iLevels : c_rk.kFronds.iLevels;
		if (iOverride >= 0)
			__FillIndexed(rkOut, iPart, std::min(iOverride, std::max(c_iLevels - 1, 0)), ALPHA_TEST_OPAQUE);
		else
			__FillIndexed(rkOut, iPart, DiscreteLevel(c_kState.fCoarseness, c_iLevels), c_kState.fAlpha3D);
	};
	if (uMask & GEOMETRY_BRANCHES)
		Indexed(rkGeometry.m_sBranches, 0, iBranchLevel);
	if (uMask & GEOMETRY_FRONDS)
		Indexed(rkGeometry.m_sFronds, 1, iFrondLevel);

	if (uMask & GEOMETRY_LEAVES)
	{
		// Both slots are reset first, so the second holds nothing left over when only one level is
		// shown.
		rkGeometry.m_sLeaves0 = SGeometry::SLeaf();
		rkGeometry.m_sLeaves1 = SGeometry::SLeaf();
		const int c_iLevels = int(c_rk.vecLeafLevels.size());
		if (c_iLevels > 0 && iLeafLevel >= 0)
			__FillLeaves(rkGeometry.m_sLeaves0, std::min(iLeafLevel, c_iLevels - 1), ALPHA_TEST_OPAQUE);
		else if (c_iLevels > 0 && c_kState.bShow3D)
		{
			// Past the middle between two levels the next one fades in as this one fades out.
			const float c_fAt   = c_kState.fCoarseness * float(c_iLevels - 1);
			// With 3 levels and coarseness 0.4, c_fAt is 0.8: base 0, part 0.8, blend 0.6. Level 0
			// is then 60% of the way to hidden, while level 1 has come in to 40% from opaque.
			const int   c_iBase = std::clamp(int(std::floor(c_fAt)), 0, c_iLevels - 1);
			const float c_fPart = c_fAt - float(c_iBase);
			if (c_fPart > 0.5f && c_iBase + 1 < c_iLevels)
			{
				const float c_fBlend = (c_fPart - 0.5f) * 2.0f;
				const float c_fSpan  = float(ALPHA_TEST_HIDDEN - ALPHA_TEST_OPAQUE);
				__FillLeaves(rkGeometry.m_sLeaves0, c_iBase, std::max(c_kState.fAlpha3D, float(ALPHA_TEST_OPAQUE) + c_fSpan * c_fBlend));
				__FillLeaves(rkGeometry.m_sLeaves1, c_iBase + 1, std::max(c_kState.fAlpha3D, float(ALPHA_TEST_HIDDEN) - c_fSpan * c_fBlend));
			}
			else
				__FillLeaves(rkGeometry.m_sLeaves0, c_iBase, c_kState.fAlpha3D);
		}
	}

	if (uMask & GEOMETRY_BILLBOARDS)
	{
		rkGeometry.m_sBillboard0 = SGeometry::SBillboard();
		rkGeometry.m_sBillboard1 = SGeometry::SBillboard();
		if (c_kState.bShowBillboards)
		{
			// The views go round the tree; the camera's bearing from the tree picks the two nearest.
			const int    c_iViews = int(c_rk.vecBillboardTexCoords.size() / 8);
			// The view direction is negated because the bearing runs from the tree to the camera.
			// Looking along +y gives three quarters of a turn, which is view 6 of 8.
			const float* c_pDir   = Settings().afCameraDirection;
			float fBearing = std::atan2(-c_pDir[1], -c_pDir[0]);
			if (fBearing < 0.0f)
				fBearing += 2.0f * c_fPi;
			const float c_fAt     = fBearing / (2.0f * c_fPi) * float(c_iViews);
			// The remainder wraps a bearing that rounds up to a full turn back to view 0.
			const int   c_iFloor  = int(std::floor(c_fAt)) % c_iViews;
			const float c_fPart   = c_fAt - std::floor(c_fAt);
			const int   c_iNear   = c_fPart < 0.5f ? c_iFloor : (c_iFloor + 1) % c_iViews;
			const int   c_iOther  = c_fPart < 0.5f ? (c_iFloor + 1) % c_iViews : c_iFloor;
			const float c_fWeight = c_fPart < 0.5f ? c_fPart : 1.0f - c_fPart;	// 0 .. 0.5 towards the other view
			__FillBillboard(rkGeometry.m_sBillboard0, c_iNear, c_kState.fAlphaBillboards);
			if (c_iViews > 1)
			{
				// The second view's threshold depends on how close the bearing is to it. A part of
				// 0.3 gives weight 0.3, so it stays 40% of the way to hidden; at 0.5 both views
				// are equal, and at 0 the second is hidden.
				const float c_fSpan = float(ALPHA_TEST_HIDDEN) - c_kState.fAlphaBillboards;
				__FillBillboard(rkGeometry.m_sBillboard1, c_iOther, c_kState.fAlphaBillboards + c_fSpan * (1.0f - 2.0f * c_fWeight));
			}
		}
	}
}

void CSpeedTreeRT::__FillIndexed(SGeometry::SIndexed& rkOut, int iPart, int iLevel, float fAlpha)
{
	const STreeIndexedPart& c_rkPart = iPart == 0 ? m_pkComputed->kBranches : m_pkComputed->kFronds;
	rkOut = SGeometry::SIndexed();
	// Must come before the per-level arrays are indexed; an empty part leaves the caller with a
	// default structure.
	if (c_rkPart.iLevels <= 0 || c_rkPart.VertexCount() == 0)
		return;
	rkOut.m_nDiscreteLodLevel = iLevel;
	rkOut.m_usVertexCount     = uint16_t(c_rkPart.VertexCount());
	rkOut.m_pCoords           = c_rkPart.vecCoords.data();
	rkOut.m_pNormals          = c_rkPart.vecNormals.data();
	rkOut.m_pColors           = c_rkPart.vecColours.data();
	rkOut.m_pTexCoords0       = c_rkPart.vecTexCoords0.data();
	rkOut.m_pTexCoords1       = c_rkPart.vecTexCoords1.data();
	rkOut.m_fAlphaTestValue   = fAlpha;
	if (c_rkPart.bComposite)
	{
		// A composite part has one strip for all levels. The start is the same each time and only
		// the length changes, so a level draws the first part of that strip; a length of 0 is
		// reported as no strip.
		rkOut.m_usNumStrips   = c_rkPart.vecLevelLengths[size_t(iLevel)] ? 1 : 0;
		rkOut.m_pStripLengths = &c_rkPart.vecLevelLengths[size_t(iLevel)];
		rkOut.m_pStrips       = c_rkPart.vecStripStart.data();
	}
	else
	{
		// Separate strips also share one list for all levels: a level draws its first
		// vecLevelStripCounts entries.
		rkOut.m_usNumStrips   = c_rkPart.vecLevelStripCounts[size_t(iLevel)];
		rkOut.m_pStripLengths = c_rkPart.vecSeparateLengths.data();
		rkOut.m_pStrips       = c_rkPart.vecSeparateStarts.data();
	}
}

// Lays out the corner buffers if needed, computes this level's card corners for the current camera
// and time, moves the leaf centres when the wind runs on the CPU, then fills the output. The tree
// must be computed and iLevel must be a valid leaf level.
void CSpeedTreeRT::__FillLeaves(SGeometry::SLeaf& rkOut, int iLevel, float fAlpha)
{
	const STreeComputed&  c_rk      = *m_pkComputed;
	const STreeLeafLevel& c_rkLevel = c_rk.vecLeafLevels[size_t(iLevel)];
	const size_t          c_uLeaves = c_rkLevel.vecCornerSet.size();
	const int             c_iGroups = m_iRockingGroups;
	// One set per level, cluster and size class, of which there are three: 2 levels and 4 clusters
	// make 24 sets. With 3 rocking groups at 16 floats each, that is 1152 floats.
	const size_t          c_uSets   = c_rk.vecLeafLevels.size() * size_t(c_rk.iClusters) * 3;
	if (!m_pkTransient)
		m_pkTransient = std::make_unique<STransient>();
	STransient& rkTransient = *m_pkTransient;
	// While both counts stay the same, vecCorners is not resized, so the pointers into it remain
	// valid and only the values are rewritten.
	if (rkTransient.iCornerGroups != c_iGroups || rkTransient.vecCornerPointers.size() != c_rk.vecLeafLevels.size())
	{
		rkTransient.vecCorners.assign(c_uSets * size_t(c_iGroups) * 16, 0.0f);
		rkTransient.vecCentres.assign(c_rk.vecLeafLevels.size(), {});
		rkTransient.vecCornerPointers.assign(c_rk.vecLeafLevels.size(), {});
		for (size_t l = 0; l < c_rk.vecLeafLevels.size(); ++l)
		{
			const STreeLeafLevel& c_rkAt = c_rk.vecLeafLevels[l];
			// Leaves take the rocking groups in turn. With 3 groups, leaf 7 of set 5 uses group 1
			// and points at float (5 * 3 + 1) * 16 = 256.
			for (size_t i = 0; i < c_rkAt.vecCornerSet.size(); ++i)
				rkTransient.vecCornerPointers[l].push_back(
				    &rkTransient.vecCorners[(size_t(c_rkAt.vecCornerSet[i]) * size_t(c_iGroups) + i % size_t(c_iGroups)) * 16]);
		}
		rkTransient.iCornerGroups = c_iGroups;
	}

	// The corners of every set of this level: a card of the set's size, facing the camera or
	// turned its own way about z, rocked by its group's oscillator.
	const SProcessSettings& c_rkSettings = Settings();
	const bool  c_bWind    = m_eLeafWind == WIND_CPU;
	const float c_fOmega   = WindFrequency(m_fWindStrength);
	// The same shifted clock as in __WindAt, so cards and centres both keep their phase when
	// SetWindStrength changes the speed.
	const float c_fTime    = c_rkSettings.fTime + m_fWindPhaseOffset;
	static const float c_afForwardFallback[3] = {0.0f, 1.0f, 0.0f};
	float afForward[3] = {c_rkSettings.afCameraDirection[0], c_rkSettings.afCameraDirection[1], c_rkSettings.afCameraDirection[2]};
	Normalize3(afForward, c_afForwardFallback);
	for (int c = 0; c < c_rk.iClusters; ++c)
		for (int k = 0; k < 3; ++k)
		{
			// This numbering has to match the set indices stored in vecCornerSet. With 4 clusters,
			// level 1, cluster 2 and size class 1 give (4 + 2) * 3 + 1 = 19.
			const size_t c_uSet  = (size_t(iLevel) * size_t(c_rk.iClusters) + size_t(c)) * 3 + size_t(k);
			const float  c_fSize = c_rk.vecSizeClasses[size_t(k)] * c_rkLevel.fCardScale;
			const float  c_fHalfW = 0.5f * c_rk.afCardSize[0] * c_fSize, c_fHalfH = 0.5f * c_rk.afCardSize[1] * c_fSize;
			float afRight[3], afUp[3];
			if (c_rkSettings.bCameraFacingLeaves)
			{
				// right = forward x z, up = right x forward
				afRight[0] = afForward[1], afRight[1] = -afForward[0], afRight[2] = 0.0f;
				// Looking straight up or down leaves no horizontal right vector, so the x axis
				// stands in for it.
				static const float c_afRightFallback[3] = {1.0f, 0.0f, 0.0f};
				Normalize3(afRight, c_afRightFallback);
				afUp[0] = afRight[1] * afForward[2] - afRight[2] * afForward[1];
				afUp[1] = afRight[2] * afForward[0] - afRight[0] * afForward[2];
				afUp[2] = afRight[0] * afForward[1] - afRight[1] * afForward[0];
			}
			else
			{
				// Each cluster and size class gets its own heading, and the cards stand upright.
				// The level is not part of the angle, so a set keeps its heading from one level to
				// the next.
				const float c_fTurn = float(c * 3 + k) * 2.39996323f;
				afRight[0] = -std::sin(c_fTurn), afRight[1] = std::cos(c_fTurn), afRight[2] = 0.0f;
				afUp[0] = 0.0f, afUp[1] = 0.0f, afUp[2] = 1.0f;
			}
			for (int g = 0; g < c_iGroups; ++g)
			{
				// The cards swing by up to 0.35 radians at full strength. The groups are spread
				// evenly over one cycle, so with 4 groups each runs a quarter cycle ahead of the
				// previous one.
				const float c_fRock = c_bWind ? 0.35f * m_fWindStrength * std::sin(2.1f * c_fOmega * c_fTime + float(g) * 2.0f * c_fPi / float(c_iGroups))
				                              : 0.0f;
				const float c_fCos = std::cos(c_fRock), c_fSin = std::sin(c_fRock);
				float afR[3], afU[3];
				for (int a = 0; a < 3; ++a)
				{
					// Turns both axes by the rocking angle within the card's own plane, then
					// scales them to half the width and height.
					afR[a] = (afRight[a] * c_fCos + afUp[a] * c_fSin) * c_fHalfW;
					afU[a] = (afUp[a] * c_fCos - afRight[a] * c_fSin) * c_fHalfH;
				}
				float* pCorners = &rkTransient.vecCorners[(c_uSet * size_t(c_iGroups) + size_t(g)) * 16];
				// The corners run right-top, left-top, left-bottom, right-bottom, as offsets from
				// the leaf centre; the texture coordinates must follow the same order.
				static const float c_afSigns[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
				for (int v = 0; v < 4; ++v)
				{
					for (int a = 0; a < 3; ++a)
						pCorners[v * 4 + a] = afR[a] * c_afSigns[v][0] + afU[a] * c_afSigns[v][1];
					pCorners[v * 4 + 3] = 0.0f;
				}
			}
		}

	const float* c_pCentres = c_rkLevel.vecCentres.data();
	if (c_bWind && m_fWindStrength > 0.0f)
	{
		// The moved centres go into this object's buffer because the level's own centres are
		// shared with other instances. Without CPU wind the shared array is handed out directly.
		std::vector<float>& rvecCentres = rkTransient.vecCentres[size_t(iLevel)];
		rvecCentres.resize(c_rkLevel.vecCentres.size());
		for (size_t i = 0; i < c_uLeaves; ++i)
		{
			float afOffset[3];
			// Leaves cycle through the object's matrix range: start 4 and span 3 give 4, 5, 6, 4
			// and so on.
			__WindAt(&c_rkLevel.vecCentres[i * 3], m_uiMatrixStart + unsigned(i % std::max(1u, m_uiMatrixSpan)), afOffset);
			for (int a = 0; a < 3; ++a)
				rvecCentres[i * 3 + a] = c_rkLevel.vecCentres[i * 3 + a] + afOffset[a];
		}
		c_pCentres = rvecCentres.data();
	}

	rkOut.m_bIsActive         = c_uLeaves > 0;
	rkOut.m_nDiscreteLodLevel = iLevel;
	rkOut.m_usLeafCount       = uint16_t(c_uLeaves);
	rkOut.m_fAlphaTestValue   = fAlpha;
	rkOut.m_pCenterCoords     = c_pCentres;
	rkOut.m_pColors           = c_rkLevel.vecColours.data();
	rkOut.m_pNormals          = c_rkLevel.vecNormals.data();
	// These pointers lead into the transient buffers, so they last no longer than those do.
	rkOut.m_pLeafMapCoords    = rkTransient.vecCornerPointers[size_t(iLevel)].data();
	rkOut.m_pLeafMapTexCoords = c_rkLevel.vecTexCoordPointers.data();
}

void CSpeedTreeRT::__WindAt(const float afCentre[3], unsigned int uiMatrix, float afOffset[3]) const
{
	const int   c_iMatrices = Settings().iWindMatrices;
	// The matrix index shifts the phase by an even share of a cycle, a quarter each with 4
	// matrices. The remainder keeps an index valid even if the matrix count was lowered after
	// SetLocalMatrices.
	const float c_fPhase    = WindFrequency(m_fWindStrength) * (Settings().fTime + m_fWindPhaseOffset) +
	                       2.0f * c_fPi * float(uiMatrix % unsigned(c_iMatrices)) / float(c_iMatrices);
	const float c_fHeight   = std::max(m_pkComputed->fHeight, 0.01f);
	// The sway grows from nothing at the ground to 2% of the tree's height at the top. At height
	// 500, strength 0.5 and a leaf at 250 it is 0.02 * 500 * 0.5 * 0.5 = 2.5.
	const float c_fAmount   = 0.02f * c_fHeight * m_fWindStrength * std::clamp(afCentre[2] / c_fHeight, 0.0f, 1.0f);
	afOffset[0] = c_fAmount * std::sin(c_fPhase);
	// A smaller swing at a different rate makes the leaves wander instead of moving along one
	// line.
	afOffset[1] = 0.6f * c_fAmount * std::sin(1.3f * c_fPhase + 1.0f);
	afOffset[2] = 0.0f;
}

void CSpeedTreeRT::__FillBillboard(SGeometry::SBillboard& rkOut, int iView, float fAlpha) const
{
	const STreeComputed& c_rk  = *m_pkComputed;
	const float*         c_pBox = c_rk.afBoundingBox;
	const float*         c_pDir = Settings().afCameraDirection;
	// The horizontal vector to the right of the view direction, so the card turns about z towards
	// the camera but stays upright.
	float afRight[3] = {c_pDir[1], -c_pDir[0], 0.0f};
	static const float c_afFallback[3] = {1.0f, 0.0f, 0.0f};
	Normalize3(afRight, c_afFallback);
	// The wider horizontal side sets the width, so the card is wide enough for either: a box of 6
	// by 10 gives a half width of 5.
	const float c_fHalf   = 0.5f * std::max(c_pBox[3] - c_pBox[0], c_pBox[4] - c_pBox[1]);
	const float c_fBottom = c_pBox[2], c_fTop = c_pBox[5];
	// The corners run bottom-left, bottom-right, top-right, top-left, and the view's four texture
	// coordinate pairs are copied in that order.
	const float c_afSide[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
	const float c_afZ[4]    = {c_fBottom, c_fBottom, c_fTop, c_fTop};
	for (int v = 0; v < 4; ++v)
	{
		rkOut.m_afCoords[v * 3 + 0] = afRight[0] * c_fHalf * c_afSide[v];
		rkOut.m_afCoords[v * 3 + 1] = afRight[1] * c_fHalf * c_afSide[v];
		rkOut.m_afCoords[v * 3 + 2] = c_afZ[v];
	}
	std::memcpy(rkOut.m_afTexCoords, &c_rk.vecBillboardTexCoords[size_t(iView) * 8], sizeof(rkOut.m_afTexCoords));
	rkOut.m_bIsActive       = true;
	rkOut.m_fAlphaTestValue = fAlpha;
}

void CSpeedTreeRT::SetTreePosition(float x, float y, float z)
{
	// One bad coordinate rejects the whole position. In this layer it only feeds the distance in
	// ComputeLodLevel; the geometry stays relative to the tree.
	if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
		return;
	m_afPosition[0] = x;
	m_afPosition[1] = y;
	m_afPosition[2] = z;
}

// Returns the time offset now in use, so a caller can pass it to other trees and keep them in
// step. A new strength that is not finite keeps the current one, and a negative old strength means
// the current one.
float CSpeedTreeRT::SetWindStrength(float fNewStrength, float fOldStrength, float fFrequencyTimeOffset)
{
	const float c_fNew = std::isfinite(fNewStrength) ? std::clamp(fNewStrength, 0.0f, 1.0f) : m_fWindStrength;
	if (fFrequencyTimeOffset >= 0.0f && std::isfinite(fFrequencyTimeOffset))
		m_fWindPhaseOffset = fFrequencyTimeOffset;
	else
	{
		// The phase w(old) * (t + offset) goes on unbroken at the new speed.
		const float c_fOld  = fOldStrength >= 0.0f && std::isfinite(fOldStrength) ? std::clamp(fOldStrength, 0.0f, 1.0f) : m_fWindStrength;
		const float c_fTime = Settings().fTime;
		// Going from strength 0 to 1 at time 10 with offset 0 gives 0.3 / 1.5 * 10 - 10 = -8. The
		// phase is then 1.5 * (10 - 8) = 3 turns, the same as 0.3 * 10 before.
		m_fWindPhaseOffset  = WindFrequency(c_fOld) / WindFrequency(c_fNew) * (c_fTime + m_fWindPhaseOffset) - c_fTime;
		if (!std::isfinite(m_fWindPhaseOffset))
			m_fWindPhaseOffset = 0.0f;
	}
	// Stored last, because the offset above may still need the previous strength.
	m_fWindStrength = c_fNew;
	return m_fWindPhaseOffset;
}

void CSpeedTreeRT::SetLocalMatrices(unsigned int uiStart, unsigned int uiSpan)
{
	const unsigned int c_uiCount = unsigned(Settings().iWindMatrices);
	// Keeps the range inside the matrix count: with 8 matrices, start 6 and span 5 become 6 and 2,
	// and start 9 becomes 7.
	m_uiMatrixStart = std::min(uiStart, c_uiCount - 1);
	m_uiMatrixSpan  = std::clamp(uiSpan, 1u, c_uiCount - m_uiMatrixStart);
}

void CSpeedTreeRT::GetLocalMatrices(unsigned int& ruiStart, unsigned int& ruiSpan) const
{
	ruiStart = m_uiMatrixStart;
	ruiSpan  = m_uiMatrixSpan;
}

int CSpeedTreeRT::GetCollisionObjectCount() const
{
	return m_pkComputed ? int(m_pkComputed->vecCollisionObjects.size()) : 0;
}

bool CSpeedTreeRT::GetCollisionObject(int iIndex, ECollisionObjectType& reType, float afPosition[3], float afDimensions[3]) const
{
	// A bad index still fills every output, with a sphere of no size at the origin, so the caller
	// never reads unset values.
	if (iIndex < 0 || iIndex >= GetCollisionObjectCount())
	{
		reType = CO_SPHERE;
		for (int i = 0; i < 3; ++i)
			afPosition[i] = afDimensions[i] = 0.0f;
		return false;
	}
	const STreeCollisionObject& c_rk = m_pkComputed->vecCollisionObjects[size_t(iIndex)];
	reType = ECollisionObjectType(c_rk.iType);
	std::memcpy(afPosition, c_rk.afPosition, sizeof(c_rk.afPosition));
	std::memcpy(afDimensions, c_rk.afDimensions, sizeof(c_rk.afDimensions));
	return true;
}

void CSpeedTreeRT::SetCamera(const float afPosition[3], const float afDirection[3])
{
	SProcessSettings& rk = Settings();
	for (int i = 0; i < 3; ++i)
	{
		// Each component is taken on its own: a null array or a value that is not finite leaves
		// the old one. The direction is stored as given, and code that needs unit length
		// normalises it.
		if (afPosition && std::isfinite(afPosition[i]))
			rk.afCameraPosition[i] = afPosition[i];
		if (afDirection && std::isfinite(afDirection[i]))
			rk.afCameraDirection[i] = afDirection[i];
	}
}

void CSpeedTreeRT::GetCamera(float afPosition[3], float afDirection[3])
{
	std::memcpy(afPosition, Settings().afCameraPosition, sizeof(float) * 3);
	std::memcpy(afDirection, Settings().afCameraDirection, sizeof(float) * 3);
}

void CSpeedTreeRT::SetTime(float fSeconds)
{
	if (std::isfinite(fSeconds))
		Settings().fTime = fSeconds;
}

float CSpeedTreeRT::GetTime() { return Settings().fTime; }

void CSpeedTreeRT::SetNumWindMatrices(int iCount)
{
	Settings().iWindMatrices = std::clamp(iCount, 1, int(MAX_WIND_MATRICES));
}

int CSpeedTreeRT::GetNumWindMatrices() { return Settings().iWindMatrices; }

bool CSpeedTreeRT::SetLightAttributes(unsigned int uiLight, const float afAttributes[LIGHT_ATTRIBUTES])
{
	if (uiLight >= MAX_LIGHTS || !afAttributes)
		return false;
	// All values are checked before anything is copied, so a bad array leaves the light as it was.
	for (int i = 0; i < LIGHT_ATTRIBUTES; ++i)
		if (!std::isfinite(afAttributes[i]))
			return false;
	std::memcpy(Settings().aafLights[uiLight], afAttributes, sizeof(float) * LIGHT_ATTRIBUTES);
	return true;
}

void CSpeedTreeRT::SetTextureFlip(bool bFlip)        { Settings().bTextureFlip = bFlip; }
// Read at each leaf fill, so it shows with the next GetGeometry, while the texture flip waits for
// the next Compute.
void CSpeedTreeRT::SetCameraFacingLeaves(bool bOn)   { Settings().bCameraFacingLeaves = bOn; }
// The pointer is good only until the next error or reset replaces the string.
const char* CSpeedTreeRT::GetCurrentError()          { return Settings().strError.c_str(); }

void CSpeedTreeRT::ResetProcessSettings()
{
	// Also clears the error text, the camera and the time. Trees keep their geometry and their own
	// matrix ranges.
	Settings() = SProcessSettings();
}
