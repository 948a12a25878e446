/*
 * Turns the bytes of an "mde" file into frames ready to draw and keeps them, with their texture
 * references, in pooled records. A load runs in two stages: the parser checks counts, sizes and
 * indices and notes where each frame's arrays lie, then the decoder builds index blocks, vertices
 * and links between identical frames from those notes. The decoder does no range checks of its
 * own, so nothing may reach it unchecked. A refusal at any point of the parsing empties the
 * resource again. Meshes enter a shared live list when constructed and leave it when destroyed,
 * which lets the final pool clean-up empty them before the records go.
 */
#include "effect/EffectMesh.h"

#include "base/ByteReader.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/LoadStatistics.h"
#include "base/LogText.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "base/PathStrings.h"
#include "effect/EffectThreadPool.h"
#include "graphics/GraphicImage.h"

#include <chrono>
#include <cstring>
#include <set>
#include <unordered_map>

// Five floats without padding. Identical frames are found by hashing and comparing vertices as raw
// bytes, so padding would make equal vertices look different.
static_assert(sizeof(CEffectMesh::SEffectVertex) == 20, "effect vertices are 20 bytes");

namespace
{
	const char   c_szTagEffectData[] = "EffectData";
	const char   c_szTagMDEData002[] = "MDEData002";
	// Ten letters and the terminating zero: the tag is compared with its terminator, so a longer
	// word that merely starts the same is not accepted.
	const size_t c_uTagSize          = 11;
	const size_t c_uNameBytes        = 32 + 128;
	// Flag byte, visibility and the three counts of an "MDEData002" frame, 17 bytes.
	const size_t c_uFrameHeader002   = 1 + 4 + 4 + 4 + 4;

	// uIndex counts 4-byte words, not bytes. The copy is needed because the arrays may start at
	// any address: a 17-byte frame header, for one, shifts what follows off a 4-byte boundary.
	uint32_t ReadU32At(const uint8_t* c_pby, size_t uIndex)
	{
		uint32_t v;
		std::memcpy(&v, c_pby + uIndex * 4, 4);
		return ByteOrder::FromLittle(v);
	}
	// Every mesh alive: the record pool's clean-up empties them first, so a mesh the resource
	// manager clears later holds no deleted record.
	std::set<CEffectMesh*>& LiveMeshes()
	{
		static std::set<CEffectMesh*> s_kMeshes;
		return s_kMeshes;
	}

	float ReadFloatAt(const uint8_t* c_pby, size_t uIndex)
	{
		return std::bit_cast<float>(ReadU32At(c_pby, uIndex));
	}

	// The bytes of a frame's four arrays; every count is at least 0 here, the sum fits in 64 bits.
	uint64_t FrameBodySize(int32_t P, int32_t C, int32_t T)
	{
		// C counts twice because positions and texture coordinates have separate index lists. With
		// P = 4, C = 6 and T = 4 this is 48 + 24 + 32 + 24 = 128 bytes. Each count is widened
		// before its multiplication, so no product wraps in 32 bits.
		return 12ull * uint64_t(P) + 4ull * uint64_t(C) + 8ull * uint64_t(T) + 4ull * uint64_t(C);
	}
}

// One frame to decode: its record and the places of its arrays in the file's bytes.
struct CEffectMesh::SDecodeJob
{
	// Points into the mesh's EffectFrameDataVector, which must not be resized while jobs exist.
	SEffectFrameData* pkFrame     = nullptr;
	uint32_t          dwMesh      = 0;
	bool              bFirst      = false;	// frame 0 of its mesh
	// The four array pointers look into the caller's file bytes and own nothing, so decoding has
	// to finish before the load returns.
	const uint8_t*    c_pbyPositions = nullptr;
	const uint8_t*    c_pbyPositionIndices = nullptr;
	const uint8_t*    c_pbyTexCoords = nullptr;
	const uint8_t*    c_pbyTexCoordIndices = nullptr;
	// Index into the decoder's group list, set by its grouping pass.
	size_t            uGroup      = 0;
};

