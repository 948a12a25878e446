#pragma once
// One model of a container: its skeleton, its meshes (rigid meshes on one bone merged into
// skinned ones when merging is on), its material palette and the three device buffers every
// instance shares: the rigid vertices, the 16-bit indices and the GPU-skinning vertices.
#include "base/ReferenceObject.h"
#include "graphics/GraphicMath.h"
#include "model/GrannyMaterial.h"
#include "model/K4GContainer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CGraphicVertexBuffer;
class CGraphicIndexBuffer;

// The model decisions: GPU skinning (the bridge is translating and skins on the GPU) and mesh
// merging ("K4_MESH_MERGE", default 1, and GPU skinning), each decided once. Tests force them.
bool IsModelGpuSkinning();
bool IsMeshMergeEnabled();
void SetModelDecisionsForTest(int iMeshMerge, int iGpuSkinning);	// -1: decide as the client does
uint32_t GetModelBoneLimit();	// the bridge's bone palette limit (tests may lower it)
void     SetModelBoneLimitForTest(uint32_t uLimit);	// 0: the bridge's

// One skinned vertex as the container and the skin vertex buffer lay it out.
struct SGrannySkinVertex
{
	float   afPosition[3];
	uint8_t abyWeights[4];
	uint8_t abyBones[4];
	float   afNormal[3];
	float   afUV[2];
	float   afUV2[2];
};

// The 32-byte position-normal-texture vertex of the deform buffers.
struct SGrannyPNTVertex
{
	float afPosition[3];
	float afNormal[3];
	float afUV[2];
};
static_assert(sizeof(SGrannyPNTVertex) == 32);

struct SGrannyTriangleGroup
{
	uint32_t dwStartIndex    = 0;	// first triangle x 3 + the mesh's index base
	uint32_t dwTriangleCount = 0;
	int      iPaletteIndex   = 0;
};

class CGrannyMesh
{
public:
	struct SBoneBinding
	{
		std::string strName;
		float       afMin[3] = {0, 0, 0};
		float       afMax[3] = {0, 0, 0};
	};

	const std::string& GetName() const     { return m_strName; }
	bool     IsSkinned() const             { return m_bSkinned; }
	bool     IsRigid() const               { return !m_bSkinned; }
	uint32_t GetVertexBase() const         { return m_dwVertexBase; }
	uint32_t GetIndexBase() const          { return m_dwIndexBase; }
	uint32_t GetVertexCount() const        { return m_dwVertexCount; }
	uint32_t GetIndexCount() const         { return m_dwIndexCount; }
	size_t   GetBoneBindingCount() const   { return m_vecBindings.size(); }
	const SBoneBinding& GetBoneBinding(size_t i) const { return m_vecBindings[i]; }
	const std::vector<int>& GetPaletteIndices() const  { return m_vecPalette; }
	// The groups of that material type in draw order (the last group of the mesh first).
	const std::vector<SGrannyTriangleGroup>& GetTriangleGroupList(int iType) const { return m_avecGroups[iType & 1]; }

	// Fills from the sources kept until the device buffers are made.
	void CopyRigidVertices(uint8_t* pbyDst, uint32_t dwDstStride) const;	// position, normal, texture sets
	void CopyIndices(uint16_t* pwDst) const;
	void CopySkinVertices(uint8_t* pbyDst, bool bTwoTextureSets) const;	// 40 or 48 bytes a vertex
	// CPU skinning into the 32-byte layout; a vertex influence whose bone does not resolve
	// weighs 0. Nothing is written when the CPU copy was given up for GPU skinning.
	bool DeformCpu(SGrannyPNTVertex* pkDst, const SMatrix* c_pkSkinning, size_t uBoneCount, const std::vector<int>& c_rvecBoneTable) const;

private:
	friend class CGrannyModel;

	std::string                       m_strName;
	bool                              m_bSkinned      = false;
	bool                              m_bMark         = false;
	uint32_t                          m_dwVertexBase  = 0;
	uint32_t                          m_dwIndexBase   = 0;
	uint32_t                          m_dwVertexCount = 0;
	uint32_t                          m_dwIndexCount  = 0;
	uint32_t                          m_dwStride      = 0;
	const uint8_t*                    m_c_pbySourceVertices = nullptr;	// rigid meshes: in the image
	uint32_t                          m_dwSourceStride = 0;
	const uint8_t*                    m_c_pbySourceIndices  = nullptr;	// in the image
	std::vector<uint16_t>             m_vecMergedIndices;
	std::vector<SGrannySkinVertex>    m_vecSkinVertices;	// the CPU copy of a skinned mesh
	std::vector<int>                  m_vecPalette;
	std::vector<SGrannyTriangleGroup> m_avecGroups[2];
	bool                              m_bTwoTexture   = false;
	std::vector<SBoneBinding>         m_vecBindings;
};

// Per mesh, the skeleton bone index of each of its bone bindings.
using TBoneBindingTable = std::vector<std::vector<int>>;

class CGrannyModel : public CReferenceObject
{
public:
	struct SSkinStatistics
	{
		uint32_t uModels = 0, uKiloBytes = 0;
		int      iLargestBones = 0;
		uint32_t auMeshesByBones[5] = {};	// <=16, <=32, <=48, <=64, more
	};

	CGrannyModel();
	~CGrannyModel() override;

	bool CreateFromContainer(const SK4GView& c_rkView, uint32_t dwIndex, bool bMergeFromOne);
	void Destroy();

