#pragma once
// The tree forest of the map: one main tree per tree type (the case-insensitive CRC of its file
// name), the instances placed by areas and the decoration tree, and the wind, light and fog all
// trees share. CSpeedTreeForestDirectX8 (SpeedTreeForestDirectX8.h) is the one that draws; the
// map manager owns it.
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <map>

class CSpeedTreeWrapper;

class CSpeedTreeForest
{
public:
	using TTreeMap = std::map<uint32_t, CSpeedTreeWrapper*>;
	enum
	{
		WIND_MATRIX_COUNT = 4,
		VSC_CAMERA        = 0,	// vertex constant registers: the camera (4)
		VSC_POSITION      = 52,	// the drawn tree's position
		VSC_SELF_SHADOW   = 53,	// the self-shadow image over the tree: box minimum x, y, 1 / span x, y
		VSC_WIND          = 54,	// the wind matrices, 4 each
		VSC_LIGHT         = 71,	// direction, ambient, diffuse
		VSC_FOG           = 85,	// start, end, 1 / (end - start)
	};

	CSpeedTreeForest();
	virtual ~CSpeedTreeForest();	// Clear first

	CSpeedTreeForest(const CSpeedTreeForest&)            = delete;
	CSpeedTreeForest& operator=(const CSpeedTreeForest&) = delete;

	// ---- trees ----
	// The main tree of the id, else the file read from the packs and loaded under the id (the
	// first file of an id wins). False when the file is missing or the tree layer refuses it.
	bool               GetMainTree(uint32_t dwTypeID, CSpeedTreeWrapper** ppkMainTree, const char* c_szFileName);
	// A new instance at (x, y, z), registered for culling; null when the main tree cannot be had.
	CSpeedTreeWrapper* CreateInstance(float fx, float fy, float fz, uint32_t dwTypeID, const char* c_szFileName);
	void               DeleteInstance(CSpeedTreeWrapper* pkInstance);	// null and main trees ignored
	void               Clear();										// every instance, then every main tree
	const TTreeMap&    GetMainTreeMap() const { return m_pMainTreeMap; }
	uint32_t           GetInstanceCount() const;

	// ---- wind, light, fog, camera ----
	void  SetWindStrength(float fStrength);		// an unchanged strength touches no tree
	float GetWindStrength() const               { return m_fWindStrength; }
	// Direction (x, y, z), ambient and diffuse (r, g, b, a): stored for the pass's constants.
	void  SetLight(const float* c_pfDirection, const float* c_pfAmbient, const float* c_pfDiffuse);
	const float* GetLightRegisters() const      { return &m_afLighting[0][0]; }	// 3 x 4 floats
	// Start, end and 1 / (end - start); an end at or before the start gives a factor of 0.
	void  SetFog(float fStart, float fEnd);
	const float* GetFogRegister() const         { return m_afFog; }				// 4 floats
	// Seconds of the clock: the layer gets the time since the first call, the wind the time
	// since the previous one (a clock that goes back adds nothing).
	void  AdvanceTime(float fSeconds);
	float GetAccumulatedTime() const            { return m_fAccumulatedTime; }
	float GetWindPhase(uint32_t uIndex) const   { return uIndex < WIND_MATRIX_COUNT ? m_afWindPhase[uIndex] : 0.0f; }
	const SMatrix& GetWindMatrix(uint32_t uIndex) const { return m_akWindMatrix[uIndex % WIND_MATRIX_COUNT]; }
	// The layer's camera (position, direction = third column of view x projection); the
	// transposed product goes to vertex constants 0..3.
	void  SetCamera(const SVector3& c_rkPosition, const SMatrix& c_rkView, const SMatrix& c_rkProjection);

	// ---- the renderer's slots ----
	virtual void UploadWindMatrix(uint32_t uRegister, const SMatrix& c_rkMatrix) = 0;	// four registers from uRegister
	virtual void Render(uint32_t dwFlags) = 0;

protected:
	void __UpdateWindMatrices(float fStep);	// the four oscillators advanced by the step, then uploaded

	TTreeMap m_pMainTreeMap;
	float    m_afLighting[3][4];	// direction (w 1), ambient, diffuse
	float    m_afFog[4]        = {0.0f, 0.0f, 0.0f, 0.0f};
	float    m_afExtents[6];
	float    m_fWindStrength   = 0.0f;
	float    m_fAccumulatedTime = 0.0f;
	bool     m_bTimeBase       = false;
	float    m_fTimeBase       = 0.0f;
	float    m_fLastTime       = 0.0f;
	float    m_afWindPhase[WIND_MATRIX_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
	SMatrix  m_akWindMatrix[WIND_MATRIX_COUNT];
};
