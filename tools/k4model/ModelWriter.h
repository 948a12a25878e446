#pragma once
// The model container writer: "K4G1" files from a description (skeletons, weighted meshes,
// materials, animations with keyed curves of any degree), laid out by the container's own field
// offsets. Tests and the sample data build their model fixtures with it; the offsets it reports
// let a test break one field by patching bytes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace K4Model
{
	enum { NONE = 0xFFFFFFFFu };

	struct SBone
	{
		std::string strName;
		int32_t     iParent = -1;
		float       afPosition[3]    = {0, 0, 0};
		float       afOrientation[4] = {0, 0, 0, 1};	// x, y, z, w
		float       afScaleShear[9]  = {1, 0, 0, 0, 1, 0, 0, 0, 1};
		uint32_t    dwFlags = 7;
		bool        bExplicitInverse = false;			// else the inverse of the rest world matrix
		float       afInverseWorld[16] = {};
	};

	struct SSkeleton { std::vector<SBone> vecBones; };

	struct SVertex
	{
		float   afPosition[3] = {0, 0, 0};
		uint8_t abyWeights[4] = {255, 0, 0, 0};	// skinned meshes only
		uint8_t abyBones[4]   = {0, 0, 0, 0};
		float   afNormal[3]   = {0, 0, 1};
		float   afUV[2]       = {0, 0};
		float   afUV2[2]      = {0, 0};			// written with the second texture set
	};

	struct SBinding
	{
		std::string strBone;
		float       afMin[3] = {0, 0, 0};
		float       afMax[3] = {0, 0, 0};
	};

	struct SGroup { uint32_t dwSlot = 0, dwFirstTriangle = 0, dwTriangleCount = 0; };

	struct SMesh
	{
		std::string           strName;
		bool                  bSkinned = false;
		uint32_t              dwStride = 0;		// 0: the layout's own stride
		std::vector<SVertex>  vecVertices;
		std::vector<uint16_t> vecIndices;
		std::vector<uint32_t> vecMaterials;		// MATL indices
		std::vector<SGroup>   vecGroups;		// empty: one group over all triangles, slot 0
		std::vector<SBinding> vecBindings;
		uint32_t              dwFlags = 0;
	};

	struct SMaterial
	{
		std::string strTexture1, strTexture2, strMatch1, strMatch2;
		uint32_t    dwFlags = 0;				// bit 0: two-sided
	};

	struct SModel
	{
		std::string           strName;
		uint32_t              dwSkeleton   = 0;
		uint32_t              dwFlags      = 0;
		uint32_t              dwComponents = 7;	// position, normal, first texture set
		std::vector<uint32_t> vecMeshes;
	};

	struct SCurve
	{
		uint8_t            byFormat    = 1;
		uint8_t            byDimension = 3;
		uint8_t            byDegree    = 1;
		std::vector<float> vecKnots;
		std::vector<float> vecControls;		// knots x dimension
		int32_t            iShareKnotsOf = -1;	// write no knots of its own, use that curve's
	};

	struct STrack
	{
		std::string strBone;
		uint32_t    dwFlags = 0;
		uint32_t    dwOrientation = 0, dwPosition = 0, dwScaleShear = 0;	// curve indices
	};

	struct STrackGroup
	{
		std::string         strName;
		uint32_t            dwFlags = 0;
		float               afLoopTranslation[3] = {0, 0, 0};
		bool                bPeriodicLoop = false;
		float               afPeriodicLoop[12] = {};
		std::vector<STrack> vecTracks;
	};

	struct SAnimation
	{
		std::string              strName;
		float                    fDuration = 1.0f;
		std::vector<STrackGroup> vecGroups;
	};

	struct SContainer
	{
		std::vector<SSkeleton>  vecSkeletons;
		std::vector<SMesh>      vecMeshes;
		std::vector<SMaterial>  vecMaterials;
		std::vector<SModel>     vecModels;
		std::vector<SAnimation> vecAnimations;
		std::vector<SCurve>     vecCurves;
		bool bWriteModelChunk = true;	// MODL, SKEL, MESH, MATL
		bool bWriteAnimChunk  = true;	// ANIM, CURV
	};

	// Where things went: the chunk table entries and each chunk's element array.
	struct SLayout
	{
		uint32_t dwTableOffset = 0;
		std::map<std::string, uint32_t> kMapEntryOffset;	// tag -> its chunk table entry
		std::map<std::string, uint32_t> kMapArrayOffset;	// tag -> first element
		uint32_t RecordOffset(const std::string& c_strTag, uint32_t dwElementSize, uint32_t dwIndex) const
		{
			auto it = kMapArrayOffset.find(c_strTag);
			return it == kMapArrayOffset.end() ? NONE : it->second + dwElementSize * dwIndex;
		}
	};

	std::vector<uint8_t> WriteContainer(const SContainer& c_rkContainer, SLayout* pkLayout = nullptr);
	bool                 WriteContainerFile(const std::string& c_strPath, const SContainer& c_rkContainer);	// temporary name, then renamed

	// A description in group text (see k4model's usage) to a container; false with a message in
	// pstrError when a group does not read.
	bool ParseDescription(const std::string& c_strText, const std::string& c_strFolder, SContainer* pkOut, std::string* pstrError);

	// Patch helpers for tests.
	void PatchU32(std::vector<uint8_t>& rvecBytes, uint32_t dwOffset, uint32_t dwValue);
	void PatchU8(std::vector<uint8_t>& rvecBytes, uint32_t dwOffset, uint8_t byValue);
	void PatchFloat(std::vector<uint8_t>& rvecBytes, uint32_t dwOffset, float fValue);

	// Small ready-made containers the tests and the sample data share.
	SContainer MakeTwoBoneStrip(const std::string& c_strTexture);	// skinned strip on bones "root", "tip", a bending motion
}
