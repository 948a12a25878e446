/*
 * Turns a motion data file into one pooled object and sorts motion indices into broad types.
 * LoadMotionData reads the top-level keys, then walks the child groups and fills the fields that
 * belong to each group name it knows, handing event groups to __LoadMotionEventData and finishing
 * with the sound script. SetName works apart from the file and needs just the index. Loading does
 * not reset the object first, so it expects a fresh one or one that has been through Destroy, and
 * after a failed load the fields read so far stay filled.
 */
#include "actor/RaceMotionData.h"

#include "base/Debug.h"
#include "base/Pool.h"
#include "base/TextFileLoader.h"

#include <algorithm>

namespace
{
	// A function-local static is built at the first call, so the pool does not depend on the order
	// in which static objects of other files are constructed.
	CDynamicPool<CRaceMotionData>& GetPool()
	{
		static CDynamicPool<CRaceMotionData> s_kPool;
		return s_kPool;
	}

	// The motion type of a motion index; false for an index the table does not know.
	bool MotionTypeOfIndex(uint32_t dwIndex, CRaceMotionData::EMotionType* peType)
	{
		using M = CRaceMotionData;
		struct SRange { uint32_t dwFirst, dwLast; M::EMotionType eType; };
		// Both ends are inclusive and the ranges do not overlap, so their order has no effect.
		// Index 171 falls in 50 to 305 and is a skill. The gaps 39 to 49 and 332 to 342, and
		// everything above 351, have no type.
		static const SRange c_akRanges[] = {
			{0, 0, M::MOTION_TYPE_NONE},
			{1, 1, M::MOTION_TYPE_WAIT}, {22, 22, M::MOTION_TYPE_WAIT}, {32, 32, M::MOTION_TYPE_WAIT},
			{2, 3, M::MOTION_TYPE_MOVE},
			{13, 13, M::MOTION_TYPE_ATTACK},
			{14, 21, M::MOTION_TYPE_COMBO},
			{5, 5, M::MOTION_TYPE_DAMAGE}, {8, 8, M::MOTION_TYPE_DAMAGE},
			{6, 6, M::MOTION_TYPE_KNOCKDOWN}, {9, 9, M::MOTION_TYPE_KNOCKDOWN},
			{11, 12, M::MOTION_TYPE_DIE},
			{50, 305, M::MOTION_TYPE_SKILL},
			{7, 7, M::MOTION_TYPE_STANDUP}, {10, 10, M::MOTION_TYPE_STANDUP},
			{4, 4, M::MOTION_TYPE_EVENT}, {23, 25, M::MOTION_TYPE_EVENT}, {33, 38, M::MOTION_TYPE_EVENT},
			{306, 331, M::MOTION_TYPE_EVENT}, {343, 351, M::MOTION_TYPE_EVENT},
			{26, 31, M::MOTION_TYPE_FISHING},
		};
		for (const SRange& c_rk : c_akRanges)
		{
			if (dwIndex >= c_rk.dwFirst && dwIndex <= c_rk.dwLast)
			{
				*peType = c_rk.eType;
				return true;
			}
		}
		return false;
	}
}

CRaceMotionData::CRaceMotionData() = default;
CRaceMotionData::~CRaceMotionData() = default;

CRaceMotionData* CRaceMotionData::New()
{
	return GetPool().Alloc();
}

void CRaceMotionData::Delete(CRaceMotionData* pkData)
{
	if (!pkData)
		return;
	// Cleared before it goes back, which releases the events and sounds now and not when the
	// object is next used.
	pkData->Destroy();
	GetPool().Free(pkData);
}

void CRaceMotionData::DestroySystem()
{
	GetPool().Destroy();
}