namespace
{
	// The (position, texture coordinate) pairs of one index block, in vertex-number order.
	struct SDecodeGroup
	{
		// The job whose corner lists stand for the whole group; the others were compared equal to
		// it, one after the other.
		size_t                uFirstJob = 0;
		std::vector<uint64_t> vecPairs;	// position index in the high half
		std::shared_ptr<CEffectMesh::SEffectFrameIndex> pkIndex;
	};
}

// The smaller of the listed indices and the frame's corner count, so a draw never reads past the
// index block. A frame without a block, or with no corners, gives 0.
uint32_t CEffectMesh::SEffectFrameData::GetDrawIndexCount() const
{
	if (!pkIndex)
		return 0;
	const size_t c_uListed = !pkIndex->m_vecIndices32.empty() ? pkIndex->m_vecIndices32.size() : pkIndex->m_vecIndices16.size();
	const size_t c_uCorners = iIndexCount > 0 ? size_t(iIndexCount) : 0;
	return uint32_t(std::min(c_uListed, c_uCorners));
}

CEffectMesh::SEffectMeshData::SEffectMeshData()
{
	std::memset(szObjectName, 0, sizeof(szObjectName));
	std::memset(szDiffuseMapFileName, 0, sizeof(szDiffuseMapFileName));
}

CDynamicPool<CEffectMesh::SEffectMeshData>& CEffectMesh::SEffectMeshData::GetPool()
{
	static CDynamicPool<SEffectMeshData> s_kPool;
	return s_kPool;
}

CEffectMesh::SEffectMeshData* CEffectMesh::SEffectMeshData::New()
{
	return GetPool().Alloc();
}

void CEffectMesh::SEffectMeshData::Delete(SEffectMeshData* pkData)
{
	if (!pkData)
		return;
	// Cleared before it goes back, so the image references and the frame memory are given up here
	// and not held by a record waiting in the pool.
	pkData->Clear();
	GetPool().Free(pkData);
}

void CEffectMesh::SEffectMeshData::DestroyPool()
{
	GetPool().Destroy();
}

void CEffectMesh::SEffectMeshData::Clear()
{
	EffectFrameDataVector.clear();
	// clear() alone keeps the capacity; this asks for the memory back as well.
	EffectFrameDataVector.shrink_to_fit();
	for (CGraphicImage* pkImage : pImageVector)
		if (pkImage)
			pkImage->Release();
	pImageVector.clear();
	std::memset(szObjectName, 0, sizeof(szObjectName));
	std::memset(szDiffuseMapFileName, 0, sizeof(szDiffuseMapFileName));
}

void CEffectMesh::SEffectMeshData::LoadTextures()
{
	// Drops the references of an earlier call first, so loading twice does not leave images held.
	for (CGraphicImage* pkImage : pImageVector)
		if (pkImage)
			pkImage->Release();
	pImageVector.clear();
	if (!CResourceManager::IsInstance())
		return;

	// The length is bounded by the field, so a name filling all 128 bytes without a terminator is
	// not read past its end.
	const std::string c_strName(szDiffuseMapFileName, strnlen(szDiffuseMapFileName, sizeof(szDiffuseMapFileName)));
	std::vector<std::string> vecNames;
	std::string strExtension;
	GetFileExtension(c_strName.c_str(), c_strName.size(), strExtension);
	StringToLower(strExtension);
	if (strExtension == "ifl")
	{
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		// A list that cannot be read leaves the mesh without texture frames; the function reports
		// nothing to its caller, and the mesh load goes on.
		if (!CUldaPackManager::IsInstance() || !CUldaPackManager::Instance().Get(kFile, c_strName.c_str(), &c_pvData))
			return;
		CMemoryTextFileLoader kLines;
		kLines.Bind(uint32_t(kFile.Size()), c_pvData);
		std::string strDirectory;
		GetPathDirectory(c_strName.c_str(), strDirectory);
		for (uint32_t i = 0; i < kLines.GetLineCount(); ++i)
		{
			const std::string& c_rstrLine = kLines.GetLineString(i);
			// Empty lines take no frame number: the lines "a", "" and "b" give frames 0 and 1.
			// Names are put behind the list's own directory.
			if (!c_rstrLine.empty())
				vecNames.push_back(strDirectory + c_rstrLine);
		}
	}
	else
		vecNames.push_back(c_strName);

	// Every name keeps its place in the list: a texture animation's frame n is the list's entry n,
	// so a name that gives no image leaves an empty frame rather than moving the later ones.
	for (const std::string& c_rstrName : vecNames)
	{
		CGraphicImage* pkImage = CGraphicImage::Find(c_rstrName.c_str());
		if (pkImage)
			pkImage->AddRef();
		else
			TraceError("CEffectMesh::LoadTextures - %s is not an image; texture frame %u stays empty", QuoteOutsideText(c_rstrName).c_str(),
			           unsigned(pImageVector.size()));
		pImageVector.push_back(pkImage);
	}
}

