/*
 * Turns a model record of a K4G container into drawable data: a skeleton, meshes, a material
 * palette and shared rigid, skinned and index buffers. CreateFromContainer runs the steps in a
 * fixed order: skeleton, meshes, buffers, and then the release of what the upload no longer needs.
 * While meshes are added, running base offsets give each one its place in the shared buffers, and
 * small rigid meshes may be joined into skinned ones to save draws. The skinned vertices are
 * deformed either by the GPU from the skin buffer or by DeformCpu from decoded copies.
 * DestroyDeviceObjects and CreateDeviceObjects carry the buffer contents over a device reset.
 */
#include "model/GrannyModel.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace
{
	// The two decision overrides are off while negative; 0 forces a decision to no and a positive
	// value to yes. The bone limit override is off at 0.
	int      s_iMergeOverride = -1;
	int      s_iGpuOverride   = -1;
	uint32_t s_uBoneLimitOverride = 0;
	// Each load attempt takes a fresh id, even on an object used before, so a binding table cached
	// under an older id is not mistaken for one of the newly loaded skeleton.
	std::atomic<uint32_t> s_dwNextModelId{1};
	uint32_t s_uMergedModels = 0, s_uMergedMeshes = 0;
	uint32_t s_uBoneLimitLines = 0;
	CGrannyModel::SSkinStatistics s_kSkin;

	enum
	{
		// RIGID_FVF is position, normal and one texture set: 0x002 + 0x010 + 0x100 = 0x112, or 12
		// + 12 + 8 = 32 bytes. The second set adds 8 more. The cap of 65535 vertices keeps the
		// indices of a merged mesh within 16 bits.
		FVF_XYZ = 0x002, FVF_NORMAL = 0x010, FVF_TEX1 = 0x100, FVF_TEX2 = 0x200,
		RIGID_FVF = 0x112, RIGID_FVF_TWO_SETS = 0x212,	// one stride per model: 32 or 40 bytes
		USAGE_WRITEONLY = 8, POOL_MANAGED = 1,
		MAX_MERGED_VERTICES = 65535,
	};

	// Reads one packed source vertex: position at 0, weights at 12, bones at 16, normal at 20,
	// first texture set at 32 and the second at 40. Without a second set bytes 40 to 47 are not
	// touched, as they would belong to the next vertex, and afUV2 stays zero.
	SGrannySkinVertex DecodeSkinned(const uint8_t* c_pby, bool bSecond)
	{
		SGrannySkinVertex v{};
		std::memcpy(v.afPosition, c_pby, 12);
		std::memcpy(v.abyWeights, c_pby + 12, 4);
		std::memcpy(v.abyBones, c_pby + 16, 4);
		std::memcpy(v.afNormal, c_pby + 20, 12);
		std::memcpy(v.afUV, c_pby + 32, 8);
		if (bSecond)
			std::memcpy(v.afUV2, c_pby + 40, 8);
		return v;
	}

	SMatrix MatrixFromFloats(const float* c_pf)
	{
		SMatrix k;
		std::memcpy(k.m, c_pf, sizeof(k.m));
		return k;
	}
}

// A test override wins outright; otherwise draws must be recorded and the device must have GPU
// skinning switched on.
bool IsModelGpuSkinning()
{
	if (s_iGpuOverride >= 0)
		return s_iGpuOverride != 0;
	return CStateManager::IsRecordingDraws() && CGraphicDevice::IsGpuSkinning();
}

bool IsMeshMergeEnabled()
{
	// The override is looked at on every call and skips the GPU skinning condition that the normal
	// path below applies.
	if (s_iMergeOverride >= 0)
		return s_iMergeOverride != 0;
	// Worked out once, on the first call that gets here, and kept for the rest of the run, so
	// later changes to the ini file or to GPU skinning do not alter it. Merged meshes are skinned
	// ones, hence the tie to GPU skinning: on the CPU, merging would turn rigid vertices into
	// deform work.
	static const bool s_bMerge = [] {
		const bool bOn = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_MESH_MERGE", 1) != 0 && IsModelGpuSkinning();
		TraceDebugError("[BGFX] mesh birlestirme: %s", bOn ? "acik" : "kapali");
		return bOn;
	}();
	return s_bMerge;
}

// A negative value hands that decision back to the normal rules. Merging is decided while a model
// loads, so models already loaded keep their meshes as they are.
void SetModelDecisionsForTest(int iMeshMerge, int iGpuSkinning)
{
	s_iMergeOverride = iMeshMerge;
	s_iGpuOverride   = iGpuSkinning;
}

uint32_t GetModelBoneLimit() { return s_uBoneLimitOverride ? s_uBoneLimitOverride : CGraphicDevice::GetGpuSkinBoneLimit(); }
void     SetModelBoneLimitForTest(uint32_t uLimit) { s_uBoneLimitOverride = uLimit; }

// ---------------------------------------------------------------------------------------------
// Meshes

void CGrannyMesh::CopyRigidVertices(uint8_t* pbyDst, uint32_t dwDstStride) const
{
	// The source pointer is set for unmerged rigid meshes and cleared at the end of the load, so a
	// later call writes nothing.
	if (!m_c_pbySourceVertices)
		return;
	// With differing strides the shorter one counts: 40-byte vertices copied to a 32-byte stride
	// lose their second texture set, while a wider destination keeps its extra bytes unwritten.
	const uint32_t c_dwBytes = std::min(dwDstStride, m_dwSourceStride);
	for (uint32_t i = 0; i < m_dwVertexCount; ++i)
		std::memcpy(pbyDst + size_t(i) * dwDstStride, m_c_pbySourceVertices + size_t(i) * m_dwSourceStride, c_dwBytes);
}