	bool               IsLoaded() const      { return m_bLoaded; }
	uint32_t           GetModelId() const    { return m_dwModelId; }
	const std::string& GetName() const       { return m_strName; }
	bool               HasSecondTextureSet() const { return m_bSecondSet; }
	uint32_t           GetRigidStride() const { return m_bSecondSet ? 40u : 32u; }
	uint32_t           GetSkinStride() const  { return m_dwVertexFormat == 0x312 ? 48u : 40u; }

	int          GetMeshCount() const { return int(m_vecMeshes.size()); }
	CGrannyMesh* GetMeshPointer(int i);	// null out of range
	const CGrannyMesh* GetMeshPointer(int i) const;
	// Mesh indices of (skinned or rigid) x material type, in draw order.
	const std::vector<int>& GetRenderList(bool bSkinned, int iType) const { return m_avecRenderList[bSkinned ? 0 : 1][iType & 1]; }

	CGraphicIndexBuffer*  GetIndexBuffer() const;	// null while it has no device object
	CGraphicVertexBuffer* GetRigidVertexBuffer() const;
	CGraphicVertexBuffer* GetSkinVertexBuffer() const;
	uint32_t GetDeformVertexCount() const { return m_dwSkinnedVertices; }
	uint32_t GetRigidVertexCount() const  { return m_dwRigidVertices; }
	uint32_t GetIndexCount() const        { return m_dwIndices; }
	bool     HasSkinnedMesh() const       { return m_bHasSkinned; }
	int      GetSkinBoneCount() const     { return m_iSkinBones; }
	bool     CanGpuSkin() const;
	CGrannyMaterialPalette& GetMaterialPalette() { return m_kPalette; }

	// The skeleton.
	int                  GetBoneCount() const          { return int(m_vecParents.size()); }
	int                  GetBoneParent(int i) const    { return m_vecParents[size_t(i)]; }
	const SK4GTransform& GetBoneRestTransform(int i) const { return m_vecRest[size_t(i)]; }
	const SMatrix&       GetBoneInverseWorld(int i) const  { return m_vecInverseWorld[size_t(i)]; }
	const std::string&   GetBoneName(int i) const      { return m_vecBoneNames[size_t(i)]; }
	bool                 IsInverseWorldAffine() const  { return m_bAffine; }
	bool                 GetBoneIndexByName(const char* c_szName, int* piOut) const;	// exact match

	// Shared per skeleton model: built on first use (main thread), then read by any thread.
	std::shared_ptr<const TBoneBindingTable> GetBoneBindingTable(const CGrannyModel* c_pkSkeletonModel);

	bool CreateDeviceObjects();
	void DestroyDeviceObjects();

protected:
	void OnSelfDestruct() override {}	// owned by its thing's array, never deleted by a release

private:
	bool __LoadSkeleton(const SK4GView& c_rkView, uint32_t dwSkeleton);
	bool __LoadMeshes(const SK4GView& c_rkView, const SK4GModelRecord& c_rkRecord, bool bMergeFromOne);
	struct SMergeGroup;
	struct SMeshBases;
	void __GroupMergeCandidates(const std::vector<SK4GMeshRecord>& c_rvecRecords, bool bMergeFromOne, std::vector<bool>& rvecMerged,
	                            std::vector<SMergeGroup>& rvecGroups);
	void __AddMesh(const SK4GView& c_rkView, const SK4GMeshRecord& c_rkRecord, SMeshBases& rkBases);
	void __AddMergedMesh(const SK4GView& c_rkView, const std::vector<SK4GMeshRecord>& c_rvecRecords, const SMergeGroup& c_rkGroup,
	                     SMeshBases& rkBases);
	void __AddGroupToList(CGrannyMesh& rkMesh, const SGrannyTriangleGroup& c_rkGroup);
	void __BuildRenderLists();
	bool __FillBuffers();
	void __BuildSkinBuffer();
	void __BuildNameMap() const;

	bool        m_bLoaded   = false;
	uint32_t    m_dwModelId = 0;
	std::string m_strName;

	std::vector<int>           m_vecParents;
	std::vector<SK4GTransform> m_vecRest;
	std::vector<SMatrix>       m_vecInverseWorld;
	std::vector<std::string>   m_vecBoneNames;
	bool                       m_bAffine = true;
	mutable std::unordered_map<std::string, int> m_kMapBoneIndex;
	mutable bool               m_bNameMapBuilt = false;

	std::vector<CGrannyMesh> m_vecMeshes;
	uint32_t m_dwVertexFormat = 0;
	bool     m_bSecondSet     = false;
	std::unique_ptr<CGraphicVertexBuffer> m_pkRigidBuffer;
	std::unique_ptr<CGraphicIndexBuffer>  m_pkIndexBuffer;
	std::unique_ptr<CGraphicVertexBuffer> m_pkSkinBuffer;
	// The bytes of the three buffers while their device objects are released.
	std::vector<uint8_t> m_vecKeptRigid, m_vecKeptIndices, m_vecKeptSkin;
	int      m_iSkinBones        = 0;
	uint32_t m_dwRigidVertices   = 0;
	uint32_t m_dwSkinnedVertices = 0;
	uint32_t m_dwIndices         = 0;
	bool     m_bHasSkinned       = false;
	bool     m_bTwoTexture       = false;
	std::vector<int> m_avecRenderList[2][2];
	CGrannyMaterialPalette m_kPalette;
	std::vector<std::pair<uint32_t, std::shared_ptr<const TBoneBindingTable>>> m_vecBindingCache;
};
