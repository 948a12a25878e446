#pragma once
// The effect writer: effect mesh files (".mde", both layouts), effect scripts (".mse") with their
// mesh and light groups, and image file lists (".ifl"). Used by the tests, the fuzz seeds and the
// sample data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace EffectWriter
{
	enum EMeshLayout
	{
		MESH_LAYOUT_EFFECTDATA,	// "EffectData": counts once per mesh, every frame the same
		MESH_LAYOUT_MDEDATA002,	// "MDEData002": counts and a flag byte per frame
	};

	// One frame: corners index the positions and the texture coordinates (three per triangle).
	struct SMeshFrame
	{
		uint8_t                           byFlag       = 0;	// kept in "MDEData002" only
		float                             fVisibility  = 1.0f;
		std::vector<std::array<float, 3>> vecPositions;
		std::vector<int32_t>              vecPositionIndices;
		std::vector<std::array<float, 2>> vecTexCoords;
		std::vector<int32_t>              vecTexCoordIndices;	// as many as vecPositionIndices
	};

	struct SMesh
	{
		std::string             strObjectName;		// at most 31 bytes are kept
		std::string             strTextureFileName;	// at most 127 bytes are kept
		std::vector<SMeshFrame> vecFrames;			// every mesh of a file has the same count
	};

	// The file bytes; empty when meshes disagree on their frame count, a frame's two index lists
	// differ in length, or (layout "EffectData") a frame's counts differ from the mesh's first.
	// c_szTag replaces the layout's tag (at most 10 characters; tests of foreign versions).
	std::vector<uint8_t> WriteMesh(const std::vector<SMesh>& c_rvecMeshes, EMeshLayout eLayout, const char* c_szTag = nullptr);

	// A flat ring in the x-y plane: iSegments quads between the two radii, texture u around the
	// ring and v across it; fTurn rotates frame f by f * fTurn radians.
	SMesh MakeRingMesh(const std::string& c_rstrTexture, int iSegments, float fInner, float fOuter, int iFrames, float fTurn);

	// An image file list: one name per line, lines ended by "\r\n".
	std::string WriteImageFileList(const std::vector<std::string>& c_rvecLines);

	// One (time, kind, position, control point) entry of "timeeventposition".
	struct SPositionEvent
	{
		float                fTime   = 0.0f;
		bool                 bBezier = false;
		std::array<float, 3> afPosition{};
		std::array<float, 3> afControl{};	// Bezier entries only
	};

	// One child group of a "mesh" group; negative or empty fields are left out of the text.
	struct SMeshElement
	{
		int                  iBillboardType      = 0;
		int                  iBlendingEnable     = 1;
		int                  iSrcBlend           = 5;
		int                  iDestBlend          = 2;
		int                  iTextureLoopEnable  = 1;
		float                fTextureFrameDelay  = 0.05f;
		int                  iTextureStartFrame  = -1;
		int                  iColorOperation     = -1;
		std::vector<float>   vecColorFactor;			// four values when given
		std::vector<float>   vecAlphaEvents;			// (time, value) pairs, as written
	};

	struct SMeshGroup
	{
		float                       fStartTime      = 0.0f;
		std::vector<SPositionEvent> vecPositions;
		std::string                 strMeshFileName;
		int                         iLoopEnable     = 1;
		int                         iLoopCount      = -1;	// left out when negative
		float                       fFrameDelay     = 0.05f;
		int                         iElementCount   = -1;	// negative: the number of elements
		std::vector<SMeshElement>   vecElements;
	};

	// A "light" group; empty fields are left out of the text (the required ones too, for the
	// tests of their absence).
	struct SLightGroup
	{
		float                       fStartTime = 0.0f;
		std::vector<SPositionEvent> vecPositions;
		std::optional<float>        fDuration  = 1.0f;
		std::optional<int>          iLoopFlag;
		std::optional<int>          iLoopCount;
		std::vector<float>          vecAmbient = {0.5f, 0.5f, 0.5f, 1.0f};	// written as given
		std::vector<float>          vecDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
		std::optional<float>        fMaxRange  = 300.0f;
		std::array<std::optional<float>, 3> afAttenuation = {0.0f, 0.1f, 0.0f};
		std::vector<float>          vecRangeEvents;	// (time, scale) pairs, as written
	};

	struct SScript
	{
		float                   fRadius = 0.0f;		// left out when 0
		std::vector<float>      vecSpherePosition;	// written as given when not empty
		std::vector<SMeshGroup> vecMeshes;
		std::string             strExtra;			// raw text appended at the root (other groups)
		std::vector<SLightGroup> vecLights;			// after the meshes, before the extra text
	};

	std::string WriteScript(const SScript& c_rkScript);
}
