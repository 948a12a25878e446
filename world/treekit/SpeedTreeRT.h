#pragma once
// Our tree layer: one tree grown from a tree description (the group text read by
// TreeDescription.cpp, whose top comment gives the format) into branch and frond triangle
// strips, camera-facing leaf cards, billboards and collision objects, with discrete levels of
// detail and a wind that moves the leaf cards on the CPU.
//
// Frame: x and y on the ground, z up, right-handed; the geometry is in the tree's own frame
// (its root at the origin) and the caller places it at the tree position. Strip triangles face
// outward counter-clockwise. Colours are ARGB. Texture coordinates run from the top-left corner
// of an image (v down) unless the texture flip is on, which makes v = 1 - v.
//
// Levels of detail: SetLodLevel takes 1 (nearest, full detail) down to 0 (farthest). Level
// index 0 is the richest; every further index has no more strip indices and leaves than the
// one before (fewer wherever the tree has branches, fronds or leaves to drop). The
// strip of a coarser branch or frond level is the start of level 0's strip over the same
// vertices, so one index buffer serves every level.
//
// A tree is either a main tree (loaded and computed) or an instance made from one by
// MakeInstance: an instance shares the computed geometry and keeps its own position, level of
// detail, wind strength, wind matrices and per-frame leaf arrays. Main thread only; the
// process-wide settings (camera, time, light, wind matrix count, switches) are shared by all.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct STreeComputed;	// the computed geometry, shared by a main tree and its instances
struct STreeDescription;

class CSpeedTreeRT
{
public:
	enum ELightingMethod : int
	{
		LIGHT_DYNAMIC = 0,	// colours are the materials' own; the device lights the tree
		LIGHT_STATIC  = 1,	// light 0 (SetLightAttributes) is baked into the vertex colours at Compute
	};
	enum EWindMethod : int
	{
		WIND_GPU  = 0,	// the caller's vertex program moves the tree with the wind matrices
		WIND_NONE = 1,
		WIND_CPU  = 2,	// GetGeometry moves the leaf cards (branches and fronds stay)
	};
	enum ECollisionObjectType : int
	{
		CO_SPHERE   = 0,	// dimensions: radius
		CO_CYLINDER = 1,	// dimensions: radius, height (from the position up)
		CO_BOX      = 2,	// dimensions: width (x), depth (y), height (z) around the position
	};
	enum EGeometryPart : uint32_t
	{
		GEOMETRY_BRANCHES   = 1,
		GEOMETRY_FRONDS     = 2,
		GEOMETRY_LEAVES     = 4,
		GEOMETRY_BILLBOARDS = 8,
		GEOMETRY_ALL        = 15,
	};
	enum
	{
		MAX_WIND_MATRICES   = 16,
		MAX_ROCKING_GROUPS  = 8,
		MAX_LIGHTS          = 8,
		LIGHT_ATTRIBUTES    = 16,
		ALPHA_TEST_OPAQUE   = 84,	// the alpha reference of a fully shown part
		ALPHA_TEST_HIDDEN   = 255,	// nothing passes "greater" against it
	};

	// Diffuse, ambient, specular and emissive colours (r, g, b) and the specular power.
	struct SMaterial
	{
		float afDiffuse[3]  = {1.0f, 1.0f, 1.0f};
		float afAmbient[3]  = {0.5f, 0.5f, 0.5f};
		float afSpecular[3] = {0.0f, 0.0f, 0.0f};
		float afEmissive[3] = {0.0f, 0.0f, 0.0f};
		float fShininess    = 5.0f;
	};

	// The texture names of the tree, without folder or extension (the caller adds both).
	// Empty names are textures the tree does not have. The leaf and frond images are packed
	// into the composite image; their names are kept for the tools.
	struct STextures
	{
		std::string              m_strBranchTextureFilename;
		std::vector<std::string> m_vecLeafTextureFilenames;
		std::vector<std::string> m_vecFrondTextureFilenames;
		std::string              m_strCompositeFilename;	// fronds, leaves and billboards
		std::string              m_strSelfShadowFilename;	// a second texture set over branches and fronds
	};

