#pragma once
// The effect mesh resource ("mde"): one or more meshes with the same number of frames, each frame
// decoded into ready-to-draw 20-byte vertices (position and one texture coordinate) over an index
// block shared by every run of frames with the same corners. Two layouts, told by the tag:
// "EffectData" (counts per mesh) and "MDEData002" (counts and a flag byte per frame).
#include "base/Pool.h"
#include "base/Resource.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGraphicImage;

class CEffectMesh : public CResource
{
public:
	enum
	{
		MAX_MESH_COUNT        = 32767,
		PARALLEL_CORNER_COUNT = 32768,	// files with at least this many corners decode on the effect pool
		MAX_INDEX16_PAIRS     = 65536,
	};

	struct SEffectVertex
	{
		float x, y, z, u, v;
	};

	// The vertex numbers of one corner layout; exactly one list is filled.
	struct SEffectFrameIndex
	{
		std::vector<uint16_t> m_vecIndices16;
		std::vector<uint32_t> m_vecIndices32;
	};

	struct SEffectFrameData
	{
		uint8_t                            byChangedFrame    = 0;	// the frame flag byte ("MDEData002")
		float                              fVisibility       = 1.0f;
		int32_t                            iPositionCount    = 0;
		int32_t                            iTextureVertexCount = 0;
		int32_t                            iIndexCount       = 0;	// corners
		std::vector<SEffectVertex>         vecVertices;
		std::shared_ptr<SEffectFrameIndex> pkIndex;
		const SEffectFrameData*            pkIdentical       = nullptr;	// this frame or an earlier one with the same vertices

		// The corner count the index block can serve (its list limited to the corners).
		uint32_t GetDrawIndexCount() const;
		bool     IsDrawable() const { return pkIndex && !vecVertices.empty(); }
	};

	struct SEffectMeshData
	{
		char                          szObjectName[32];
		char                          szDiffuseMapFileName[128];
		std::vector<SEffectFrameData> EffectFrameDataVector;
		std::vector<CGraphicImage*>   pImageVector;	// the texture animation frames, each held by one reference; null: an empty frame

		SEffectMeshData();
		void LoadTextures();	// from the texture name: one image, or the lines of an ".ifl" list
		void Clear();			// frames freed, textures released

		static SEffectMeshData* New();
		static void             Delete(SEffectMeshData* pkData);
		static void             DestroyPool();
		static CDynamicPool<SEffectMeshData>& GetPool();
	};

	explicit CEffectMesh(const char* c_szFileName);
	~CEffectMesh() override;

	static uint32_t Type();	// CRC-32 of "CEffectMesh"
	// The factory of the "mde" extension; false without a resource manager.
	static bool     RegisterResourceFactory();

	// Reads a whole file; false (one error line naming the file, the resource left empty) for an
	// unknown tag or any count, size, name or index that does not fit the bytes.
	bool LoadMDE(uint32_t dwSize, const void* c_pvData);

	uint32_t               GetMeshCount() const  { return uint32_t(m_pEffectMeshDataVector.size()); }
	int32_t                GetFrameCount() const { return m_iFrameCount; }
	const SEffectMeshData* GetMeshDataPointer(uint32_t dwMeshIndex) const;	// null past the end
	const std::vector<CGraphicImage*>* GetTextureVectorPointer(uint32_t dwMeshIndex) const;	// null past the end

protected:
	bool OnLoad(uint32_t dwSize, const void* c_pvData) override;
	void OnClear() override;
	bool OnIsEmpty() const override { return !m_isData; }
	bool OnIsType(uint32_t dwType) const override;

private:
	struct SDecodeJob;
	bool __LoadData(const uint8_t* c_pbyData, size_t uSize, bool bPerFrameCounts);
	void __DecodeFrames(std::vector<SDecodeJob>& rkJobs, uint64_t qwCornerCount);
	bool __Refuse(const char* c_szReason);

	int32_t                       m_iMeshCount  = 0;
	int32_t                       m_iFrameCount = 0;
	std::vector<SEffectMeshData*> m_pEffectMeshDataVector;
	bool                          m_isData      = false;
	bool                          m_bParallelDecode = false;
};

void DestroyEffectMeshDataPool();
