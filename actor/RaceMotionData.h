#pragma once
// One parsed motion data file: the animation it names, its length and displacement, its loop,
// combo input and attack descriptions, its timed motion events and the sounds of its ".mss"
// sound script. Taken from its pool, filled once, then only read while the motion plays.
#include "actor/MotionEvent.h"
#include "actor/RaceDataTypes.h"
#include "sound/SoundScript.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRaceMotionData
{
public:
	enum EMotionType
	{
		MOTION_TYPE_NONE,
		MOTION_TYPE_WAIT,
		MOTION_TYPE_MOVE,
		MOTION_TYPE_ATTACK,
		MOTION_TYPE_COMBO,
		MOTION_TYPE_DAMAGE,
		MOTION_TYPE_KNOCKDOWN,
		MOTION_TYPE_DIE,
		MOTION_TYPE_SKILL,
		MOTION_TYPE_STANDUP,
		MOTION_TYPE_EVENT,
		MOTION_TYPE_FISHING,
	};

	using TMotionEventVector = std::vector<std::unique_ptr<NMotionEvent::SMotionEventData>>;
	using TSoundInstanceVector = std::vector<SSoundFrameEntry>;

	CRaceMotionData();
	virtual ~CRaceMotionData();

	CRaceMotionData(const CRaceMotionData&)            = delete;
	CRaceMotionData& operator=(const CRaceMotionData&) = delete;

	static CRaceMotionData* New();
	static void             Delete(CRaceMotionData* pkData);	// cleared, back to the pool
	static void             DestroySystem();	// deletes the pooled objects (none in use)

	// Parses the file (through the shared parsed-file cache); false for a missing file, a missing
	// required key or group, a bad accumulation or an event type without a class.
	bool LoadMotionData(const char* c_szFileName);
	void SetName(uint32_t dwIndex);	// stores the index, derives the type and the attacking flag
	void Destroy();

	uint32_t           GetType() const                  { return m_eType; }
	uint32_t           GetMotionIndex() const           { return m_dwMotionIndex; }
	bool               IsAttackingMotion() const        { return m_isAttackingMotion != 0; }
	int                GetLoopCount() const             { return m_iLoopCount; }
	const std::string& GetMotionFileName() const        { return m_strMotionFileName; }
	const std::string& GetSoundScriptFileName() const   { return m_strSoundScriptFileName; }
	float              GetMotionDuration() const        { return m_fMotionDuration; }
	bool               IsAccumulationMotion() const     { return m_isAccumulationMotion != 0; }
	const SVector3&    GetAccumulationPosition() const  { return m_v3Accumulation; }
	bool               IsComboInputTimeData() const     { return m_isComboMotion != 0; }
	float              GetPreInputTime() const          { return m_fPreInputTime; }
	float              GetDirectInputTime() const       { return m_fDirectInputTime; }
	float              GetInputLimitTime() const        { return m_fInputLimitTime; }
	bool               IsLoopMotion() const             { return m_isLoopMotion != 0; }
	float              GetLoopStartTime() const         { return m_fLoopStartTime; }
	float              GetLoopEndTime() const           { return m_fLoopEndTime; }
	bool               isAttackingMotionData() const    { return m_bAttackingDataEnable; }
	int                IsCancelEnableSkill() const      { return m_bCancelEnableSkill; }
	bool               HasAttackEvent() const           { return m_hasSplashEvent != 0; }
	const NRaceData::SMotionAttackData& GetMotionAttackDataReference() const { return m_MotionAttackData; }
	const TMotionEventVector&   GetMotionEvents() const { return m_MotionEventDataVector; }
	const TSoundInstanceVector& GetSoundInstances() const { return m_SoundInstanceVector; }

private:
	bool __LoadMotionEventData(CTextFileLoader& rkLoader);
	void __LoadSoundScript(const std::string& c_rstrMotionDataFileName);

	EMotionType                  m_eType                = MOTION_TYPE_NONE;
	uint32_t                     m_dwMotionIndex        = 0;
	uint32_t                     m_isAttackingMotion    = 0;
	int                          m_iLoopCount           = 0;
	std::string                  m_strMotionFileName;
	std::string                  m_strSoundScriptFileName;
	float                        m_fMotionDuration      = 0.0f;
	uint32_t                     m_isAccumulationMotion = 0;
	SVector3                     m_v3Accumulation;
	uint32_t                     m_isComboMotion        = 0;
	float                        m_fPreInputTime        = 0.0f;
	float                        m_fDirectInputTime     = 0.0f;
	float                        m_fInputLimitTime      = 0.0f;
	uint32_t                     m_isLoopMotion         = 0;
	float                        m_fLoopStartTime       = 0.0f;
	float                        m_fLoopEndTime         = 0.0f;
	bool                         m_bAttackingDataEnable = false;
	NRaceData::SMotionAttackData m_MotionAttackData;
	int                          m_bCancelEnableSkill   = 0;
	TMotionEventVector           m_MotionEventDataVector;
	TSoundInstanceVector         m_SoundInstanceVector;
	uint32_t                     m_hasSplashEvent       = 0;
};