void CRaceMotionData::Destroy()
{
	m_MotionEventDataVector.clear();
	m_SoundInstanceVector.clear();
	m_eType                = MOTION_TYPE_NONE;
	m_dwMotionIndex        = 0;
	m_isAttackingMotion    = 0;
	m_iLoopCount           = 0;
	m_fMotionDuration      = 0.0f;
	m_isAccumulationMotion = 0;
	m_v3Accumulation       = SVector3();
	m_isComboMotion        = 0;
	m_fPreInputTime = m_fDirectInputTime = m_fInputLimitTime = 0.0f;
	m_isLoopMotion         = 0;
	m_fLoopStartTime = m_fLoopEndTime = 0.0f;
	m_bAttackingDataEnable = false;
	m_MotionAttackData     = NRaceData::SMotionAttackData();
	m_bCancelEnableSkill   = 0;
	m_hasSplashEvent       = 0;
}

void CRaceMotionData::SetName(uint32_t dwIndex)
{
	m_dwMotionIndex = dwIndex;
	EMotionType eType;
	if (MotionTypeOfIndex(dwIndex, &eType))
		m_eType = eType;
	else
		TraceError("CRaceMotionData::SetName - UNKNOWN NAME %d", int(dwIndex));
	// Worked out from m_eType, not from the index: after an unknown index the old type is still in
	// place and decides the flag.
	m_isAttackingMotion = (m_eType == MOTION_TYPE_ATTACK || m_eType == MOTION_TYPE_COMBO || m_eType == MOTION_TYPE_SKILL) ? 1 : 0;
}

bool CRaceMotionData::LoadMotionData(const char* c_szFileName)
{
	CTextFileLoader* pkLoader = GetTextFileLoader(c_szFileName);
	if (!pkLoader || pkLoader->IsEmpty())
		return false;
	CTextFileLoader& rkLoader = *pkLoader;
	// The loader comes from a shared cache and carries a current node, so reading has to start
	// from the top whatever an earlier reader did with it.
	rkLoader.SetTopNode();

	if (!rkLoader.GetTokenString("motionfilename", &m_strMotionFileName))
		return false;
	if (!rkLoader.GetTokenFloat("motionduration", &m_fMotionDuration))
		return false;

	// The key is optional; without it the motion counts as having no displacement.
	const TTokenVector* pkAccumulation = nullptr;
	if (rkLoader.GetTokenVector("accumulation", &pkAccumulation))
	{
		// af below has room for exactly three floats, so the count is settled before the position
		// is read.
		if (pkAccumulation->size() != 3)
		{
			TraceError("CRaceMotioNData::LoadMotionData : syntax error on accumulation, vector size %d", int(pkAccumulation->size()));
			return false;
		}
		float af[3];
		rkLoader.GetTokenPosition("accumulation", af);
		m_v3Accumulation       = SVector3(af[0], af[1], af[2]);
		m_isAccumulationMotion = 1;
	}

	const uint32_t c_dwChildren = rkLoader.GetChildNodeCount();
	for (uint32_t i = 0; i < c_dwChildren; ++i)
	{
		if (!rkLoader.SetChildNodeByIndex(i))
			return false;
		// Each pass picks a child by its index under the top node, so the loader has to be back
		// there when the pass ends, including after an early return. A group name not handled
		// below is skipped without an error.
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		std::string strName;
		rkLoader.GetCurrentNodeName(&strName);

		if (strName == "comboinputdata")
		{
			m_isComboMotion = 1;
			if (!rkLoader.GetTokenFloat("preinputtime", &m_fPreInputTime))
				return false;
			if (!rkLoader.GetTokenFloat("directinputtime", &m_fDirectInputTime))
				return false;
			if (!rkLoader.GetTokenFloat("inputlimittime", &m_fInputLimitTime))
				return false;
		}
		else if (strName == "attackingdata")
		{
			m_bAttackingDataEnable = true;
			if (!NRaceData::LoadMotionAttackData(rkLoader, &m_MotionAttackData))
				return false;
		}
		else if (strName == "loopdata")
		{
			m_isLoopMotion = 1;
			// A missing count becomes -1, which differs from the 0 of a motion with no loop group.
			// The cancel flag may be missing as well, but both loop times are required.
			if (!rkLoader.GetTokenInteger("motionloopcount", &m_iLoopCount))
				m_iLoopCount = -1;
			if (!rkLoader.GetTokenInteger("loopcancelenable", &m_bCancelEnableSkill))
				m_bCancelEnableSkill = 0;
			if (!rkLoader.GetTokenFloat("loopstarttime", &m_fLoopStartTime))
				return false;
			if (!rkLoader.GetTokenFloat("loopendtime", &m_fLoopEndTime))
				return false;
		}
		else if (strName == "motioneventdata")
		{
			if (!__LoadMotionEventData(rkLoader))
				return false;
		}
	}

	// Sounds are optional: nothing that goes wrong in here makes the motion fail.
	__LoadSoundScript(c_szFileName);
	return true;
}

