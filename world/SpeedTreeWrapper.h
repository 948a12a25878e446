#pragma once
// One tree of the map. A main tree owns the tree layer's tree, its textures and the device
// buffers of its branches, fronds and leaves; an instance shares all of them through its main
// tree and carries only its own layer instance and position. The forest creates and deletes both.
#include "graphics/GraphicObjectInstance.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGraphicImageInstance;
class CGraphicIndexBuffer;
class CGraphicVertexBuffer;
class CSpeedTreeRT;

class CSpeedTreeWrapper : public CGraphicObjectInstance
{
public:
	enum
	{
		ID                 = 0x8AC9F7A6,	// the type code the map's blocker filter tests for
		LEAF_LIMIT         = 2730,		// leaves of one set the scratch of a frame holds
		TEXTURE_BRANCH     = 0,			// entries of the layer's texture list
		TEXTURE_COMPOSITE  = 5,
		TEXTURE_SELFSHADOW = 6,
	};

	// Four colours (alpha 1) and a power, as the layer answers them after its computation.
	struct SMaterial
	{
		float afDiffuse[4]  = {1, 1, 1, 1};
		float afAmbient[4]  = {1, 1, 1, 1};
		float afSpecular[4] = {0, 0, 0, 1};
		float afEmissive[4] = {0, 0, 0, 1};
		float fPower        = 5.0f;
	};

	// The 24-byte leaf vertex, rewritten every frame a leaf set is drawn.
	struct SLeafVertex
	{
		float    afPosition[3];
		uint32_t dwColor;
		float    afTexCoord[2];
	};
	// The 40-byte leaf vertex of the leaf program: as above, then the leaf's normal and its wind
	// matrix (index + weight, the weight below 1).
	struct SLeafProgramVertex
	{
		float    afPosition[3];
		uint32_t dwColor;
		float    afTexCoord[2];
		float    afNormalWind[4];
	};
	// The 32-byte branch and frond vertex: position, colour, texture and self-shadow coordinates.
	// For the branch program the last pair is the packed normal and the wind matrix (index +
	// weight); the program makes the self-shadow coordinates from the position.
	struct SBranchVertex
	{
		float    afPosition[3];
		uint32_t dwColor;
		float    afTexCoord0[2];
		float    afTexCoord1[2];
	};

	CSpeedTreeWrapper();
	~CSpeedTreeWrapper() override;

	// The terrain pass's shadow switch: with it on, branches show the self-shadow image.
	static void SetSelfShadow(bool bOn);
	// Main trees loaded from now on are built for the branch and leaf vertex programs (on at
	// start): the layer's colours unlit and its wind left to the programs. Off, they are built as
	// the fixed-function device draws them (light baked into the colours, leaves moved on the CPU).
	static void SetVertexPrograms(bool bOn);
	static bool IsVertexPrograms();
	// Packs a unit normal into one float (two 11-bit octahedral coordinates) as the branch
	// program unpacks it.
	static float PackNormal(const float* c_pfNormal);

	CSpeedTreeWrapper(const CSpeedTreeWrapper&)            = delete;
	CSpeedTreeWrapper& operator=(const CSpeedTreeWrapper&) = delete;