CEffectMesh::CEffectMesh(const char* c_szFileName)
	: CResource(c_szFileName)
{
	LiveMeshes().insert(this);
}

CEffectMesh::~CEffectMesh()
{
	// Called here because the base destructor can no longer reach this class's override, and the
	// records must return to their pool.
	OnClear();
	LiveMeshes().erase(this);
}

uint32_t CEffectMesh::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CEffectMesh");
	return s_dwType;
}

bool CEffectMesh::OnIsType(uint32_t dwType) const
{
	return dwType == Type() || CResource::OnIsType(dwType);
}

bool CEffectMesh::RegisterResourceFactory()
{
	if (!CResourceManager::IsInstance())
		return false;
	CResourceManager::Instance().RegisterResourceFactory(
		"mde", [](const char* c_szFileName) -> CResource* { return new CEffectMesh(c_szFileName); });
	return true;
}

const CEffectMesh::SEffectMeshData* CEffectMesh::GetMeshDataPointer(uint32_t dwMeshIndex) const
{
	return dwMeshIndex < m_pEffectMeshDataVector.size() ? m_pEffectMeshDataVector[dwMeshIndex] : nullptr;
}

const std::vector<CGraphicImage*>* CEffectMesh::GetTextureVectorPointer(uint32_t dwMeshIndex) const
{
	// The pointer is to the record's own list and holds until the mesh is cleared or loaded again.
	const SEffectMeshData* c_pkData = GetMeshDataPointer(dwMeshIndex);
	return c_pkData ? &c_pkData->pImageVector : nullptr;
}

bool CEffectMesh::OnLoad(uint32_t dwSize, const void* c_pvData)
{
	// Once per mesh file (the resource is shared): the effects using it draw their other parts.
	if (!c_pvData || dwSize == 0)
	{
		TraceError("CEffectMesh: %s is missing or empty; the effects that use it are drawn without it", GetFileName());
		return false;
	}
	return LoadMDE(dwSize, c_pvData);
}

void CEffectMesh::OnClear()
{
	for (SEffectMeshData* pkData : m_pEffectMeshDataVector)
		SEffectMeshData::Delete(pkData);
	m_pEffectMeshDataVector.clear();
	m_iMeshCount  = 0;
	m_iFrameCount = 0;
	m_isData      = false;
	m_bParallelDecode = false;
}

// Reports, empties the resource and returns false, so that callers can return its result directly.
// Records and frames are gone afterwards: a caller must leave at once and not touch pkData or
// rkFrame again.
bool CEffectMesh::__Refuse(const char* c_szReason)
{
	TraceError("CEffectMesh::LoadMDE(%s): %s", GetFileName(), c_szReason);
	OnClear();
	return false;
}

