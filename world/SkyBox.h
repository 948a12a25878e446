#pragma once
// The sky box: a unit cube around the camera eye, drawn either as colour gradients (side faces cut
// into horizontal bands, one colour pair per band) or with six face textures, plus one
// horizontal cloud quad whose texture scrolls. Every vertex carries a colour fade so that a new
// environment blends into the old one.
#include "graphics/GraphicMath.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGraphicImageInstance;
struct SEnvironmentColorPair;

// One vertex's colour fade: the start and end colours (RGBA floats), the start time and the
// duration in milliseconds of the system tick count.
struct SSkyColorFade
{
	uint32_t dwCurrentColor = 0;	// ARGB
	uint32_t dwStartTime    = 0;
	uint32_t dwDuration     = 0;
	bool     bRunning       = false;
	float    afStart[4]     = {0.0f, 0.0f, 0.0f, 0.0f};
	float    afEnd[4]       = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One sky quad: four 24-byte vertices stored through the slot table 0, 2, 1, 3 (the corners given
// in face order land in strip order) and one fade per stored vertex.
class CSkyObjectQuad
{
public:
	enum { VERTEX_COUNT = 4 };

	CSkyObjectQuad();
	virtual ~CSkyObjectQuad() = default;

	// Corner index 0..3 in face order; larger indices are ignored.
	void SetVertex(uint8_t byIndex, const SPDTVertex& c_rkVertex);
	void SetStartColor(uint8_t byIndex, const float c_afColor[4]);
	void SetEndColor(uint8_t byIndex, const float c_afColor[4], uint32_t dwDuration);

	// Each fade starts at the given tick (running, from its start colour).
	void StartTransition(uint32_t dwNow);
	// Advances the four fades to the tick; true while any still runs. A fade of duration 0 is at
	// its end at once.
	bool Update(uint32_t dwNow);
	// The four vertices as one strip of two triangles; nothing when the stream cannot be bound.
	void Render() const;

	const SPDTVertex&    GetStoredVertex(int iSlot) const { return m_akVertex[iSlot]; }
	const SSkyColorFade& GetStoredFade(int iSlot) const   { return m_akFade[iSlot]; }
	static int           GetSlot(uint8_t byIndex)         { return sc_awSlot[byIndex & 3]; }

private:
	static constexpr uint16_t sc_awSlot[VERTEX_COUNT] = {0, 2, 1, 3};

	SPDTVertex    m_akVertex[VERTEX_COUNT];
	SSkyColorFade m_akFade[VERTEX_COUNT];
};

// A face: its name, the texture file it draws with and its quads.
struct SSkyFace
{
	std::string                 m_strFaceName;
	std::string                 m_strTextureFileName;
	std::vector<CSkyObjectQuad> m_kVec_kQuad;

	void StartTransition(uint32_t dwNow);
	bool Update(uint32_t dwNow);	// true while any quad still fades
	void Render() const;
};

// The parts a sky object shares with the sky box: the cloud face, the face-texture cache, the box
// and cloud matrices, scales, cloud scroll and the render mode.
class CSkyObject : public CScreen
{
public:
	enum ESkyRenderMode
	{
		SKY_RENDER_MODE_DEFAULT,
		SKY_RENDER_MODE_DIFFUSE,
		SKY_RENDER_MODE_TEXTURE,
		SKY_RENDER_MODE_MODULATE,
		SKY_RENDER_MODE_MODULATE2X,
		SKY_RENDER_MODE_MODULATE4X,
	};

	using TTextureMap = std::map<std::string, CGraphicImageInstance*>;	// file name -> image (null: not found)

	CSkyObject();
	~CSkyObject() override;
	CSkyObject(const CSkyObject&)            = delete;
	CSkyObject& operator=(const CSkyObject&) = delete;

	virtual void Destroy()         = 0;
	virtual void Render()          = 0;
	virtual void Update()          = 0;
	virtual void StartTransition() {}

	void SetSkyBoxScale(const SVector3& c_rv3Scale);	// also sets the update-needed flag
	void SetCloudTexture(const char* c_szFileName);		// loads the file once into the cache
	void SetCloudScale(const SVector2& c_rv2Scale);
	void SetCloudHeight(float fHeight)                  { m_fCloudHeight = fHeight; m_bSkyMatrixUpdated = true; }
	void SetCloudTextureScale(const SVector2& c_rv2Scale);
	void SetCloudScrollSpeed(const SVector2& c_rv2Speed) { m_v2CloudSpeed = c_rv2Speed; }
	void SetCloudSpeed(const SVector2& c_rv2Speed)      { SetCloudScrollSpeed(c_rv2Speed); }
	void SetRenderMode(uint32_t dwMode)                 { m_dwRenderMode = dwMode; }

	uint32_t           GetRenderMode() const            { return m_dwRenderMode; }
	bool               IsTransitioning() const          { return m_bTransitionStarted; }
	const SSkyFace&    GetCloudFace() const             { return m_FaceCloud; }
	const TTextureMap& GetTextureMap() const            { return m_kMapTexture; }
	const SMatrix&     GetBoxMatrix() const             { return m_kMatWorld; }
	const SMatrix&     GetCloudMatrix() const           { return m_kMatWorldCloud; }
	const SMatrix&     GetCloudTextureMatrix() const    { return m_kMatTextureCloud; }
	float              GetCloudOffsetU() const          { return m_fCloudPositionU; }
	float              GetCloudOffsetV() const          { return m_fCloudPositionV; }

protected:
	// The image of the file from the cache, loading it on first use (null when not found).
	CGraphicImageInstance* __LoadTexture(const std::string& c_rstrFileName);
	void                   __ClearTextureMap();
	void                   __UpdateMatrices(const SVector3& c_rv3Eye);

	SSkyFace     m_FaceCloud;
	TTextureMap  m_kMapTexture;
	SMatrix      m_kMatWorld, m_kMatWorldCloud, m_kMatTextureCloud;
	SMatrix      m_kMatScale, m_kMatScaleCloud;
	SVector3     m_v3Scale{1.0f, 1.0f, 1.0f};
	SVector3     m_v3LastCameraPosition;
	SVector2     m_v2CloudScale, m_v2CloudSpeed;
	float        m_fCloudHeight    = 0.0f;
	float        m_fCloudPositionU = 0.0f, m_fCloudPositionV = 0.0f;
	uint32_t     m_dwlastTime      = 0;
	uint32_t     m_dwRenderMode    = SKY_RENDER_MODE_DEFAULT;
	bool         m_bTransitionStarted = false;
	bool         m_bSkyMatrixUpdated  = false;
};

class CSkyBox : public CSkyObject
{
public:
	enum { FACE_FRONT, FACE_BACK, FACE_LEFT, FACE_RIGHT, FACE_TOP, FACE_BOTTOM, FACE_COUNT };

	CSkyBox();
	~CSkyBox() override;

	void Destroy() override	{ ClearCloudCache(); }
	void ClearCloudCache()	{ __ClearTextureMap(); }	// every cached image released, the cache emptied
	void Render() override;
	void Update() override;
	void StartTransition() override;
	void RenderCloud();

	void SetGradientLevel(uint8_t byUpper, uint8_t byLower);
	void SetFaceTexture(const char* c_szFileName, int iFace);	// faces above 5 are ignored
	// Rebuilds the faces and the cloud quad for the render mode and gradient levels (a gradient
	// mode with no levels builds nothing and keeps the old quads).
	void Refresh();

	// Fades from the "from" to the "to" lists over the time: side-face band k takes entry k (its
	// first colour at the band's top, the second at its bottom), the top face the first entry's
	// first colour, the bottom face the last entry's second colour; bands past a short list take
	// its last entry.
	void SetSkyColor(const std::vector<SEnvironmentColorPair>& c_rkFrom, const std::vector<SEnvironmentColorPair>& c_rkTo, uint32_t dwTime);
	// Fades the cloud quad: its far edge (y = +1) the pair's first colour, its near edge the second.
	void SetCloudColor(const SEnvironmentColorPair& c_rkFrom, const SEnvironmentColorPair& c_rkTo, uint32_t dwTime);

	const SSkyFace& GetFace(int iFace) const    { return m_Faces[iFace]; }
	// Faces the last texture-mode draw got through before it met one without an image.
	uint32_t GetDrawnFaceCount() const          { return m_uDrawnFaces; }

private:
	void __BuildGradientFaces();
	void __BuildTextureFaces();
	void __BuildCloudFace();

	SSkyFace m_Faces[FACE_COUNT];
	uint8_t  m_byGradientLevelUpper = 0, m_byGradientLevelLower = 0;
	uint32_t m_uDrawnFaces = 0;
};