	// ---- scene object slots ----
	uint32_t GetType() const override { return ID; }
	void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override;	// centre half-way up the box
	void     OnRender() override;											// the tree drawn alone
	void     OnRenderPass5() override {}
	void     OnRenderPass6() override {}
	void     OnRenderPass7() override {}
	void     OnRenderPass8() override {}
	void     OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkCollisionData) override;	// from the layer's objects
	void     OnUpdateHeightInstance(CAttributeInstance*) override {}
	bool     OnGetObjectHeight(float, float, float*) override { return false; }

	// ---- loading (main trees) ----
	// The tree from the file's bytes (the file name when they fail), computed with the seed; a
	// size and variance both >= 0 are applied first. False, with the layer's error logged, when
	// the layer refuses the data or its computation.
	bool LoadTree(const char* c_szFileName, const uint8_t* c_pbData, uint32_t uSize, int32_t iSeed, float fSize, float fSizeVariance);
	void SetupGeometry();			// every part's geometry, then the branch, frond and leaf buffers
	void SetupBranchBuffers();
	void SetupFrondBuffers();
	void SetupLeafBuffers();

	// An instance of this main tree sharing its buffers and textures; null, with the layer's
	// error on standard error, when the layer makes none.
	CSpeedTreeWrapper* MakeInstance();
	// Removes every entry of the instance from the list; true when it was listed.
	bool               DeleteInstance(CSpeedTreeWrapper* pkInstance);
	CSpeedTreeWrapper** GetInstances(uint32_t* puCount);	// null (count 0) without instances
	const std::vector<CSpeedTreeWrapper*>& GetInstanceList() const { return m_vecInstances; }
	bool               IsInstance() const      { return m_bIsInstance; }
	CSpeedTreeWrapper* GetMainTree() const     { return m_pkMainTree; }

	// ---- placement ----
	void SetPosition(float x, float y, float z);	// the layer's tree, the world matrix and the culling sphere follow
	const float* GetTreePosition() const        { return m_afPosition; }
	const float* GetBoundingBox() const         { return m_afBoundingBox; }	// min x, y, z, max x, y, z
	void OnUpdateBoundingBox();					// the box's corners through the world matrix

	// ---- drawing, one part per call (the forest pass sets the shared states) ----
	void UpdateLod();							// the layer's level of detail for the current camera
	void SetupBranchForTreeType();				// stage 0, stage 1 and the branch buffers (main trees)
	void SetupFrondForTreeType();
	void SetLeafTexture();						// the composite image on stage 0, stage 1 cleared
	void RenderBranches();
	void RenderFronds();
	void RenderLeaves();
	void RenderBillboards();
	void SetWorldTransform();					// world matrix and constant 52 from the tree's position
	void ClearLeafLevels();

	// ---- queries ----
	uint32_t GetCollisionObjectCount() const;
	// The layer's object of the index: type 0 sphere, 1 cylinder, 2 box; false beyond the count.
	bool     GetCollisionObject(uint32_t uIndex, uint32_t* puType, float* pfPosition, float* pfDimensions) const;
	CSpeedTreeRT*       GetSpeedTree() const    { return m_pkSpeedTree.get(); }
	const SMaterial&    GetBranchMaterial() const { return m_akMaterial[0]; }
	const SMaterial&    GetFrondMaterial() const  { return m_akMaterial[1]; }
	const SMaterial&    GetLeafMaterial() const   { return m_akMaterial[2]; }
	const std::vector<uint16_t>& GetBranchStripLengths() const { return m_vecBranchStripLengths; }
	const std::vector<uint16_t>& GetFrondStripLengths() const  { return m_vecFrondStripLengths; }
	bool                HasProgramVertices() const   { return m_bProgramVertices; }	// built for the vertex programs
	uint32_t            GetLeafVertexSize() const    { return m_bProgramVertices ? sizeof(SLeafProgramVertex) : sizeof(SLeafVertex); }
	uint32_t            GetLeafLodCount() const      { return uint32_t(m_vecLeafBuffers.size()); }
	bool                IsLeafLevelFilled(uint32_t uLevel) const;
	CGraphicVertexBuffer* GetLeafBuffer(uint32_t uLevel) const { return uLevel < m_vecLeafBuffers.size() ? m_vecLeafBuffers[uLevel].get() : nullptr; }
	CGraphicIndexBuffer*  GetBranchIndexBuffer() const { return m_pkBranchIndexBuffer.get(); }
	CGraphicIndexBuffer*  GetFrondIndexBuffer() const  { return m_pkFrondIndexBuffer.get(); }
	CGraphicImageInstance* GetCompositeImage() const { return m_pkCompositeImage.get(); }
	CGraphicImageInstance* GetShadowImage() const    { return m_pkShadowImage.get(); }

private:
	struct SGeometryRecord;	// the layer's geometry record of this tree's last fetch

	void __BuildStripBuffers(bool bBranches);
	void __DrawStrip(bool bBranches);
	void  __SetVertexFormat(bool bLeaves) const;
	float __WindWeight(float fHeight) const;	// of a vertex at that height: 0 at the root, just under 1 at the top

	std::unique_ptr<CSpeedTreeRT>   m_pkSpeedTree;
	std::unique_ptr<SGeometryRecord> m_pkGeometry;
	bool                            m_bIsInstance = false;
	bool                            m_bProgramVertices = false;
	CSpeedTreeWrapper*              m_pkMainTree  = nullptr;
	std::vector<CSpeedTreeWrapper*> m_vecInstances;

	uint32_t                        m_uBranchVertexCount = 0, m_uFrondVertexCount = 0;
	std::vector<uint16_t>           m_vecBranchStripLengths, m_vecFrondStripLengths;
	// Shared with the instances: the last of them to go frees what the main tree built.
	std::shared_ptr<CGraphicVertexBuffer> m_pkBranchVertexBuffer, m_pkFrondVertexBuffer;
	std::shared_ptr<CGraphicIndexBuffer>  m_pkBranchIndexBuffer, m_pkFrondIndexBuffer;
	std::vector<std::shared_ptr<CGraphicVertexBuffer>> m_vecLeafBuffers;
	std::shared_ptr<std::vector<uint8_t>> m_pvecLeafFilled;	// per leaf level: written this frame

	float     m_afPosition[3]         = {0, 0, 0};
	float     m_afBoundingBox[6]      = {0, 0, 0, 0, 0, 0};
	float     m_afWorldBoundingBox[6] = {0, 0, 0, 0, 0, 0};
	SMaterial m_akMaterial[3];		// branches, fronds, leaves

	std::shared_ptr<CGraphicImageInstance> m_pkBranchImage, m_pkShadowImage, m_pkCompositeImage;
};
