#pragma once
// The effect writer: effect mesh files (".mde", both layouts), effect scripts (".mse") with their
// particle, mesh and light groups, and image file lists (".ifl"). Used by the tests, the fuzz
// seeds and the sample data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

	// (time, value) points of a time-event list, written in this order.
	using TEventPoints = std::vector<std::pair<float, float>>;

	// "emitterproperty": every key is written unless named in the group's omit list; optional
	// tables are written when not empty.
	struct SEmitterProperty
	{
		uint32_t             dwMaxEmissionCount = 16;
		float                fCycleLength       = 1.0f;
		int                  iCycleLoopEnable   = 0;
		int                  iLoopCount         = 0;
		int                  iEmitterShape      = 0;
		int                  iAdvancedType      = 0;
		int                  iEmitFromEdge      = 0;
		std::array<float, 3> afEmittingSize{};
		float                fEmittingRadius    = 0.0f;
		std::array<float, 3> afEmittingDirection{};
		TEventPoints         EmittingSize, AngularVelocity, DirectionX, DirectionY, DirectionZ, Velocity;
		TEventPoints         EmissionCountPerSecond{{0.0f, 10.0f}};
		TEventPoints         LifeTime{{0.0f, 1.0f}};
		TEventPoints         SizeX{{0.0f, 4.0f}};
		TEventPoints         SizeY{{0.0f, 4.0f}};
	};

	// "particleproperty": the same rules. A gravity or air resistance constant is written as
	// "Gravity" / "AirResistance" when set, else the table when not empty.
	struct SParticleProperty
	{
		int                      iSrcBlend        = 5;
		int                      iDestBlend       = 2;
		int                      iColorOperation  = 4;
		int                      iBillboardType   = 0;
		int                      iRotationType    = 0;
		float                    fRotationSpeed   = 0.0f;
		int                      iRotationBegin   = 0;
		int                      iRotationEnd     = 0;
		int                      iAttach          = 0;
		int                      iStretch         = 0;
		int                      iTexAniType      = 0;
		float                    fTexAniDelay     = 0.05f;
		int                      iTexAniRandomStart = 0;
		bool                     bGravityConstant = false;
		float                    fGravity         = 0.0f;
		TEventPoints             Gravity;
		bool                     bAirResistanceConstant = false;
		float                    fAirResistance   = 0.0f;
		TEventPoints             AirResistance;
		TEventPoints             ScaleX{{0.0f, 1.0f}}, ScaleY{{0.0f, 1.0f}};
		TEventPoints             Red{{0.0f, 1.0f}}, Green{{0.0f, 1.0f}}, Blue{{0.0f, 1.0f}}, Alpha{{0.0f, 1.0f}};
		TEventPoints             Rotation{{0.0f, 0.0f}};
		std::vector<std::string> vecTextures;	// "TextureFiles", quoted
	};

	struct SParticleGroup
	{
		float                       fStartTime = 0.0f;
		std::vector<SPositionEvent> vecPositions;
		bool                        bEmitterGroup = true;	// false: the emitter keys stand in the element group
		SEmitterProperty            kEmitter;
		SParticleProperty           kParticle;
		std::vector<std::string>    vecOmit;	// keys (lower case) left out of either group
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
		float                       fRadius = 0.0f;		// left out when 0
		std::vector<float>          vecSpherePosition;	// written as given when not empty
		std::vector<SParticleGroup> vecParticles;		// written before the meshes
		std::vector<SMeshGroup>     vecMeshes;
		std::string             strExtra;			// raw text appended at the root (other groups)
		std::vector<SLightGroup> vecLights;			// after the meshes, before the extra text
	};

	std::string WriteScript(const SScript& c_rkScript);
}