bool CEffectMesh::LoadMDE(uint32_t dwSize, const void* c_pvData)
{
	// A repeated load starts from empty, so records of the former file are returned and not added
	// to.
	OnClear();
	CByteReader kReader(c_pvData, dwSize);
	char szTag[c_uTagSize];
	if (!kReader.Read(szTag, c_uTagSize))
		return __Refuse("shorter than its tag");
	bool bPerFrameCounts;
	if (std::memcmp(szTag, c_szTagEffectData, c_uTagSize) == 0)
		bPerFrameCounts = false;
	else if (std::memcmp(szTag, c_szTagMDEData002, c_uTagSize) == 0)
		bPerFrameCounts = true;
	else
		return __Refuse("not an effect mesh (tag \"EffectData\" or \"MDEData002\" missing)");
	// The failing step has already reported and cleared, so only the result is passed on.
	if (!__LoadData(kReader.Current(), kReader.Left(), bPerFrameCounts))
		return false;
	// Set last: until the frames are decoded the resource counts as empty. A file with zero meshes
	// still counts as loaded.
	m_isData = true;
	return true;
}

bool CEffectMesh::__LoadData(const uint8_t* c_pbyData, size_t uSize, bool bPerFrameCounts)
{
	const bool c_bStats = IsPackLoadLogEnabled();
	const auto c_kStart = std::chrono::steady_clock::now();

	CByteReader kReader(c_pbyData, uSize);
	int32_t iMeshCount = 0, iFrameCount = 0;
	if (!kReader.ReadI32(&iMeshCount) || !kReader.ReadI32(&iFrameCount))
		return __Refuse("ends in its header");
	if (iMeshCount < 0 || iMeshCount > MAX_MESH_COUNT)
		return __Refuse("mesh count out of 0..32767");
	if (iFrameCount < 0)
		return __Refuse("negative frame count");
	// Every mesh needs at least its names (and, per mesh, its counts or per frame a header):
	// the counts are weighed against the bytes left before anything is sized by them.
	const uint64_t c_qwMinFrame = bPerFrameCounts ? c_uFrameHeader002 : 4;
	// The least a mesh can occupy, with all arrays empty. For 10 frames that is 160 + 12 + 40 =
	// 212 bytes in "EffectData" and 160 + 170 = 330 in "MDEData002", so two such meshes need 424
	// or 660 bytes. With at most 32767 meshes the product below stays far inside 64 bits.
	const uint64_t c_qwMinMesh  = c_uNameBytes + (bPerFrameCounts ? 0 : 12) + c_qwMinFrame * uint64_t(iFrameCount);
	if (uint64_t(iMeshCount) * c_qwMinMesh > kReader.Left())
		return __Refuse("counts larger than the file");

	m_iMeshCount  = iMeshCount;
	m_iFrameCount = iFrameCount;
	m_pEffectMeshDataVector.reserve(size_t(iMeshCount));

	std::vector<SDecodeJob> vecJobs;
	uint64_t                qwCorners = 0;
	for (int32_t m = 0; m < iMeshCount; ++m)
	{
		SEffectMeshData* pkData = SEffectMeshData::New();
		m_pEffectMeshDataVector.push_back(pkData);	// freed with the rest on a refusal
		// The results of these reads are not looked at here; both layouts ask Failed() further
		// down, before any frame is sized.
		kReader.Read(pkData->szObjectName, sizeof(pkData->szObjectName));
		kReader.Read(pkData->szDiffuseMapFileName, sizeof(pkData->szDiffuseMapFileName));
		// The names are kept within their fields, terminated.
		pkData->szObjectName[sizeof(pkData->szObjectName) - 1] = 0;
		pkData->szDiffuseMapFileName[sizeof(pkData->szDiffuseMapFileName) - 1] = 0;

		// Declared outside the frame loop on purpose: in "EffectData" the mesh's counts serve all
		// its frames, while in "MDEData002" every frame header overwrites them.
		int32_t P = 0, C = 0, T = 0;
		if (!bPerFrameCounts)
		{
			kReader.ReadI32(&P);
			kReader.ReadI32(&C);
			kReader.ReadI32(&T);
			if (kReader.Failed())
				return __Refuse("ends in a mesh header");
			if (P < 0 || C < 0 || T < 0)
				return __Refuse("negative count in a mesh header");
			const uint64_t c_qwFrame = 4 + FrameBodySize(P, C, T);
			// Divides instead of multiplying, since frame count times frame size could exceed 64
			// bits. The divisor is at least 4, the visibility float. With 132 bytes a frame and
			// 1000 bytes left, at most 7 frames pass.
			if (iFrameCount > 0 && uint64_t(iFrameCount) > kReader.Left() / c_qwFrame)
				return __Refuse("frames larger than the file");
		}
		else if (kReader.Failed() || uint64_t(iFrameCount) * c_uFrameHeader002 > kReader.Left())
			return __Refuse("frames larger than the file");

		// Sized once for all frames: the jobs and later pkIdentical keep pointers to these
		// elements, which a growing vector would move.
		pkData->EffectFrameDataVector.resize(size_t(iFrameCount));
		for (int32_t f = 0; f < iFrameCount; ++f)
		{
			SEffectFrameData& rkFrame = pkData->EffectFrameDataVector[size_t(f)];
			if (bPerFrameCounts)
			{
				kReader.ReadU8(&rkFrame.byChangedFrame);
				kReader.ReadFloat(&rkFrame.fVisibility);
				kReader.ReadI32(&P);
				kReader.ReadI32(&C);
				kReader.ReadI32(&T);
				if (kReader.Failed())
					return __Refuse("ends in a frame header");
				if (P < 0 || C < 0 || T < 0)
					return __Refuse("negative count in a frame header");
			}
			else if (!kReader.ReadFloat(&rkFrame.fVisibility))
				return __Refuse("ends in a frame");
			// For "MDEData002" this is the first check of the array sizes, as the earlier one
			// covered only the headers.
			if (FrameBodySize(P, C, T) > kReader.Left())
				return __Refuse("frame larger than the file");

			rkFrame.iPositionCount      = P;
			rkFrame.iIndexCount         = C;
			rkFrame.iTextureVertexCount = T;
			SDecodeJob kJob;
			kJob.pkFrame = &rkFrame;
			kJob.dwMesh  = uint32_t(m);
			kJob.bFirst  = f == 0;
			// The views must be taken in file order: positions, position indices, texture
			// coordinates, texture coordinate indices.
			kReader.ReadView(12ull * size_t(P), &kJob.c_pbyPositions);
			kReader.ReadView(4ull * size_t(C), &kJob.c_pbyPositionIndices);
			kReader.ReadView(8ull * size_t(T), &kJob.c_pbyTexCoords);
			kReader.ReadView(4ull * size_t(C), &kJob.c_pbyTexCoordIndices);
			if (kReader.Failed())
				return __Refuse("frame larger than the file");
			// The only range check on the indices; the decoder relies on it. Reading them unsigned
			// also catches negative ones, since -1 becomes 4294967295. Corners over an empty
			// position or coordinate array are refused too.
			for (int32_t c = 0; c < C; ++c)
			{
				if (ReadU32At(kJob.c_pbyPositionIndices, size_t(c)) >= uint32_t(P))
					return __Refuse("position index out of range");
				if (ReadU32At(kJob.c_pbyTexCoordIndices, size_t(c)) >= uint32_t(T))
					return __Refuse("texture coordinate index out of range");
			}
			qwCorners += uint64_t(C);
			vecJobs.push_back(kJob);
		}
		pkData->LoadTextures();
	}

	__DecodeFrames(vecJobs, qwCorners);

	if (c_bStats)
	{
		// Measured from the start of this function, so parsing and texture loading are included.
		// The tag was consumed by LoadMDE and is added back to the byte count.
		const double c_dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c_kStart).count();
		AddLoadDetail("mde dosya (giris bayt)", 0.0, uint64_t(uSize) + c_uTagSize);
		AddLoadDetail("mde kare acma (kose)", c_dMs, qwCorners);
		AddLoadDetail("mde kare acma (kare)", 0.0, vecJobs.size());
		AddLoadDetail("mde paralel dosya", 0.0, m_bParallelDecode ? 1 : 0);
	}
	return true;
}

