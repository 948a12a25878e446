#pragma once
// The forest's renderer: one pass over all trees, grouped by main tree so that each tree type
// sets its textures and buffers once, and part by part (branches, fronds, leaves, billboards).
// Trees draw through two vertex programs of the renderer (a branch one for branches and fronds, a
// leaf one) that read the constants the pass uploads: the tree position, the wind matrices, the
// forest's light and fog. Billboards stay fixed-function. While it lives it is also the actors'
// tree forest.
#include "actor/ActorTreeForest.h"
#include "base/Singleton.h"
#include "graphics/GraphicBase.h"
#include "world/SpeedTreeForest.h"

#include <cstdint>

class CGraphicImageInstance;
class CGraphicIndexBuffer;
struct SVertexProgram;

class CSpeedTreeForestDirectX8 : public CSpeedTreeForest, public CGraphicBase, public CSingleton<CSpeedTreeForestDirectX8>
{
public:
	enum ERenderFlag : uint32_t
	{
		RENDER_BRANCHES    = 0x01,
		RENDER_LEAVES      = 0x02,
		RENDER_FRONDS      = 0x04,
		RENDER_BILLBOARDS  = 0x08,
		RENDER_ALL         = 0x0F,
		RENDER_SHADOW      = 0x20,	// a shadow-style pass: no camera, only stage 0's alpha set up
		RENDER_SHADOW_MASK = 0x40,
	};
	using TClock = float (*)();	// seconds

	CSpeedTreeForestDirectX8();
	~CSpeedTreeForestDirectX8() override;

	void Render(uint32_t dwFlags) override;			// in the profiler zone "SpeedTree::Render"
	void UploadWindMatrix(uint32_t uRegister, const SMatrix& c_rkMatrix) override;

	static bool InitVertexShaders();	// both programs, made when missing; false when either is missing after
	bool SetupLights();				// the default tree light and four wind matrices; false without programs
	void SetShaders(const SVertexProgram* c_pkBranchShader, const SVertexProgram* c_pkLeafShader);
	static const SVertexProgram* GetBranchShader();
	static const SVertexProgram* GetLeafShader();

	// The clock of the pass and of single-tree drawing (tests); null restores the timer's.
	static void  SetClock(TClock pfnClock);
	static float GetClockSeconds();

private:
	class CActorForest : public IActorTreeForest
	{
	public:
		explicit CActorForest(CSpeedTreeForestDirectX8& rkForest) : m_rkForest(rkForest) {}
		CSpeedTreeWrapper* CreateInstance(float fX, float fY, float fZ, uint32_t dwTreeCRC, const char* c_szTreeFileName) override;
		void               DeleteInstance(CSpeedTreeWrapper* pkTree) override;
		void               SetPosition(CSpeedTreeWrapper* pkTree, float fX, float fY, float fZ) override;

	private:
		CSpeedTreeForestDirectX8& m_rkForest;
	};

	void __SetTextureStages(uint32_t dwFlags);

	CActorForest m_kActorForest{*this};
};

// The branch and frond program (32-byte vertices) and the leaf program (40-byte vertices); null,
// after a "Vertex Shader Error" message, when their vertex layout cannot be expressed. Where the
// renderer cannot run them, their draws are fixed-function.
const SVertexProgram* CreateBranchVertexShader();
const SVertexProgram* CreateLeafVertexShader();
void            DestroyTreeVertexShaders();	// the process-wide pair

// The image resource of the file attached to the instance; false when none could be attached.
bool LoadTreeImage(const char* c_szFileName, CGraphicImageInstance* pkImage);
// The image's texture on the stage; an empty or missing image clears the stage.
void SetTextureOrNull(const CGraphicImageInstance* c_pkImage, uint32_t dwStage, uint32_t dwIndex);
// The buffer as the index source with the base vertex; null clears the index source.
void SetIndicesOrNull(CGraphicIndexBuffer* pkBuffer, uint32_t uBaseVertex);