	// What GetGeometry fills. The pointers stay valid until the next GetGeometry,
	// DeleteTransientData or destruction of the tree that filled it (or of its main tree).
	struct SGeometry
	{
		// Branches or fronds: vertices of 3 coordinates, a normal, an ARGB colour, texture
		// coordinates 0 (the part's image) and 1 (the self-shadow image), and strips of 16-bit
		// indices. Strip count, lengths and indices are those of m_nDiscreteLodLevel.
		struct SIndexed
		{
			int              m_nDiscreteLodLevel = -1;	// -1: the part is not shown
			uint16_t         m_usNumStrips       = 0;
			const uint16_t*  m_pStripLengths     = nullptr;
			const uint16_t* const* m_pStrips     = nullptr;
			uint16_t         m_usVertexCount     = 0;	// the vertices of level 0, shared by every level
			const float*     m_pCoords           = nullptr;	// 3 per vertex
			const float*     m_pNormals          = nullptr;	// 3 per vertex
			const uint32_t*  m_pColors           = nullptr;
			const float*     m_pTexCoords0       = nullptr;	// 2 per vertex
			const float*     m_pTexCoords1       = nullptr;	// 2 per vertex, the self-shadow image
			float            m_fAlphaTestValue   = 0.0f;	// 0: nothing to draw at this level
		};
		// One set of leaf cards: per leaf a centre (moved by the wind), a colour, a normal and
		// its cluster's four corners (x, y, z, 0 each: top right, top left, bottom left,
		// bottom right, counter-clockwise towards the camera) and their texture coordinates.
		struct SLeaf
		{
			bool                m_bIsActive         = false;
			int                 m_nDiscreteLodLevel = -1;
			uint16_t            m_usLeafCount       = 0;
			float               m_fAlphaTestValue   = 0.0f;
			const float*        m_pCenterCoords     = nullptr;	// 3 per leaf
			const uint32_t*     m_pColors           = nullptr;
			const float*        m_pNormals          = nullptr;	// 3 per leaf
			const float* const* m_pLeafMapCoords    = nullptr;	// per leaf: 16 floats
			const float* const* m_pLeafMapTexCoords = nullptr;	// per leaf: 8 floats
		};
		// A camera-facing quad standing on the tree's base: corners bottom left, bottom right,
		// top right, top left (a fan of two triangles) with their texture coordinates.
		struct SBillboard
		{
			bool  m_bIsActive       = false;
			float m_afCoords[12]    = {};
			float m_afTexCoords[8]  = {};
			float m_fAlphaTestValue = 0.0f;
		};

		SIndexed   m_sBranches;
		SIndexed   m_sFronds;
		SLeaf      m_sLeaves0;	// the current leaf level
		SLeaf      m_sLeaves1;	// the next coarser level while the two blend
		SBillboard m_sBillboard0;	// the nearest billboard view
		SBillboard m_sBillboard1;	// the next view while the two blend
	};

	CSpeedTreeRT();
	~CSpeedTreeRT();

	CSpeedTreeRT(const CSpeedTreeRT&)            = delete;
	CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

	// Reads a tree description. False (a "SYSERR" line written, GetCurrentError set) for text
	// that is no valid description; the tree then keeps nothing of it. From a file name the
	// bytes come through the pack manager.
	bool LoadTree(const uint8_t* c_pbyData, uint32_t uSize);
	bool LoadTree(const char* c_szFileName);