// Runs in a fixed order: group the frames, build each group's index block, fill the vertices, then
// link identical frames. Each step reads what the one before it wrote.
void CEffectMesh::__DecodeFrames(std::vector<SDecodeJob>& rkJobs, uint64_t qwCornerCount)
{
	// Grouping: a run of frames of one mesh with the same corner lists shares one index block.
	std::vector<SDecodeGroup> vecGroups;
	// Only neighbours are compared, so corner lists in the order A, A, B, A form three groups, and
	// the last frame does not share the first one's block.
	for (size_t j = 0; j < rkJobs.size(); ++j)
	{
		SDecodeJob& rkJob = rkJobs[j];
		bool bNew = j == 0 || rkJob.bFirst;
		if (!bNew)
		{
			const SDecodeJob& c_rkPrev = rkJobs[j - 1];
			const size_t c_uBytes = 4ull * size_t(rkJob.pkFrame->iIndexCount);
			bNew = rkJob.pkFrame->iIndexCount != c_rkPrev.pkFrame->iIndexCount ||
			       (c_uBytes && std::memcmp(rkJob.c_pbyPositionIndices, c_rkPrev.c_pbyPositionIndices, c_uBytes) != 0) ||
			       (c_uBytes && std::memcmp(rkJob.c_pbyTexCoordIndices, c_rkPrev.c_pbyTexCoordIndices, c_uBytes) != 0);
		}
		if (bNew)
		{
			SDecodeGroup kGroup;
			kGroup.uFirstJob = j;
			kGroup.pkIndex   = std::make_shared<SEffectFrameIndex>();
			vecGroups.push_back(std::move(kGroup));
		}
		rkJob.uGroup = vecGroups.size() - 1;
	}

	// Numbers each distinct pair by first appearance. Corners (0,0) (1,1) (2,2) (0,0) (2,2) (3,3)
	// become four pairs and the indices 0 1 2 0 2 3. It writes only to its own group, which is why
	// groups can be built at the same time.
	auto BuildIndex = [&](size_t g) {
		SDecodeGroup&     rkGroup = vecGroups[g];
		const SDecodeJob& c_rkJob = rkJobs[rkGroup.uFirstJob];
		const size_t      c_uCorners = size_t(c_rkJob.pkFrame->iIndexCount);
		std::unordered_map<uint64_t, uint32_t> kNumbers;
		std::vector<uint32_t> vecIndices(c_uCorners);
		for (size_t c = 0; c < c_uCorners; ++c)
		{
			const uint64_t c_qwPair = uint64_t(ReadU32At(c_rkJob.c_pbyPositionIndices, c)) << 32 | ReadU32At(c_rkJob.c_pbyTexCoordIndices, c);
			auto kFound = kNumbers.try_emplace(c_qwPair, uint32_t(rkGroup.vecPairs.size()));
			if (kFound.second)
				rkGroup.vecPairs.push_back(c_qwPair);
			vecIndices[c] = kFound.first->second;
		}
		// 65536 pairs still fit 16 bits, because the highest number is then 65535; one more pair
		// needs the 32-bit list.
		if (rkGroup.vecPairs.size() <= MAX_INDEX16_PAIRS)
			rkGroup.pkIndex->m_vecIndices16.assign(vecIndices.begin(), vecIndices.end());
		else
			rkGroup.pkIndex->m_vecIndices32 = std::move(vecIndices);
	};
	// Writes one vertex per pair of the group, in pair order, so the shared indices fit every
	// frame in it. Needs the group's finished vecPairs, hence the separate pass after BuildIndex.
	auto DecodeVertices = [&](size_t j) {
		SDecodeJob&         rkJob   = rkJobs[j];
		const SDecodeGroup& c_rkGroup = vecGroups[rkJob.uGroup];
		std::vector<SEffectVertex>& rkVertices = rkJob.pkFrame->vecVertices;
		rkVertices.resize(c_rkGroup.vecPairs.size());
		for (size_t v = 0; v < c_rkGroup.vecPairs.size(); ++v)
		{
			const size_t c_uPosition = size_t(c_rkGroup.vecPairs[v] >> 32);
			const size_t c_uTexCoord = size_t(c_rkGroup.vecPairs[v] & 0xFFFFFFFFu);
			SEffectVertex& rkVertex = rkVertices[v];
			rkVertex.x = ReadFloatAt(rkJob.c_pbyPositions, c_uPosition * 3 + 0);
			rkVertex.y = ReadFloatAt(rkJob.c_pbyPositions, c_uPosition * 3 + 1);
			rkVertex.z = ReadFloatAt(rkJob.c_pbyPositions, c_uPosition * 3 + 2);
			rkVertex.u = ReadFloatAt(rkJob.c_pbyTexCoords, c_uTexCoord * 2 + 0);
			// The second texture coordinate changes sign: 0.25 in the file is stored as -0.25.
			rkVertex.v = -ReadFloatAt(rkJob.c_pbyTexCoords, c_uTexCoord * 2 + 1);
		}
		rkJob.pkFrame->pkIndex = c_rkGroup.pkIndex;
	};

	// The pool is started only for files with enough corners; if Start() gives no positive count,
	// the plain loops below do the same work.
	m_bParallelDecode = qwCornerCount >= PARALLEL_CORNER_COUNT && CEffectThreadPool::Instance().Start() > 0;
	if (m_bParallelDecode)
	{
		EffectParallelFor(vecGroups.size(), BuildIndex);
		EffectParallelFor(rkJobs.size(), DecodeVertices);
	}
	else
	{
		for (size_t g = 0; g < vecGroups.size(); ++g)
			BuildIndex(g);
		for (size_t j = 0; j < rkJobs.size(); ++j)
			DecodeVertices(j);
	}

	// Identical frames: the first earlier frame of the same mesh that is its own key, shares the
	// index block and holds the same vertices byte for byte. Keys are found through a hash of their
	// vertices, so a long animation is not compared frame against frame.
	std::unordered_map<uint64_t, std::vector<const SEffectFrameData*>> kKeys;
	for (size_t j = 0; j < rkJobs.size(); ++j)
	{
		SEffectFrameData* pkFrame = rkJobs[j].pkFrame;
		if (rkJobs[j].bFirst)
			kKeys.clear();
		// A frame starts as its own key. Only such frames become candidates, so a link leads
		// straight to a key and never through another link: contents A, B, A, A in one index group
		// link to frames 0, 1, 0, 0.
		pkFrame->pkIdentical = pkFrame;
		const size_t c_uBytes = pkFrame->vecVertices.size() * sizeof(SEffectVertex);
		uint64_t     qwHash   = 1469598103934665603ull ^ uint64_t(pkFrame->iIndexCount);
		const uint8_t* c_pbyVertices = reinterpret_cast<const uint8_t*>(pkFrame->vecVertices.data());
		for (size_t b = 0; b < c_uBytes; ++b)
			qwHash = (qwHash ^ c_pbyVertices[b]) * 1099511628211ull;
		// The hash only narrows the search; frames with equal hashes are still compared in full.
		std::vector<const SEffectFrameData*>& rkCandidates = kKeys[qwHash];
		for (const SEffectFrameData* c_pkEarlier : rkCandidates)
		{
			// The block is compared by pointer, so frames of different groups are not linked even
			// if their vertices agree.
			if (c_pkEarlier->pkIndex != pkFrame->pkIndex || c_pkEarlier->iIndexCount != pkFrame->iIndexCount ||
			    c_pkEarlier->vecVertices.size() != pkFrame->vecVertices.size())
				continue;
			// Compares bits, not values: 0.0 and -0.0 count as different.
			if (c_uBytes && std::memcmp(c_pkEarlier->vecVertices.data(), pkFrame->vecVertices.data(), c_uBytes) != 0)
				continue;
			pkFrame->pkIdentical = c_pkEarlier;
			break;
		}
		if (pkFrame->pkIdentical == pkFrame)
			rkCandidates.push_back(pkFrame);
	}
}

void DestroyEffectMeshDataPool()
{
	// Clearing a mesh leaves the live list as it is, so the loop's iterator stays valid; only
	// construction and destruction change the list.
	for (CEffectMesh* pkMesh : LiveMeshes())
		pkMesh->Clear();
	CEffectMesh::SEffectMeshData::DestroyPool();
}
