#pragma once
// One kind of flying object, read from a flying data script (a group text file): its speed,
// spread, gravity and acceleration, homing, range, what it hits, its bomb effect and the effects
// and trails attached to it. Effect names are registered with the effect manager as they are
// read; their ids are the CRC-32 of the normalised names, whether or not the effect loads.
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CTextFileLoader;

class CFlyingData
{
public:
	enum EAttachType
	{
		FLY_ATTACH_TYPE_EFFECT = 1,	// the only kind that is instantiated
	};

	// How an attached effect moves with the object (any other value follows it as type 1).
	enum EFlyType
	{
		FLY_ATTACH_FOLLOW    = 1,	// at the object
		FLY_ATTACH_OFFSET    = 2,	// at a fixed distance, turned by the roll
		FLY_ATTACH_SINE      = 3,	// the distance swings: amplitude x sin(2 pi t / period)
		FLY_ATTACH_EXPONENT  = 4,	// the distance rises and dies away: amplitude x e^(-t/period) x t/period
	};

	struct SFlyingAttachData
	{
		int         iType       = 0;
		int         iFlyType    = 0;
		std::string strFilename;			// the attached effect script
		bool        bHasTail    = false;
		uint32_t    dwTailColor = 0;		// ARGB
		float       fTailLength = 0.0f;		// seconds of trail kept
		float       fTailSize   = 0.0f;		// width
		bool        bRectShape  = false;	// constant width instead of tapering
		float       fRoll       = 0.0f;		// degrees
		float       fDistance   = 0.0f;
		float       fPeriod     = 0.0f;		// seconds
		float       fAmplitude  = 0.0f;
	};

	CFlyingData();
	virtual ~CFlyingData();

	CFlyingData(const CFlyingData&)            = delete;
	CFlyingData& operator=(const CFlyingData&) = delete;

	// Reads the script through the pack manager; false (with an error line) when it cannot be
	// read or lacks "initialvelocity" or "range".
	bool LoadScriptFile(const char* c_szFileName);
	// The same over bytes already in memory, named c_szFileName (its folder anchors relative names).
	bool LoadScriptData(const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	void Destroy();							// no attach data, the defaults again
	void SetBombEffect(const char* c_szFileName);	// "" or null: none (id 0)

	const std::string& GetFileName() const            { return m_strFileName; }
	bool               IsSpreading() const            { return m_bSpreading; }
	bool               IsMaintainParallel() const     { return m_bMaintainParallel; }
	float              GetInitialVelocity() const     { return m_fInitVel; }
	float              GetConeAngle() const           { return m_fConeAngle; }
	float              GetRollAngle() const           { return m_fRollAngle; }
	const SVector3&    GetAngularVelocity() const     { return m_v3AngVel; }
	float              GetGravity() const             { return m_fGravity; }
	float              GetBombRange() const           { return m_fBombRange; }
	const std::string& GetBombEffectName() const      { return m_strBombEffectName; }
	uint32_t           GetBombEffectID() const        { return m_dwBombEffectID; }
	bool               IsHoming() const               { return m_bIsHoming; }
	float              GetHomingMaxAngle() const      { return m_fHomingMaxAngle; }
	float              GetHomingStartTime() const     { return m_fHomingStartTime; }
	bool               IsHitOnBackground() const      { return m_bHitOnBackground; }
	bool               IsHitOnAnotherMonster() const  { return m_bHitOnAnotherMonster; }
	int                GetPierceCount() const         { return m_iPierceCount; }
	float              GetMinimumQueryRadius() const  { return m_fCollisionSphereRadius; }
	float              GetRange() const               { return m_fRange; }
	const SVector3&    GetAcceleration() const        { return m_v3Accel; }
	size_t             GetAttachDataCount() const     { return m_AttachDataVector.size(); }
	const SFlyingAttachData& GetAttachDataReference(size_t i) const { return m_AttachDataVector[i]; }	// i below the count

private:
	void __Initialize();
	bool __Load(CTextFileLoader& rkLoader);
	std::string __ResolveName(const std::string& c_rstrName) const;	// relative to this file's folder unless global

	std::string                    m_strFileName;
	bool                           m_bSpreading;
	bool                           m_bMaintainParallel;
	float                          m_fInitVel;
	float                          m_fConeAngle;
	float                          m_fRollAngle;
	SVector3                       m_v3AngVel;
	float                          m_fGravity;
	float                          m_fBombRange;
	std::string                    m_strBombEffectName;
	uint32_t                       m_dwBombEffectID;
	bool                           m_bIsHoming;
	float                          m_fHomingMaxAngle;
	float                          m_fHomingStartTime;
	bool                           m_bHitOnBackground;
	bool                           m_bHitOnAnotherMonster;
	int                            m_iPierceCount;
	float                          m_fCollisionSphereRadius;
	float                          m_fRange;
	SVector3                       m_v3Accel;
	std::vector<SFlyingAttachData> m_AttachDataVector;
};

// The id of a flying data or effect file name: the case-insensitive CRC-32 of the normalised name.
uint32_t GetFlyingFileID(const std::string& c_rstrFileName);