	// Grows the loaded description. pTransform (16 floats, row vectors, may be null) moves the
	// computed geometry (a transform with a value that is not finite or past 1e6 is refused);
	// the same seed gives the same tree. bCompositeStrips joins each part's
	// strips into one per level (degenerate triangles between them); otherwise each branch and
	// frond is a strip of its own. False (GetCurrentError set) without a description, or when a
	// part needs more than 65535 vertices or strip indices.
	bool Compute(const float* pTransform = nullptr, int32_t iSeed = 1, bool bCompositeStrips = true);
	bool IsComputed() const;

	// An instance sharing this computed tree; null (GetCurrentError set) before Compute.
	CSpeedTreeRT* MakeInstance();
	bool          IsInstance() const { return m_bIsInstance; }
	// Drops the per-frame arrays (the next GetGeometry makes them again).
	void DeleteTransientData();

	// Before Compute: the tree height in units (0 < h <= 100000) and its random variance
	// (>= 0, held below the height); the description's own values until set. Values outside
	// are ignored.
	void SetTreeSize(float fSize, float fVariance = 0.0f);
	void GetTreeSize(float& rfSize, float& rfVariance) const;

	void            SetBranchLightingMethod(ELightingMethod eMethod);
	void            SetLeafLightingMethod(ELightingMethod eMethod);
	void            SetFrondLightingMethod(ELightingMethod eMethod);
	void            SetBranchWindMethod(EWindMethod eMethod);
	void            SetLeafWindMethod(EWindMethod eMethod);
	void            SetFrondWindMethod(EWindMethod eMethod);
	// Corner sets per leaf cluster rocking out of phase (1 .. MAX_ROCKING_GROUPS; clamped).
	void SetNumLeafRockingGroups(int iGroups);

	// After Compute: minimum x, y, z, maximum x, y, z in the tree's frame (zeros before).
	void GetBoundingBox(float afBox[6]) const;
	const SMaterial& GetBranchMaterial() const;
	const SMaterial& GetFrondMaterial() const;
	const SMaterial& GetLeafMaterial() const;
	void GetTextures(STextures& rkTextures) const;	// empty before LoadTree

	// The distances from the camera at which ComputeLodLevel answers 1 (near) and 0 (far).
	void  SetLodLimits(float fNear, float fFar);
	void  GetLodLimits(float& rfNear, float& rfFar) const;
	void  SetLodLevel(float fLevel);	// clamped to 0 .. 1
	float GetLodLevel() const { return m_fLodLevel; }
	void  ComputeLodLevel();	// from the camera's distance to the tree position
	// With it on (and billboards described), the levels of detail from 1 down to 0.2 spread
	// over the 3D levels, from 0.2 to 0.1 the coarsest one fades out (its alpha test value
	// rising to ALPHA_TEST_HIDDEN) as the billboards fade in, and below 0.1 only they show
	// (the 3D parts' alpha test value is then 0). Off, the billboards never show.
	void SetDropToBillboard(bool bOn) { m_bDropToBillboard = bOn; }
	bool GetDropToBillboard() const   { return m_bDropToBillboard; }
	// Levels of detail of each part; 0 before Compute and for a part the tree does not have.
	int  GetNumBranchLodLevels() const;
	int  GetNumFrondLodLevels() const;
	int  GetNumLeafLodLevels() const;

	// The parts of uMask (EGeometryPart) at the current level of detail. An override level
	// (0 .. count - 1; -1 keeps the current one) fetches that level of the part instead,
	// fully shown. Parts outside the mask are left as they are. Leaves and billboards follow
	// the process-wide camera.
	void GetGeometry(SGeometry& rkGeometry, uint32_t uMask = GEOMETRY_ALL, int iBranchLevel = -1, int iFrondLevel = -1,
	                 int iLeafLevel = -1);

	void         SetTreePosition(float x, float y, float z);
	const float* GetTreePosition() const { return m_afPosition; }