bool CRaceMotionData::__LoadMotionEventData(CTextFileLoader& rkLoader)
{
	uint32_t dwCount = 0;
	// A group without a count is accepted and adds no events.
	if (!rkLoader.GetTokenDoubleWord("motioneventdatacount", &dwCount))
		return true;
	m_MotionEventDataVector.clear();
	// Every event is a child group: a count above the children (two billion in a damaged file)
	// sizes nothing beyond them; the events that exist are read and kept, and the load reports
	// the missing ones.
	const uint32_t c_dwChildren = uint32_t(rkLoader.GetChildNodeCount());
	// With a count of 5 and 3 children, three events are read and the final comparison then
	// returns false.
	const uint32_t c_dwRecords  = std::min(dwCount, c_dwChildren);
	m_MotionEventDataVector.reserve(c_dwRecords);
	for (uint32_t j = 0; j < c_dwRecords; ++j)
	{
		if (!rkLoader.SetChildNodeNumbered("event", j))
			return false;
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		int iType = 0;
		if (!rkLoader.GetTokenInteger("motioneventtype", &iType))
			return false;
		std::unique_ptr<NMotionEvent::SMotionEventData> pkEvent = NMotionEvent::CreateMotionEvent(iType);
		if (!pkEvent)
			return false;
		if (iType == NMotionEvent::MOTION_EVENT_TYPE_SPECIAL_ATTACKING)
			m_hasSplashEvent = 1;
		// An event missing some of its own keys keeps what it read; the file still loads.
		pkEvent->Load(rkLoader);
		// Written after Load, so the type read above stands whatever Load stored.
		pkEvent->iType = iType;
		// pkEvent is null once it has been moved into the vector. The event itself stays where it
		// is on the heap, so this plain pointer remains good for the remaining fields.
		NMotionEvent::SMotionEventData* pkKept = pkEvent.get();
		m_MotionEventDataVector.push_back(std::move(pkEvent));
		if (!rkLoader.GetTokenFloat("startingtime", &pkKept->fStartingTime))
			return false;
		pkKept->iStartingFrame = NMotionEvent::StartingFrameOfTime(pkKept->fStartingTime);
	}
	return dwCount <= c_dwChildren;
}

void CRaceMotionData::__LoadSoundScript(const std::string& c_rstrMotionDataFileName)
{
	// The leading :: is needed because the class has a getter of the same name without parameters,
	// which would hide the global function.
	m_strSoundScriptFileName = ::GetSoundScriptFileName(c_rstrMotionDataFileName);
	// Cleared ahead of the early returns, so a missing or unreadable script leaves an empty list
	// and not the sounds of an earlier load.
	m_SoundInstanceVector.clear();
	if (m_strSoundScriptFileName.empty())
		return;
	std::vector<SSoundScriptEntry> kEntries;
	if (!LoadMotionSoundData(m_strSoundScriptFileName.c_str(), kEntries))
		return;
	SoundDataToInstances(kEntries, m_SoundInstanceVector);
}