// Merged indices come first because a merged mesh has no source pointer. Values are copied without
// adding m_dwVertexBase: they count from the mesh's own first vertex, so a draw has to supply the
// base.
void CGrannyMesh::CopyIndices(uint16_t* pwDst) const
{
	if (!m_vecMergedIndices.empty())
		std::memcpy(pwDst, m_vecMergedIndices.data(), m_vecMergedIndices.size() * 2);
	else if (m_c_pbySourceIndices)
		std::memcpy(pwDst, m_c_pbySourceIndices, size_t(m_dwIndexCount) * 2);
}

// Copies the leading 40 or 48 bytes of each decoded vertex, which relies on SGrannySkinVertex
// being packed with the second texture set last.
void CGrannyMesh::CopySkinVertices(uint8_t* pbyDst, bool bTwoTextureSets) const
{
	const size_t c_uStride = bTwoTextureSets ? 48 : 40;
	for (size_t i = 0; i < m_vecSkinVertices.size(); ++i)
		std::memcpy(pbyDst + i * c_uStride, &m_vecSkinVertices[i], c_uStride);
}

// Blends each vertex over up to four bones and writes one output vertex per skin vertex, so pkDst
// needs room for them all. c_rvecTable is this mesh's row of the binding table: it turns the
// vertex's bone number into an index into c_pkSkinning. Returns false when there are no decoded
// vertices, which is the case for rigid meshes and after the load has dropped them for GPU
// skinning.
bool CGrannyMesh::DeformCpu(SGrannyPNTVertex* pkDst, const SMatrix* c_pkSkinning, size_t uBoneCount, const std::vector<int>& c_rvecTable) const
{
	if (m_vecSkinVertices.empty())
		return false;
	for (const SGrannySkinVertex& v : m_vecSkinVertices)
	{
		float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
		for (int k = 0; k < 4; ++k)
		{
			const uint8_t byWeight = v.abyWeights[k];
			// An influence with no weight, a bone number beyond the table or a matrix index out of
			// range is left out, and the remaining weights are not scaled up to replace it.
			if (!byWeight || v.abyBones[k] >= c_rvecTable.size())
				continue;
			const int iBone = c_rvecTable[v.abyBones[k]];
			if (iBone < 0 || size_t(iBone) >= uBoneCount)
				continue;
			// Weights are bytes: 255 gives exactly 1.0 and 51 gives 0.2.
			const float w = float(byWeight) / 255.0f;
			const auto& m = c_pkSkinning[iBone].m;
			for (int c = 0; c < 3; ++c)
			{
				// Row vectors are used, so the translation sits in m[3]. The normal leaves it out
				// and is not brought back to unit length afterwards.
				p[c] += (v.afPosition[0] * m[0][c] + v.afPosition[1] * m[1][c] + v.afPosition[2] * m[2][c] + m[3][c]) * w;
				n[c] += (v.afNormal[0] * m[0][c] + v.afNormal[1] * m[1][c] + v.afNormal[2] * m[2][c]) * w;
			}
		}
		std::memcpy(pkDst->afPosition, p, 12);
		std::memcpy(pkDst->afNormal, n, 12);
		std::memcpy(pkDst->afUV, v.afUV, 8);
		++pkDst;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------
// Models

CGrannyModel::CGrannyModel() = default;
CGrannyModel::~CGrannyModel() { Destroy(); }

// Brings the object back to an unloaded state so that it can be filled again. The name map and the
// binding cache must go with the bones and meshes, since both hold indices that describe them.
// Tables already handed out live on through their shared pointers.
void CGrannyModel::Destroy()
{
	m_bLoaded = false;
	m_vecParents.clear();
	m_vecRest.clear();
	m_vecInverseWorld.clear();
	m_vecBoneNames.clear();
	m_kMapBoneIndex.clear();
	m_bNameMapBuilt = false;
	m_vecMeshes.clear();
	m_pkRigidBuffer.reset();
	m_pkIndexBuffer.reset();
	m_pkSkinBuffer.reset();
	m_iSkinBones = 0;
	m_dwRigidVertices = m_dwSkinnedVertices = m_dwIndices = 0;
	m_bHasSkinned = m_bTwoTexture = false;
	for (auto& rav : m_avecRenderList)
		for (auto& rv : rav)
			rv.clear();
	m_kPalette.Clear();
	m_vecBindingCache.clear();
}

CGrannyMesh* CGrannyModel::GetMeshPointer(int i) { return i >= 0 && size_t(i) < m_vecMeshes.size() ? &m_vecMeshes[size_t(i)] : nullptr; }
const CGrannyMesh* CGrannyModel::GetMeshPointer(int i) const { return i >= 0 && size_t(i) < m_vecMeshes.size() ? &m_vecMeshes[size_t(i)] : nullptr; }

// These three getters give null both when the buffer was never made and when its device object is
// gone, as between DestroyDeviceObjects and CreateDeviceObjects.
CGraphicIndexBuffer* CGrannyModel::GetIndexBuffer() const { return m_pkIndexBuffer && m_pkIndexBuffer->GetDeviceBuffer() ? m_pkIndexBuffer.get() : nullptr; }
CGraphicVertexBuffer* CGrannyModel::GetRigidVertexBuffer() const { return m_pkRigidBuffer && m_pkRigidBuffer->HasDeviceBuffer() ? m_pkRigidBuffer.get() : nullptr; }
CGraphicVertexBuffer* CGrannyModel::GetSkinVertexBuffer() const { return m_pkSkinBuffer && m_pkSkinBuffer->HasDeviceBuffer() ? m_pkSkinBuffer.get() : nullptr; }

bool CGrannyModel::CanGpuSkin() const
{
	// m_iSkinBones is the binding count of the skinned mesh with the most bindings, so a single
	// mesh over the limit rules out GPU skinning for the whole model.
	return GetSkinVertexBuffer() && m_iSkinBones > 0 && uint32_t(m_iSkinBones) <= GetModelBoneLimit();
}

bool CGrannyModel::CreateFromContainer(const SK4GView& c_rkView, uint32_t dwIndex, bool bMergeFromOne)
{
	// Everything from an earlier load goes first, because the loading steps below append to the
	// containers.
	Destroy();
	SK4GModelRecord kRecord;
	m_bLoaded   = true;
	m_dwModelId = s_dwNextModelId.fetch_add(1);
	if (!ReadK4GModel(c_rkView, dwIndex, &kRecord))
	{
		m_bLoaded = false;
		return false;
	}
	m_strName = kRecord.strName;
	if (kRecord.dwSkeleton == K4G_NONE || !__LoadSkeleton(c_rkView, kRecord.dwSkeleton))
	{
		m_bLoaded = false;
		return false;
	}
	if (!__LoadMeshes(c_rkView, kRecord, bMergeFromOne))
	{
		Destroy();
		return false;
	}
	const bool bBuffers = __FillBuffers();
	// The skin buffer has no say in the result: without it the model still loads and CanGpuSkin
	// answers false.
	if (bBuffers)
		__BuildSkinBuffer();
	// The source pointers lead into the container's data, which need not outlive this call, and
	// the merged indices are now in the index buffer. This has to follow __FillBuffers, which
	// reads both.
	for (CGrannyMesh& rkMesh : m_vecMeshes)
	{
		rkMesh.m_c_pbySourceVertices = nullptr;
		rkMesh.m_c_pbySourceIndices  = nullptr;
		rkMesh.m_vecMergedIndices.clear();
		rkMesh.m_vecMergedIndices.shrink_to_fit();
	}
	if (!bBuffers)
	{
		Destroy();
		return false;
	}
	if (CanGpuSkin() && IsModelGpuSkinning())
	{
		// The vertex programs read the skinned vertices as they were filled: never rewritten, so
		// the bridge may drop its CPU copy once the device buffer holds them.
		m_pkSkinBuffer->SetSkinSourceMark();
		m_pkSkinBuffer->AllowMirrorRelease();
		// With the vertices in the skin buffer the decoded copies are spare memory. Once they are
		// dropped DeformCpu returns false for these meshes, so this model can no longer switch to
		// CPU skinning without being loaded again.
		for (CGrannyMesh& rkMesh : m_vecMeshes)
		{
			rkMesh.m_vecSkinVertices.clear();
			rkMesh.m_vecSkinVertices.shrink_to_fit();
		}
	}
	// A successful load adds one reference and a failed one adds none, so the matching release
	// depends on the returned result.
	AddRef();
	return true;
}

bool CGrannyModel::__LoadSkeleton(const SK4GView& c_rkView, uint32_t dwSkeleton)
{
	std::vector<SK4GBone> vecBones;
	if (!ReadK4GSkeleton(c_rkView, dwSkeleton, &vecBones))
		return false;
	// The model starts out affine and a single bone is enough to clear the flag. Elements 3, 7, 11
	// and 15 are the last column of the row-major matrix, which is 0, 0, 0, 1 for an affine
	// transform.
	m_bAffine = true;
	for (const SK4GBone& c_rkBone : vecBones)
	{
		m_vecParents.push_back(c_rkBone.iParent);
		m_vecRest.push_back(c_rkBone.kLocal);
		m_vecInverseWorld.push_back(MatrixFromFloats(c_rkBone.afInverseWorld));
		m_vecBoneNames.push_back(c_rkBone.strName);
		const float* f = c_rkBone.afInverseWorld;
		if (f[3] != 0.0f || f[7] != 0.0f || f[11] != 0.0f || f[15] != 1.0f)
			m_bAffine = false;
	}
	return true;
}

// A group of rigid meshes drawn as one skinned mesh: the meshes, the bones they hang from
// (up to the bone limit) and their vertices (up to 65535).
struct CGrannyModel::SMergeGroup
{
	std::vector<size_t>      vecMeshes;
	std::vector<std::string> vecBones;
	uint32_t                 dwVertices = 0;
};

// Where the next mesh starts in the rigid and skinned vertex buffers and the index buffer.
struct CGrannyModel::SMeshBases
{
	uint32_t dwRigid = 0;
	uint32_t dwSkin  = 0;
	uint32_t dwIndex = 0;
};

// Files the group under the texture type of its material, with a missing material counting as type
// 0, so the material has to be registered beforehand. Inserting at the front reverses the order:
// groups added as A, B, C are listed C, B, A.
void CGrannyModel::__AddGroupToList(CGrannyMesh& rkMesh, const SGrannyTriangleGroup& c_rkGroup)
{
	CGrannyMaterial* pkMaterial = m_kPalette.GetMaterialPointer(size_t(c_rkGroup.iPaletteIndex));
	const int iType = pkMaterial ? pkMaterial->GetType() : 0;
	auto& rvec = rkMesh.m_avecGroups[iType];
	rvec.insert(rvec.begin(), c_rkGroup);
	if (iType == 1)
		rkMesh.m_bTwoTexture = true;
}

// The rigid meshes of one bone binding each, grouped in order when there are enough of them
// (one with bMergeFromOne, else four); a merged mesh is marked in rvecMerged.
void CGrannyModel::__GroupMergeCandidates(const std::vector<SK4GMeshRecord>& vecRecords, bool bMergeFromOne, std::vector<bool>& rvecMerged,
	std::vector<SMergeGroup>& rvecGroups)
{
	std::vector<size_t> vecCandidates;
	for (size_t i = 0; i < vecRecords.size(); ++i)
	{
		const SK4GMeshRecord& r = vecRecords[i];
		// A candidate hangs from exactly one bone, so its vertices can be weighted fully to it,
		// and has the model's rigid stride, so fixed offsets can read it. Meshes without vertices,
		// indices, materials or groups are left to __AddMesh.
		if (!r.bDeformable && r.vecBindings.size() == 1 && r.dwStride == GetRigidStride() && r.dwVertexCount >= 1 &&
		    r.dwIndexCount >= 1 && !r.vecMaterials.empty() && !r.vecGroups.empty())
			vecCandidates.push_back(i);
	}
	// The threshold counts the candidates of the whole model: three of them stay separate meshes
	// unless bMergeFromOne is set.
	if (vecCandidates.size() >= (bMergeFromOne ? 1u : 4u))
	{
		const uint32_t c_uLimit = GetModelBoneLimit();
		for (size_t i : vecCandidates)
		{
			const SK4GMeshRecord& r = vecRecords[i];
			const std::string& c_strBone = r.vecBindings[0].strBoneName;
			// Just the newest group is tried; earlier ones are not reopened. A bone the group
			// already has costs nothing against the limit, so a full group can still take meshes
			// of its own bones. A group at 60000 vertices offered 6000 more would reach 66000,
			// above 65535, so a new group begins.
			const bool bNewBone = rvecGroups.empty() || std::find(rvecGroups.back().vecBones.begin(), rvecGroups.back().vecBones.end(), c_strBone) == rvecGroups.back().vecBones.end();
			if (rvecGroups.empty() || rvecGroups.back().dwVertices + r.dwVertexCount > MAX_MERGED_VERTICES ||
			    (bNewBone && rvecGroups.back().vecBones.size() >= c_uLimit))
				rvecGroups.emplace_back();
			SMergeGroup& rkGroup = rvecGroups.back();
			rkGroup.vecMeshes.push_back(i);
			rkGroup.dwVertices += r.dwVertexCount;
			if (std::find(rkGroup.vecBones.begin(), rkGroup.vecBones.end(), c_strBone) == rkGroup.vecBones.end())
				rkGroup.vecBones.push_back(c_strBone);
			rvecMerged[i] = true;
		}
		++s_uMergedModels;
		s_uMergedMeshes += uint32_t(vecCandidates.size());
		// The first eight merged models are logged, then every 64th, to keep the log short.
		if (s_uMergedModels <= 8 || s_uMergedModels % 64 == 0)
			TraceDebugError("[BGFX] mesh birlestirme: %s %d rigid mesh -> %d parca (toplam %u model, %u mesh)", m_strName.c_str(),
			                int(vecCandidates.size()), int(rvecGroups.size()), s_uMergedModels, s_uMergedMeshes);
	}
}

// A mesh drawn on its own: skinned vertices decoded, rigid ones read from the source at upload.
void CGrannyModel::__AddMesh(const SK4GView& c_rkView, const SK4GMeshRecord& r, SMeshBases& rkBases)
{
		m_vecMeshes.emplace_back();
	CGrannyMesh& rkMesh = m_vecMeshes.back();
	rkMesh.m_strName       = r.strName;
	rkMesh.m_bSkinned      = r.bDeformable;
	rkMesh.m_bMark         = (r.dwFlags & 1) != 0;
	rkMesh.m_dwVertexCount = r.dwVertexCount;
	rkMesh.m_dwIndexCount  = r.dwIndexCount;
	rkMesh.m_dwStride      = r.dwStride;
	rkMesh.m_c_pbySourceIndices = r.c_pbyIndices;
	if (r.bDeformable)
	{
		rkMesh.m_vecSkinVertices.resize(r.dwVertexCount);
		for (uint32_t v = 0; v < r.dwVertexCount; ++v)
			rkMesh.m_vecSkinVertices[v] = DecodeSkinned(r.c_pbyVertices + size_t(v) * r.dwStride, m_bSecondSet);
		// Skinned and rigid meshes count their vertices separately because they go to different
		// buffers, while both draw their indices from one shared buffer.
		rkMesh.m_dwVertexBase = rkBases.dwSkin;
		rkBases.dwSkin += r.dwVertexCount;
	}
	else
	{
		rkMesh.m_c_pbySourceVertices = r.c_pbyVertices;
		rkMesh.m_dwSourceStride      = r.dwStride;
		rkMesh.m_dwVertexBase        = rkBases.dwRigid;
		rkBases.dwRigid += r.dwVertexCount;
	}
	rkMesh.m_dwIndexBase = rkBases.dwIndex;
	rkBases.dwIndex += r.dwIndexCount;
	// A material that cannot be read gives -1, which is raised to 0 so that the mesh falls back to
	// the first palette entry. The entry is kept even then, because groups address this list by
	// slot.
	for (uint32_t dwMatl : r.vecMaterials)
		rkMesh.m_vecPalette.push_back(std::max(0, m_kPalette.RegisterMaterial(c_rkView, dwMatl)));
	for (const SK4GGroupRecord& g : r.vecGroups)
	{
		SGrannyTriangleGroup kGroup;
		// The start is absolute in the shared index buffer: first triangle 10 in a mesh whose
		// indices begin at 300 gives 10 * 3 + 300 = 330.
		kGroup.dwStartIndex    = g.dwFirstTriangle * 3 + rkMesh.m_dwIndexBase;
		kGroup.dwTriangleCount = g.dwTriangleCount;
		kGroup.iPaletteIndex   = g.dwMaterialSlot < rkMesh.m_vecPalette.size() ? rkMesh.m_vecPalette[g.dwMaterialSlot] : 0;
		__AddGroupToList(rkMesh, kGroup);
	}
	for (const SK4GBindingRecord& b : r.vecBindings)
	{
		CGrannyMesh::SBoneBinding kBinding;
		kBinding.strName = b.strBoneName;
		std::memcpy(kBinding.afMin, b.afMin, 12);
		std::memcpy(kBinding.afMax, b.afMax, 12);
		rkMesh.m_vecBindings.push_back(kBinding);
	}
}

// One skinned mesh of a merge group: each source mesh's bone a binding of its own (boxes
// joined), its vertices weighted fully to it, its triangles gathered by palette index.
void CGrannyModel::__AddMergedMesh(const SK4GView& c_rkView, const std::vector<SK4GMeshRecord>& vecRecords, const SMergeGroup& c_rkGroup,
	SMeshBases& rkBases)
{
	m_vecMeshes.emplace_back();
	CGrannyMesh& rkMesh = m_vecMeshes.back();
	rkMesh.m_strName  = "merged_rigid";
	rkMesh.m_bSkinned = true;
	// The extra 8 bytes are the four weights and four bone numbers that a rigid vertex lacks: 32
	// becomes 40, and 40 becomes 48.
	rkMesh.m_dwStride = GetRigidStride() + 8;
	rkMesh.m_dwVertexBase = rkBases.dwSkin;
	rkMesh.m_dwIndexBase  = rkBases.dwIndex;
	std::map<int, std::vector<uint16_t>> kMapIndices;	// by palette index, ascending
	uint32_t dwBase = 0;
	for (size_t uMesh : c_rkGroup.vecMeshes)
	{
		const SK4GMeshRecord& r = vecRecords[uMesh];
		const SK4GBindingRecord& c_rkBinding = r.vecBindings[0];
		size_t k = 0;
		// Looks for the bone among the bindings so far; k ends as its position, or as the position
		// the new binding is about to take. The vertices below store k as their bone number, so
		// the order of the bindings must not change afterwards.
		for (; k < rkMesh.m_vecBindings.size() && rkMesh.m_vecBindings[k].strName != c_rkBinding.strBoneName; ++k) {}
		if (k == rkMesh.m_vecBindings.size())
		{
			CGrannyMesh::SBoneBinding kBinding;
			kBinding.strName = c_rkBinding.strBoneName;
			std::memcpy(kBinding.afMin, c_rkBinding.afMin, 12);
			std::memcpy(kBinding.afMax, c_rkBinding.afMax, 12);
			rkMesh.m_vecBindings.push_back(kBinding);
		}
		else
			for (int c = 0; c < 3; ++c)
			{
				// Two meshes on one bone share a binding whose box encloses both: minima of -1 and
				// -3 give -3, maxima of 2 and 5 give 5.
				rkMesh.m_vecBindings[k].afMin[c] = std::min(rkMesh.m_vecBindings[k].afMin[c], c_rkBinding.afMin[c]);
				rkMesh.m_vecBindings[k].afMax[c] = std::max(rkMesh.m_vecBindings[k].afMax[c], c_rkBinding.afMax[c]);
			}
		for (uint32_t v = 0; v < r.dwVertexCount; ++v)
		{
			const uint8_t* c_pby = r.c_pbyVertices + size_t(v) * r.dwStride;
			SGrannySkinVertex kVertex{};
			std::memcpy(kVertex.afPosition, c_pby, 12);
			kVertex.abyWeights[0] = 255;
			kVertex.abyBones[0]   = uint8_t(k);
			std::memcpy(kVertex.afNormal, c_pby + 12, 12);
			std::memcpy(kVertex.afUV, c_pby + 24, 8);
			if (m_bSecondSet)
				std::memcpy(kVertex.afUV2, c_pby + 32, 8);
			rkMesh.m_vecSkinVertices.push_back(kVertex);
		}
		std::vector<int> vecPalette;
		for (uint32_t dwMatl : r.vecMaterials)
			vecPalette.push_back(std::max(0, m_kPalette.RegisterMaterial(c_rkView, dwMatl)));
		for (const SK4GGroupRecord& g : r.vecGroups)
		{
			const int iPalette = g.dwMaterialSlot < vecPalette.size() ? vecPalette[g.dwMaterialSlot] : 0;
			std::vector<uint16_t>& rvec = kMapIndices[iPalette];
			// Walks the group's indices one by one: first triangle 2 with a count of 3 covers
			// indices 6 to 14.
			for (uint32_t t = g.dwFirstTriangle * 3; t < (g.dwFirstTriangle + g.dwTriangleCount) * 3; ++t)
			{
				uint16_t w;
				std::memcpy(&w, r.c_pbyIndices + size_t(t) * 2, 2);
				// Moves the index behind the vertices of the meshes merged before: index 5 after
				// 100 earlier vertices becomes 105. The group's vertex cap keeps the sum within 16
				// bits.
				rvec.push_back(uint16_t(w + dwBase));
			}
		}
		// Raised after the mesh's indices are rebased, as they need the count of the vertices
		// before it.
		dwBase += r.dwVertexCount;
	}
	rkMesh.m_dwVertexCount = dwBase;
	// Triangles of one material from all the source meshes end up in a single group, so they need
	// one draw between them.
	for (auto& [iPalette, rvec] : kMapIndices)
	{
		SGrannyTriangleGroup kGroup;
		// Taken before the indices are appended, while the list's size is still the group's
		// starting point.
		kGroup.dwStartIndex    = rkMesh.m_dwIndexBase + uint32_t(rkMesh.m_vecMergedIndices.size());
		kGroup.dwTriangleCount = uint32_t(rvec.size() / 3);
		kGroup.iPaletteIndex   = iPalette;
		rkMesh.m_vecMergedIndices.insert(rkMesh.m_vecMergedIndices.end(), rvec.begin(), rvec.end());
		__AddGroupToList(rkMesh, kGroup);
	}
	rkMesh.m_dwIndexCount = uint32_t(rkMesh.m_vecMergedIndices.size());
	rkBases.dwSkin  += rkMesh.m_dwVertexCount;
	rkBases.dwIndex += rkMesh.m_dwIndexCount;
}

// The meshes with groups of each texture kind, listed per skinned and rigid pass, last first.
void CGrannyModel::__BuildRenderLists()
{
	for (size_t i = 0; i < m_vecMeshes.size(); ++i)
	{
		const CGrannyMesh& c_rkMesh = m_vecMeshes[i];
		m_bHasSkinned = m_bHasSkinned || c_rkMesh.m_bSkinned;
		m_bTwoTexture = m_bTwoTexture || c_rkMesh.m_bTwoTexture;
		for (int iType = 0; iType < 2; ++iType)
			if (!c_rkMesh.m_avecGroups[iType].empty())
			{
				// The first index is 0 for skinned and 1 for rigid, the second the texture type. A
				// mesh with groups of both types is listed twice.
				auto& rvec = m_avecRenderList[c_rkMesh.m_bSkinned ? 0 : 1][iType];
				rvec.insert(rvec.begin(), int(i));
			}
	}
}

bool CGrannyModel::__LoadMeshes(const SK4GView& c_rkView, const SK4GModelRecord& c_rkRecord, bool bMergeFromOne)
{
	// A model with this flag is refused as a whole and logged, and the caller then destroys what
	// was loaded.
	if (c_rkRecord.dwFlags & 1)
	{
		TraceError("CGrannyModel: %s modelinde vertex tipi olmayan mesh var (Granny 2.11 tip cevirisi), model atlandi", m_strName.c_str());
		return false;
	}
	const uint32_t c_dwComponents = c_rkRecord.dwComponents;
	// Settled before the records are read, since reading the meshes and decoding their vertices
	// both depend on whether a second texture set is present.
	m_bSecondSet     = (c_dwComponents & K4G_COMPONENT_TEXTURE2) != 0;
	// Translates component bits into vertex format bits: components 1 + 2 + 4 give 0x002 + 0x010 +
	// 0x100 = 0x112.
	m_dwVertexFormat = ((c_dwComponents & 1) ? FVF_XYZ : 0) | ((c_dwComponents & 2) ? FVF_NORMAL : 0) |
	                   ((c_dwComponents & 4) ? FVF_TEX1 : 0) | ((c_dwComponents & 8) ? FVF_TEX2 : 0);
	// A model without meshes is valid: its skeleton is kept and no buffers are made.
	if (c_rkRecord.vecMeshIndices.empty())
		return true;

	std::vector<SK4GMeshRecord> vecRecords(c_rkRecord.vecMeshIndices.size());
	for (size_t i = 0; i < vecRecords.size(); ++i)
		if (!ReadK4GMesh(c_rkView, c_rkRecord.vecMeshIndices[i], m_bSecondSet, &vecRecords[i]))
			return false;

	std::vector<bool>        vecMerged(vecRecords.size(), false);
	std::vector<SMergeGroup> vecGroups;
	if (IsMeshMergeEnabled())
		__GroupMergeCandidates(vecRecords, bMergeFromOne, vecMerged, vecGroups);
	SMeshBases kBases;
	// Separate meshes are added first and merged ones after them, so with merging on a mesh index
	// need not match the position of its record.
	for (size_t i = 0; i < vecRecords.size(); ++i)
		if (!vecMerged[i])
			__AddMesh(c_rkView, vecRecords[i], kBases);
	for (const SMergeGroup& c_rkGroup : vecGroups)
		__AddMergedMesh(c_rkView, vecRecords, c_rkGroup, kBases);
	m_dwRigidVertices   = kBases.dwRigid;
	m_dwSkinnedVertices = kBases.dwSkin;
	m_dwIndices         = kBases.dwIndex;
	__BuildRenderLists();
	return true;
}

// A count of zero makes no buffer and is no failure. When one buffer fails the other is still
// attempted, but the false result makes the caller destroy the model.
bool CGrannyModel::__FillBuffers()
{
	bool bOk = true;
	if (m_dwRigidVertices > 0)
	{
		m_pkRigidBuffer = std::make_unique<CGraphicVertexBuffer>();
		void* pv = nullptr;
		if (m_pkRigidBuffer->Create(m_dwRigidVertices, m_bSecondSet ? RIGID_FVF_TWO_SETS : RIGID_FVF, USAGE_WRITEONLY, POOL_MANAGED) && m_pkRigidBuffer->Lock(&pv) && pv)
		{
			uint8_t* pby = static_cast<uint8_t*>(pv);
			for (const CGrannyMesh& c_rkMesh : m_vecMeshes)
				if (c_rkMesh.IsRigid())
					c_rkMesh.CopyRigidVertices(pby + size_t(c_rkMesh.m_dwVertexBase) * GetRigidStride(), GetRigidStride());
			m_pkRigidBuffer->Unlock();
		}
		else
			bOk = false;
	}
	if (m_dwIndices > 0)
	{
		m_pkIndexBuffer = std::make_unique<CGraphicIndexBuffer>();
		void* pv = nullptr;
		if (m_pkIndexBuffer->Create(m_dwIndices, D3DFMT_INDEX16) && m_pkIndexBuffer->Lock(&pv) && pv)
		{
			uint16_t* pw = static_cast<uint16_t*>(pv);
			// The index buffer serves skinned and rigid meshes alike, so there is no filter here
			// as there is for the rigid vertices.
			for (const CGrannyMesh& c_rkMesh : m_vecMeshes)
				c_rkMesh.CopyIndices(pw + c_rkMesh.m_dwIndexBase);
			m_pkIndexBuffer->Unlock();
		}
		else
			bOk = false;
	}
	return bOk;
}

void CGrannyModel::__BuildSkinBuffer()
{
	if (m_dwSkinnedVertices == 0)
		return;
	const CGrannyMesh* c_pkLargest = nullptr;
	for (const CGrannyMesh& c_rkMesh : m_vecMeshes)
		if (c_rkMesh.IsSkinned())
		{
			const int n = int(c_rkMesh.GetBoneBindingCount());
			// The first skinned mesh is taken even with no bindings, so c_pkLargest is set
			// whenever a skinned mesh exists.
			if (!c_pkLargest || n > m_iSkinBones)
			{
				m_iSkinBones = n;
				c_pkLargest  = &c_rkMesh;
			}
			// Counts meshes in bands of 16 bones for the log: 16 bones fall in band 0, 17 in band
			// 1 and anything above 64 in band 4.
			const int iBand = n <= 16 ? 0 : n <= 32 ? 1 : n <= 48 ? 2 : n <= 64 ? 3 : 4;
			++s_kSkin.auMeshesByBones[iBand];
		}
	const bool c_bLong = GetSkinStride() == 48;
	m_pkSkinBuffer = std::make_unique<CGraphicVertexBuffer>();
	void* pv = nullptr;
	// A failure drops the buffer and leaves the model loaded. The decoded vertices are still there
	// for DeformCpu, because they are released only when CanGpuSkin holds.
	if (!m_pkSkinBuffer->CreateSkinned(m_dwSkinnedVertices, c_bLong ? 1 : 0) || !m_pkSkinBuffer->Lock(&pv) || !pv)
	{
		TraceError("[BGFX] Granny skin VB olusturulamadi (%s, %d vertex)", m_strName.c_str(), int(m_dwSkinnedVertices));
		m_pkSkinBuffer.reset();
		return;
	}
	uint8_t* pby = static_cast<uint8_t*>(pv);
	for (const CGrannyMesh& c_rkMesh : m_vecMeshes)
		if (c_rkMesh.IsSkinned())
			c_rkMesh.CopySkinVertices(pby + size_t(c_rkMesh.m_dwVertexBase) * GetSkinStride(), c_bLong);
	m_pkSkinBuffer->Unlock();

	++s_kSkin.uModels;
	// Rounded up to whole kilobytes: 1000 vertices of 40 bytes are 40000 bytes and count as 40.
	s_kSkin.uKiloBytes += (m_dwSkinnedVertices * GetSkinStride() + 1023) / 1024;
	const uint32_t* b = s_kSkin.auMeshesByBones;
	const char* c_szMesh = c_pkLargest ? c_pkLargest->GetName().c_str() : "";
	// Over the limit the buffer stays, but CanGpuSkin turns it down. The message stops after 16
	// lines for the whole process.
	if (uint32_t(m_iSkinBones) > GetModelBoneLimit())
	{
		if (s_uBoneLimitLines < 16)
		{
			++s_uBoneLimitLines;
			TraceError("[BGFX] Granny skin: %d kemik > %d (model %s, mesh %s) -> CPU deform kalacak", m_iSkinBones, int(GetModelBoneLimit()), m_strName.c_str(), c_szMesh);
		}
	}
	else if (m_iSkinBones > s_kSkin.iLargestBones)
	{
		s_kSkin.iLargestBones = m_iSkinBones;
		TraceDebugError("[BGFX] Granny skin: yeni en buyuk kemik sayisi %d (model %s, mesh %s) | %u model, ~%u KB skin VB, mesh dagilimi <=16:%u <=32:%u <=48:%u <=64:%u >64:%u",
		                m_iSkinBones, m_strName.c_str(), c_szMesh, s_kSkin.uModels, s_kSkin.uKiloBytes, b[0], b[1], b[2], b[3], b[4]);
	}
	else if (s_kSkin.uModels % 256 == 0)
		TraceDebugError("[BGFX] Granny skin: %u model, ~%u KB skin VB, en buyuk %d kemik, mesh dagilimi <=16:%u <=32:%u <=48:%u <=64:%u >64:%u",
		                s_kSkin.uModels, s_kSkin.uKiloBytes, s_kSkin.iLargestBones, b[0], b[1], b[2], b[3], b[4]);
}

void CGrannyModel::__BuildNameMap() const
{
	if (m_bNameMapBuilt)
		return;
	// emplace keeps the first entry for a repeated name, so the map gives the same bone as the
	// in-order search of GetBoneIndexByName.
	for (size_t i = 0; i < m_vecBoneNames.size(); ++i)
		m_kMapBoneIndex.emplace(m_vecBoneNames[i], int(i));
	m_bNameMapBuilt = true;
}

// On a null or unknown name *piOut is left as it was, so the caller has to go by the result.
bool CGrannyModel::GetBoneIndexByName(const char* c_szName, int* piOut) const
{
	if (!c_szName)
		return false;
	// Exact match over the names in order: readable from any thread without the map.
	for (size_t i = 0; i < m_vecBoneNames.size(); ++i)
		if (m_vecBoneNames[i] == c_szName)
		{
			*piOut = int(i);
			return true;
		}
	return false;
}

// Gives, for each mesh of this model, the bone indices its bindings have in another model's
// skeleton, in binding order, which is the order the vertices' bone numbers refer to. The table is
// built once per skeleton model and shared with later callers; a null skeleton gives null.
std::shared_ptr<const TBoneBindingTable> CGrannyModel::GetBoneBindingTable(const CGrannyModel* c_pkSkeletonModel)
{
	if (!c_pkSkeletonModel)
		return nullptr;
	for (const auto& [dwId, pkTable] : m_vecBindingCache)
		if (dwId == c_pkSkeletonModel->GetModelId())
			return pkTable;
	c_pkSkeletonModel->__BuildNameMap();
	auto pkTable = std::make_shared<TBoneBindingTable>(m_vecMeshes.size());
	for (size_t i = 0; i < m_vecMeshes.size(); ++i)
		for (const CGrannyMesh::SBoneBinding& c_rkBinding : m_vecMeshes[i].m_vecBindings)
		{
			// A binding the skeleton has no bone for is tied to bone 0. Leaving it out would shift
			// the entries after it and attach their vertices to the wrong bones.
			auto it = c_pkSkeletonModel->m_kMapBoneIndex.find(c_rkBinding.strName);
			(*pkTable)[i].push_back(it == c_pkSkeletonModel->m_kMapBoneIndex.end() ? 0 : it->second);
		}
	m_vecBindingCache.emplace_back(c_pkSkeletonModel->GetModelId(), pkTable);
	return pkTable;
}

namespace
{
	// Copies a buffer's whole contents out of its CPU mirror and lets the device buffer go. A
	// buffer whose mirror the bridge released (one never rewritten) has no copy to take: its
	// device buffer, which outlives a reset of the layer, stays as it is.
	template <class TBuffer>
	std::vector<uint8_t> KeepBytes(TBuffer& rkBuffer, size_t uBytes)
	{
		std::vector<uint8_t> vec;
		if (rkBuffer.GetDeviceBuffer() && !GetDeviceBufferMirror(rkBuffer.GetDeviceBuffer()))
			return vec;
		void* pv = nullptr;
		// If the size is zero or the lock fails the result stays empty, which CreateDeviceObjects
		// takes as contents that cannot be restored.
		if (uBytes > 0 && rkBuffer.GetDeviceBuffer() && rkBuffer.Lock(&pv) && pv)
		{
			vec.assign(static_cast<const uint8_t*>(pv), static_cast<const uint8_t*>(pv) + uBytes);
			rkBuffer.Unlock();
		}
		rkBuffer.DestroyDeviceBuffer();
		return vec;
	}

	// Writes the kept bytes into a buffer that was just created at the same size. If it cannot be
	// locked its device object is dropped again, so the getters report it as missing instead of
	// offering unfilled data. The kept bytes are freed either way, so there is one attempt per
	// release.
	template <class TBuffer>
	bool RefillBytes(TBuffer& rkBuffer, std::vector<uint8_t>& rvecBytes)
	{
		void* pv = nullptr;
		const bool c_bOk = rkBuffer.Lock(&pv) && pv;
		if (c_bOk)
		{
			std::memcpy(pv, rvecBytes.data(), rvecBytes.size());
			rkBuffer.Unlock();
		}
		else
			rkBuffer.DestroyDeviceBuffer();
		rvecBytes.clear();
		rvecBytes.shrink_to_fit();
		return c_bOk;
	}
}

// A buffer released with its bytes is made again from its stored size and refilled; one whose
// bytes could not be kept stays without a device object, so its draws are skipped.
bool CGrannyModel::CreateDeviceObjects()
{
	if (!m_bLoaded)
		return true;
	// Each buffer is tried even if an earlier one failed, as &= does not cut the evaluation short.
	// Within one buffer && does: nothing is created without kept bytes, and nothing is refilled
	// unless creation worked.
	bool bOk = true;
	if (m_pkRigidBuffer && !m_pkRigidBuffer->HasDeviceBuffer())
		bOk &= !m_vecKeptRigid.empty() &&
		       m_pkRigidBuffer->Create(m_dwRigidVertices, m_bSecondSet ? RIGID_FVF_TWO_SETS : RIGID_FVF, USAGE_WRITEONLY, POOL_MANAGED) &&
		       RefillBytes(*m_pkRigidBuffer, m_vecKeptRigid);
	if (m_pkIndexBuffer && !m_pkIndexBuffer->GetDeviceBuffer())
		bOk &= !m_vecKeptIndices.empty() && m_pkIndexBuffer->Create(m_dwIndices, D3DFMT_INDEX16) && RefillBytes(*m_pkIndexBuffer, m_vecKeptIndices);
	if (m_pkSkinBuffer && !m_pkSkinBuffer->HasDeviceBuffer())
	{
		bOk &= !m_vecKeptSkin.empty() && m_pkSkinBuffer->CreateSkinned(m_dwSkinnedVertices, GetSkinStride() == 48 ? 1 : 0) &&
		       RefillBytes(*m_pkSkinBuffer, m_vecKeptSkin);
		// A recreated buffer needs the mark and the permission given to the first one at load. A
		// buffer that kept its device object does not get here.
		if (CanGpuSkin() && IsModelGpuSkinning())
		{
			m_pkSkinBuffer->SetSkinSourceMark();
			m_pkSkinBuffer->AllowMirrorRelease();
		}
	}
	return bOk;
}

// The byte counts come from the totals stored at load, the same ones CreateDeviceObjects uses to
// size the new buffers; 1000 indices make 2000 bytes. A buffer already without a device object is
// passed over, so a second call does not overwrite kept bytes with nothing.
void CGrannyModel::DestroyDeviceObjects()
{
	if (!m_bLoaded)
		return;
	if (m_pkRigidBuffer && m_pkRigidBuffer->HasDeviceBuffer())
		m_vecKeptRigid = KeepBytes(*m_pkRigidBuffer, size_t(m_dwRigidVertices) * GetRigidStride());
	if (m_pkIndexBuffer && m_pkIndexBuffer->GetDeviceBuffer())
		m_vecKeptIndices = KeepBytes(*m_pkIndexBuffer, size_t(m_dwIndices) * 2);
	if (m_pkSkinBuffer && m_pkSkinBuffer->HasDeviceBuffer())
		m_vecKeptSkin = KeepBytes(*m_pkSkinBuffer, size_t(m_dwSkinnedVertices) * GetSkinStride());
}