	// The wind strength (0 .. 1; clamped) of this tree. The oscillators go on from where the
	// old strength had them: fOldStrength names that strength (-1: the current one) and
	// fFrequencyTimeOffset replaces the computed phase offset (-1: computed). Answers the
	// phase offset in use.
	float SetWindStrength(float fNewStrength, float fOldStrength = -1.0f, float fFrequencyTimeOffset = -1.0f);
	float GetWindStrength() const { return m_fWindStrength; }
	// The wind matrices this tree's leaves use: uiStart .. uiStart + uiSpan - 1 of the
	// process-wide count (clamped to it).
	void SetLocalMatrices(unsigned int uiStart, unsigned int uiSpan);
	void GetLocalMatrices(unsigned int& ruiStart, unsigned int& ruiSpan) const;

	int  GetCollisionObjectCount() const;	// 0 before Compute
	// Position and dimensions of one object, scaled with the tree; false (outputs zeroed) for
	// an index out of range.
	bool GetCollisionObject(int iIndex, ECollisionObjectType& reType, float afPosition[3], float afDimensions[3]) const;

	// Process-wide.
	static void        SetCamera(const float afPosition[3], const float afDirection[3]);	// direction need not be unit
	static void        GetCamera(float afPosition[3], float afDirection[3]);
	static void        SetTime(float fSeconds);	// the wind clock
	static float       GetTime();
	static void        SetNumWindMatrices(int iCount);	// 1 .. MAX_WIND_MATRICES; clamped
	static int         GetNumWindMatrices();
	// Sixteen values: direction towards the light (3), diffuse (3), ambient (3) and specular
	// (3) colours, point light flag (0 directional), constant, linear and quadratic
	// attenuation. False for an index of MAX_LIGHTS or more.
	static bool        SetLightAttributes(unsigned int uiLight, const float afAttributes[LIGHT_ATTRIBUTES]);
	static void        SetTextureFlip(bool bFlip);	// applies to trees computed afterwards
	static void        SetCameraFacingLeaves(bool bOn);	// off: the cards of a cluster and size stand turned their own way about z
	static const char* GetCurrentError();	// the last failure's text; "" when none yet
	static void        ResetProcessSettings();	// every process-wide setting back to its start value

private:
	struct STransient;

	void __FillIndexed(SGeometry::SIndexed& rkOut, int iPart, int iLevel, float fAlpha);
	void __FillLeaves(SGeometry::SLeaf& rkOut, int iLevel, float fAlpha);
	void __FillBillboard(SGeometry::SBillboard& rkOut, int iView, float fAlpha) const;
	void __WindAt(const float afCentre[3], unsigned int uiMatrix, float afOffset[3]) const;

	std::shared_ptr<const STreeDescription> m_pkDescription;
	std::shared_ptr<const STreeComputed>    m_pkComputed;
	std::unique_ptr<STransient>             m_pkTransient;

	bool            m_bIsInstance      = false;
	bool            m_bDropToBillboard = false;
	bool            m_bSizeSet         = false;
	float           m_fSize            = 0.0f;
	float           m_fSizeVariance    = 0.0f;
	ELightingMethod m_eBranchLighting  = LIGHT_DYNAMIC;
	ELightingMethod m_eLeafLighting    = LIGHT_DYNAMIC;
	ELightingMethod m_eFrondLighting   = LIGHT_DYNAMIC;
	EWindMethod     m_eBranchWind      = WIND_NONE;
	EWindMethod     m_eLeafWind        = WIND_NONE;
	EWindMethod     m_eFrondWind       = WIND_NONE;
	int             m_iRockingGroups   = 1;
	float           m_fLodNear         = 1000.0f;
	float           m_fLodFar          = 5000.0f;
	float           m_fLodLevel        = 1.0f;
	float           m_afPosition[3]    = {0.0f, 0.0f, 0.0f};
	float           m_fWindStrength    = 0.0f;
	float           m_fWindPhaseOffset = 0.0f;
	unsigned int    m_uiMatrixStart    = 0;
	unsigned int    m_uiMatrixSpan     = 1;
};
