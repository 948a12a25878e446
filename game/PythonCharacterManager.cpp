/*
 * Holds the characters of the scene: a map of live instances by VID, a list of those fading out,
 * and raw pointers to the main, selected and picked one. Instances leave the map at once or
 * through the fading list, and both ways end in __ReleaseInstance, which also drops the raw
 * pointers. UpdateAll drives a frame in a fixed order, from the instances' own updates to the
 * pick; DeformAll and RenderAll are separate calls over the same map and list. Instances
 * registered from outside are borrowed: they take part like the others but are not handed to
 * CInstanceBase::Delete.
 */
#include "game/PythonCharacterManager.h"

#include "actor/ActorInstance.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "effect/EffectCategory.h"
#include "effect/EffectManager.h"
#include "game/CharacterWorkerPool.h"
#include "game/GameSwitches.h"
#include "game/PythonPlayer.h"
#include "game/PythonTextTail.h"
#include "graphics/Camera.h"
#include "graphics/PythonGraphic.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractChat.h"
#include "ui/AbstractPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
	const char* const c_aszStepNames[CPythonCharacterManager::STEP_COUNT] = {
		"InstUpdate::State", "InstUpdate::Physics", "InstUpdate::Rotation", "InstUpdate::Combo", "InstUpdate::Accumulation",
		"InstUpdate::Height", "InstUpdate::AdvPoint", "InstUpdate::Attack", "InstUpdate::Movement", "InstUpdate::Motion",
		"InstUpdate::Horse", "InstUpdate::ComboProc", "InstUpdate::Damage", "ActorTransform::Update",
		"ActorTransform::TransformProcess", "ActorTransform::Transform", "ActorTransform::PointInstance", "ActorTransform::Shake",
		"ActorTransform::BoundingSphere", "ActorTransform::Attribute", "ActorUpdate::ThingLODTime", "ActorUpdate::AttachFx",
		"ActorUpdate::BlendAlpha", "ActorUpdate::CullSphere",
	};
	uint64_t s_aqwStepTicks[CPythonCharacterManager::STEP_COUNT] = {};

	// The display limit's tables by option level (a level above 3 counts as 0).
	constexpr float    c_afDisplayDistance[4] = {0.0f, 2000.0f, 3500.0f, 5000.0f};
	constexpr uint32_t c_auDisplayCount[4]    = {0, 80, 50, 30};
	// A shown character is hidden only past 1.1 times the distance, while a hidden one returns
	// within the plain distance. At 2000 that means 2200 to vanish and 2000 to return, so a
	// character on the edge does not flicker.
	constexpr float    c_fShownDistanceFactorSq = 1.21f;	// 1.1 on the distance
	// This too meets squared distances, so it is 0.8 on the distance: a shown player at 1000 ranks
	// as if at 800.
	constexpr float    c_fShownRankFactor       = 0.64f;

	uint32_t FrameMilliseconds() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec(); }

	bool IsCameraMode() { return CPythonPlayer::IsInstance() && CPythonPlayer::Instance().GetCameraMode(); }

	uint32_t GetTargetVID()
	{
		if (CPythonPlayer::IsInstance() && CPythonPlayer::Instance().GetTargetVID())
			return CPythonPlayer::Instance().GetTargetVID();
		IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
		return pkPlayer ? pkPlayer->GetTargetVID() : 0;
	}

	// Height is left out, so a character straight above another is at distance 0. The result is
	// squared; take the root before comparing it with a plain distance.
	float GroundDistanceSq(const CInstanceBase& a, const CInstanceBase& b)
	{
		const SVector3 c_kA = a.GetActorPosition(), c_kB = b.GetActorPosition();
		const float    dx = c_kA.x - c_kB.x, dy = c_kA.y - c_kB.y;
		return dx * dx + dy * dy;
	}

}

// ---------------------------------------------------------------------------------------------
// The step table

const char* CPythonCharacterManager::GetStepName(uint32_t uStep)
{
	return uStep < STEP_COUNT ? c_aszStepNames[uStep] : nullptr;
}

void CPythonCharacterManager::AddStepTicks(uint32_t uStep, uint64_t qwTicks)
{
	if (uStep < STEP_COUNT)
		s_aqwStepTicks[uStep] += qwTicks;
}

uint64_t CPythonCharacterManager::GetStepTicks(uint32_t uStep)
{
	return uStep < STEP_COUNT ? s_aqwStepTicks[uStep] : 0;
}

// Hands over what the steps have gathered and zeroes it, so each flush reports only the ticks
// since the one before. Steps without ticks are left out of the profile.
void CPythonCharacterManager::__FlushStepTimers()
{
	for (uint32_t i = 0; i < STEP_COUNT; ++i)
	{
		if (s_aqwStepTicks[i] == 0)
			continue;
		ProfAccumulateStep(c_aszStepNames[i], s_aqwStepTicks[i]);
		s_aqwStepTicks[i] = 0;
	}
}

// ---------------------------------------------------------------------------------------------
// Construction

CPythonCharacterManager::CPythonCharacterManager()
{
	m_kAliveInstWalkCursor = m_kAliveInstMap.end();
}

CPythonCharacterManager::~CPythonCharacterManager()
{
	Destroy();
}

void CPythonCharacterManager::Destroy()
{
	// The instances are released first, while the borrowed list still tells which ones are not to
	// be deleted. The resets below then leave no pointer or cursor from the old scene behind.
	DeleteAllInstances();
	CInstanceBase::DestroyAll();
	for (uint32_t& r : m_adwPointEffect)
		r = 0;
	m_isDisplayLimitActive   = false;
	m_isDisplayLimitDirty    = true;
	m_pkInstMain             = nullptr;
	m_pkInstPick             = nullptr;
	m_pkInstSelected         = nullptr;
	m_v2SelectedScreenPos    = SVector2();
	m_dwNextDisplayLimitTime = 0;
	m_kAliveInstWalkCursor   = m_kAliveInstMap.end();
	m_kPickCandidates.clear();
	m_kLastRenderOrder.clear();
}

// ---------------------------------------------------------------------------------------------
// Ownership

bool CPythonCharacterManager::__IsBorrowed(const CInstanceBase* c_pkInstance) const
{
	return std::find(m_kBorrowedList.begin(), m_kBorrowedList.end(), c_pkInstance) != m_kBorrowedList.end();
}

// The way out for an instance that leaves the map or the fading list. The raw pointers go first,
// since they would outlive it; a borrowed instance is then only struck from the list, as it
// belongs to someone else. Callers take it out of their container beforehand, except
// RegisterInstance, which overwrites the map entry straight afterwards.
void CPythonCharacterManager::__ReleaseInstance(CInstanceBase* pkInstance)
{
	__ClearDistinguished(pkInstance);
	auto it = std::find(m_kBorrowedList.begin(), m_kBorrowedList.end(), pkInstance);
	if (it != m_kBorrowedList.end())
	{
		m_kBorrowedList.erase(it);
		return;
	}
	CInstanceBase::Delete(pkInstance);
}

void CPythonCharacterManager::__ClearDistinguished(const CInstanceBase* c_pkInstance)
{
	if (!c_pkInstance)
		return;
	if (m_pkInstMain == c_pkInstance)
		m_pkInstMain = nullptr;
	if (m_pkInstSelected == c_pkInstance)
		m_pkInstSelected = nullptr;
	if (m_pkInstPick == c_pkInstance)
		m_pkInstPick = nullptr;
	m_kPickCandidates.erase(std::remove(m_kPickCandidates.begin(), m_kPickCandidates.end(), c_pkInstance), m_kPickCandidates.end());
}

// Drops the raw pointers and the pick candidate only; the map entry, the fading list and the
// borrowed mark stay.
void CPythonCharacterManager::ForgetInstance(const CInstanceBase* c_pkInstance)
{
	__ClearDistinguished(c_pkInstance);
}

// ---------------------------------------------------------------------------------------------
// Creation and removal

CInstanceBase* CPythonCharacterManager::CreateInstance(const CInstanceBase::SCreateRecord& c_rkCreate)
{
	CLoadTimingScope kTiming("kur toplam (CreateInstance)", "kur toplam: yukleme");
	ProfileScope     kZone("Chr::CreateInstance");

	// The instance enters the map before it is built, so it can be found by its VID while Create
	// runs. A failed Create therefore has to take it out again.
	CInstanceBase* pkInstance = RegisterInstance(c_rkCreate.m_dwVID);
	if (!pkInstance)
	{
		TraceError("CPythonCharacterManager::CreateInstance: VID[%d] - ALREADY EXIST\n", int(c_rkCreate.m_dwVID));
		return nullptr;
	}
	if (!pkInstance->Create(c_rkCreate))
	{
		TraceError("CPythonCharacterManager::CreateInstance VID[%d] Race[%d]", int(c_rkCreate.m_dwVID), int(c_rkCreate.m_dwRace));
		DeleteCharacterInstance(c_rkCreate.m_dwVID);
		return nullptr;
	}
	// This makes it the selected instance, not the main one, which is set by SetMainInstance.
	if (c_rkCreate.m_isMain)
		SelectCharacterInstance(c_rkCreate.m_dwVID);
	return pkInstance;
}

// Makes an owned, still unbuilt instance. Null means the VID is already live; an instance that is
// fading out does not block its VID, as only the map is checked.
CInstanceBase* CPythonCharacterManager::RegisterInstance(uint32_t dwVID)
{
	if (m_kAliveInstMap.count(dwVID))
		return nullptr;
	CInstanceBase* pkInstance = CInstanceBase::New();
	pkInstance->SetVirtualID(dwVID);	// an unbuilt instance answers to its VID too
	m_kAliveInstMap.emplace(dwVID, pkInstance);
	m_isDisplayLimitDirty = true;
	return pkInstance;
}

// Enters an instance that the caller goes on owning. A VID held by an owned instance is refused;
// one held by another borrowed instance passes to the new one, and the old one is let go without
// being deleted. Registering the same pair again succeeds and changes nothing.
bool CPythonCharacterManager::RegisterInstance(uint32_t dwVID, CInstanceBase* pkInstance)
{
	if (!pkInstance)
		return false;
	auto it = m_kAliveInstMap.find(dwVID);
	if (it != m_kAliveInstMap.end())
	{
		if (!__IsBorrowed(it->second))
			return false;
		if (it->second == pkInstance)
			return true;
		__ReleaseInstance(it->second);
		it->second = pkInstance;
	}
	else
		m_kAliveInstMap.emplace(dwVID, pkInstance);
	if (!__IsBorrowed(pkInstance))
		m_kBorrowedList.push_back(pkInstance);
	m_isDisplayLimitDirty = true;
	return true;
}

void CPythonCharacterManager::UnregisterInstance(uint32_t dwVID)
{
	auto it = m_kAliveInstMap.find(dwVID);
	if (it == m_kAliveInstMap.end() || !__IsBorrowed(it->second))
		return;
	// Erasing a map entry invalidates iterators to it, so a walk standing on this entry first
	// steps to the next one.
	if (m_kAliveInstWalkCursor == it)
		++m_kAliveInstWalkCursor;
	CInstanceBase* pkInstance = it->second;
	m_kAliveInstMap.erase(it);
	__ReleaseInstance(pkInstance);
}

void CPythonCharacterManager::DeleteCharacterInstance(uint32_t dwVID)
{
	auto it = m_kAliveInstMap.find(dwVID);
	if (it == m_kAliveInstMap.end())
	{
		Tracef("DeleteCharacterInstance: no vid by %d\n", int(dwVID));
		return;
	}
	if (m_kAliveInstWalkCursor == it)
		++m_kAliveInstWalkCursor;
	CInstanceBase* pkInstance = it->second;
	m_kAliveInstMap.erase(it);
	__ReleaseInstance(pkInstance);
}

// Turns a live instance into a fading one: it leaves the map, but m_kDeadInstList holds it until
// UpdateDeleting finds the fade over. The iterator is invalid on return, so a loop must take its
// successor beforehand, as UpdateAll does.
void CPythonCharacterManager::__MoveToDeleting(std::map<uint32_t, CInstanceBase*>::iterator it)
{
	CInstanceBase* pkInstance = it->second;
	const uint32_t c_dwVID    = it->first;
	pkInstance->DeleteBlendOut();
	// A fading instance is no longer main, selected or picked: the pointers would otherwise
	// outlive it once it goes back to the pool and comes back as another VID.
	if (m_pkInstPick == pkInstance)
		pkInstance->DetachSelectEffect();
	// Must come after the check above: it sets m_pkInstPick to null, and the select effect would
	// then stay attached.
	__ClearDistinguished(pkInstance);
	m_kDeadInstList.push_back(pkInstance);
	if (m_kAliveInstWalkCursor == it)
		++m_kAliveInstWalkCursor;
	m_kAliveInstMap.erase(it);
	if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
		pkPlayer->NotifyCharacterDead(c_dwVID);
}

void CPythonCharacterManager::DeleteInstanceByFade(uint32_t dwVID)
{
	auto it = m_kAliveInstMap.find(dwVID);
	if (it != m_kAliveInstMap.end())
		__MoveToDeleting(it);
}

void CPythonCharacterManager::DeleteAllInstances()
{
	// Each entry leaves the map before its reset runs, so the reset finds no stale entry.
	while (!m_kAliveInstMap.empty())
	{
		auto           it         = m_kAliveInstMap.begin();
		CInstanceBase* pkInstance = it->second;
		m_kAliveInstMap.erase(it);
		__ReleaseInstance(pkInstance);
	}
	// The loop erases without stepping the cursor on as the single removals do, so it is reset
	// here once for all of them.
	m_kAliveInstWalkCursor = m_kAliveInstMap.end();
	__DeleteDeadInstances();
}

void CPythonCharacterManager::__DeleteDeadInstances()
{
	while (!m_kDeadInstList.empty())
	{
		CInstanceBase* pkInstance = m_kDeadInstList.front();
		m_kDeadInstList.pop_front();
		__ReleaseInstance(pkInstance);
	}
}

// ---------------------------------------------------------------------------------------------
// Lookup

CInstanceBase* CPythonCharacterManager::GetInstancePtr(uint32_t dwVID) const
{
	auto it = m_kAliveInstMap.find(dwVID);
	return it == m_kAliveInstMap.end() ? nullptr : it->second;
}

// Both ask for a live entry, built or not; a fading instance answers to IsDeadVID instead. A VID
// can be live and fading at once, when a new instance has taken it over during the fade.
bool CPythonCharacterManager::IsRegisteredVID(uint32_t dwVID) const { return m_kAliveInstMap.count(dwVID) != 0; }
bool CPythonCharacterManager::IsAliveVID(uint32_t dwVID) const      { return m_kAliveInstMap.count(dwVID) != 0; }

bool CPythonCharacterManager::IsDeadVID(uint32_t dwVID) const
{
	for (const CInstanceBase* c_pkInstance : m_kDeadInstList)
		if (c_pkInstance->GetVirtualID() == dwVID)
			return true;
	return false;
}

CInstanceBase* CPythonCharacterManager::GetInstancePtrByName(const char* c_szName) const
{
	if (!c_szName)
		return nullptr;
	for (const auto& c_rkPair : m_kAliveInstMap)
		if (c_rkPair.second->GetNameString() == c_szName)
			return c_rkPair.second;
	return nullptr;
}

bool CPythonCharacterManager::GetPickedVID(uint32_t* pdwVID) const
{
	if (!m_pkInstPick)
		return false;
	if (pdwVID)
		*pdwVID = m_pkInstPick->GetVirtualID();
	return true;
}

bool CPythonCharacterManager::SetMainInstance(uint32_t dwVID)
{
	// An unknown VID leaves no main instance at all, whereas SelectCharacterInstance keeps its old
	// choice on a miss.
	m_pkInstMain = GetInstancePtr(dwVID);
	return m_pkInstMain != nullptr;
}

void CPythonCharacterManager::SelectCharacterInstance(uint32_t dwVID)
{
	CInstanceBase* pkInstance = GetInstancePtr(dwVID);
	if (!pkInstance)
	{
		Tracef("SelectCharacterInstance: no vid by %d\n", int(dwVID));
		return;
	}
	m_pkInstSelected = pkInstance;
}

// Opens a run of look-ups that must ask for VIDs in ascending order. With 3, 7 and 9 live, a start
// at 5 stands on 7; looking for 8 moves on to 9 and returns null, and looking for 9 then finds it.
// Asking for 7 after that returns null although it is live, because the look-ups never move the
// cursor back.
void CPythonCharacterManager::BeginOrderedWalk(uint32_t dwVID)
{
	m_kAliveInstWalkCursor = m_kAliveInstMap.lower_bound(dwVID);
}

CInstanceBase* CPythonCharacterManager::FindInOrderedWalk(uint32_t dwVID)
{
	while (m_kAliveInstWalkCursor != m_kAliveInstMap.end() && m_kAliveInstWalkCursor->first < dwVID)
		++m_kAliveInstWalkCursor;
	if (m_kAliveInstWalkCursor != m_kAliveInstMap.end() && m_kAliveInstWalkCursor->first == dwVID)
		return m_kAliveInstWalkCursor->second;
	return nullptr;
}

std::vector<CInstanceBase*> CPythonCharacterManager::GetInstancesInView() const
{
	// Takes every live instance in VID order, with no test against the view or the display limit.
	// The copy may be looped over while the map changes, but it does not keep its instances alive.
	std::vector<CInstanceBase*> vecInstances;
	vecInstances.reserve(m_kAliveInstMap.size());
	for (const auto& c_rkPair : m_kAliveInstMap)
		vecInstances.push_back(c_rkPair.second);
	return vecInstances;
}

CInstanceBase* CPythonCharacterManager::__FindByVIDOrSelected(uint32_t dwVID) const
{
	// NO_VID stands for the selected instance here, but for the main one in ShowPointEffect. The
	// result may be null either way.
	return dwVID == NO_VID ? m_pkInstSelected : GetInstancePtr(dwVID);
}

// ---------------------------------------------------------------------------------------------
// The frame

void CPythonCharacterManager::UpdateAll()
{
	// The order matters: the display limit measures positions as FrameUpdate left them, the
	// transforms follow, and the pick sees only instances that survived the distance removal. The
	// step times are flushed last, so they include all the work before.
	ProfileScope kZone("Chr::UpdateAll");
	CInstanceBase::ResetPerFrameCount();
	CInstanceBase* pkMain = m_pkInstMain;
	{
		ProfileScope kLoop("Chr::InstUpdateLoop");
		const bool c_isCameraMode = IsCameraMode();
		for (auto it = m_kAliveInstMap.begin(); it != m_kAliveInstMap.end();)
		{
			auto           itNext     = std::next(it);
			CInstanceBase* pkInstance = it->second;
			pkInstance->FrameUpdate();
			// Characters too far from the main one fade out, except in camera mode. The cast drops
			// the fraction, so an instance goes only once it is a full unit past the limit.
			if (!c_isCameraMode && pkMain && pkInstance != pkMain)
			{
				const float c_fDistance = std::sqrt(GroundDistanceSq(*pkInstance, *pkMain));
				if (int64_t(c_fDistance) > int64_t(FAR_REMOVAL_DISTANCE))
					__MoveToDeleting(it);
			}
			it = itNext;
		}
	}
	__UpdateDisplayLimit(pkMain);
	__UpdateEffectRange(pkMain);
	UpdateTransform();
	UpdateDeleting();
	Pick();
	__FlushStepTimers();
}

void CPythonCharacterManager::__UpdateEffectRange(CInstanceBase* pkMain)
{
	// The switch counts in hundreds of units: 15 gives a range of 1500 around the main instance.
	// With no main instance, or a switch of 0 or less, zeros are passed instead of skipping the
	// call.
	const int c_iRange = GetEffectRangeSwitch();
	if (pkMain && c_iRange > 0)
	{
		const SVector3 c_kPosition = pkMain->GetActorPosition();
		SetEffectRangeCulling(c_kPosition.x, c_kPosition.y, float(c_iRange) * 100.0f);
	}
	else
		SetEffectRangeCulling(0.0f, 0.0f, 0.0f);
}

void CPythonCharacterManager::__ShowAllByDisplayLimit()
{
	for (const auto& c_rkPair : m_kAliveInstMap)
		c_rkPair.second->SetHiddenByDisplayLimit(false);
}

// Sets the hidden flags from two limits, a distance for all kinds of characters and a head count
// for players. While active it works once per DISPLAY_LIMIT_PERIOD_MS, or sooner when a
// registration has marked it dirty; in between the flags stand.
void CPythonCharacterManager::__UpdateDisplayLimit(CInstanceBase* pkMain)
{
	// The unsigned casts let one comparison catch both ends: a switch of -1 becomes 4294967295,
	// which is above 3 and so counts as 0.
	uint32_t uRangeLevel = uint32_t(GetCharViewRangeSwitch()), uCountLevel = uint32_t(GetCharViewMaxSwitch());
	if (uRangeLevel > 3)
		uRangeLevel = 0;
	if (uCountLevel > 3)
		uCountLevel = 0;
	// With nothing to limit, the flags are cleared once, on leaving the active state, not on each
	// frame. The dirty mark makes the next active frame work at once.
	if (!pkMain || (uRangeLevel == 0 && uCountLevel == 0) || IsCameraMode())
	{
		if (m_isDisplayLimitActive)
		{
			__ShowAllByDisplayLimit();
			m_isDisplayLimitActive = false;
		}
		m_isDisplayLimitDirty = true;
		return;
	}

	const uint32_t c_dwNow = FrameMilliseconds();
	// The signed difference holds when the millisecond clock wraps: with the deadline at 0x10 and
	// the clock at 0xFFFFFFF0 it is -32, so still waiting, where a plain comparison would take the
	// deadline as passed.
	if (m_isDisplayLimitActive && !m_isDisplayLimitDirty && int32_t(c_dwNow - m_dwNextDisplayLimitTime) < 0)
		return;
	m_dwNextDisplayLimitTime = c_dwNow + DISPLAY_LIMIT_PERIOD_MS;
	m_isDisplayLimitActive   = true;
	m_isDisplayLimitDirty    = false;

	const float    c_fDistance = c_afDisplayDistance[uRangeLevel];
	const float    c_fLimitSq  = c_fDistance * c_fDistance;
	const uint32_t c_uCount    = c_auDisplayCount[uCountLevel];
	const uint32_t c_dwTarget  = GetTargetVID();
	IAbstractPlayer* pkPlayer  = IAbstractPlayer::InstancePtr();
	m_kDisplayRanking.clear();

	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		CInstanceBase* pkInstance = c_rkPair.second;
		// These stay visible at any distance and use up no place in the head count: with 30
		// players allowed, party members come on top of the 30.
		if (pkInstance == pkMain || pkInstance->IsAlwaysVisible() || pkInstance->IsDisplayLimitExempt() ||
		    (c_dwTarget != 0 && c_rkPair.first == c_dwTarget) || (pkPlayer && pkPlayer->IsPartyMemberByVID(c_rkPair.first)))
		{
			pkInstance->SetHiddenByDisplayLimit(false);
			continue;
		}
		const float c_fDistanceSq = GroundDistanceSq(*pkInstance, *pkMain);
		const bool  c_isShown     = !pkInstance->IsHiddenByDisplayLimit();
		// The distance is 0 when only the head count is on, and then nobody is hidden for being
		// far. At level 1 the squared limit is 4,000,000 for a hidden character and 4,840,000 for
		// a shown one.
		if (c_fDistance > 0.0f && c_fDistanceSq > (c_isShown ? c_fShownDistanceFactorSq * c_fLimitSq : c_fLimitSq))
		{
			pkInstance->SetHiddenByDisplayLimit(true);
			continue;
		}
		if (c_uCount == 0 || !pkInstance->IsPC())
		{
			pkInstance->SetHiddenByDisplayLimit(false);
			continue;
		}
		// A player whose IsShow is false takes no place and keeps its flag. Of the others, a shown
		// one at 1000 ranks with 640,000: a hidden one at 900 (810,000) stays behind it, one at
		// 700 (490,000) gets ahead.
		if (pkInstance->IsShow())
			m_kDisplayRanking.emplace_back(c_isShown ? c_fShownRankFactor * c_fDistanceSq : c_fDistanceSq, pkInstance);
	}

	if (c_uCount == 0)
		return;
	// With 45 ranked and 30 allowed, nth_element brings the 30 lowest ranks before itCut, in no
	// particular order, and the other 15 are hidden. A full sort is not needed, as only the side
	// of the cut counts. With 30 or fewer, itCut is end() and everyone is shown.
	auto itCut = m_kDisplayRanking.size() > c_uCount ? m_kDisplayRanking.begin() + c_uCount : m_kDisplayRanking.end();
	if (itCut != m_kDisplayRanking.end())
		std::nth_element(m_kDisplayRanking.begin(), itCut, m_kDisplayRanking.end(),
		                 [](const auto& a, const auto& b) { return a.first < b.first; });
	for (auto it = m_kDisplayRanking.begin(); it != m_kDisplayRanking.end(); ++it)
		it->second->SetHiddenByDisplayLimit(it >= itCut);
}

// Advancing and collision come first, then the worker pool gets the instances for their
// transforms. Without a main instance the first part is skipped, but the pool pass still runs.
void CPythonCharacterManager::UpdateTransform()
{
	ProfileScope kZone("Chr::UpdateTransform");
	if (m_pkInstMain)
	{
		ProfileScope kLoop("Chr::CheckAdvancingLoop");
		IBackground* pkBackground = IBackground::InstancePtr();
		for (const auto& c_rkPair : m_kAliveInstMap)
		{
			CInstanceBase* pkInstance = c_rkPair.second;
			if (!pkInstance->IsBuilt())
				continue;
			pkInstance->CheckAdvancing();
			if (pkBackground && pkInstance->IsPushed())
				pkBackground->CheckCollision(*pkInstance);
		}
		// The main instance gets a second check once everyone has advanced; in the loop its turn
		// came wherever its VID put it.
		if (pkBackground && m_pkInstMain && m_pkInstMain->IsBuilt() && m_pkInstMain->IsPushed())
			pkBackground->CheckCollision(*m_pkInstMain);
	}
	m_kLiveList.clear();
	for (const auto& c_rkPair : m_kAliveInstMap)
		m_kLiveList.push_back(c_rkPair.second);
	__StartDeformThreads();
	CCharacterWorkerPool::Instance().TransformPass(m_kLiveList, m_pkInstMain);
}

void CPythonCharacterManager::UpdateDeleting()
{
	ProfileScope kZone("Chr::UpdateDeleting");
	for (auto it = m_kDeadInstList.begin(); it != m_kDeadInstList.end();)
	{
		CInstanceBase* pkInstance = *it;
		// True means the fade still runs. Once it is over, the instance leaves the list first and
		// is then released.
		if (pkInstance->UpdateDeleting())
		{
			++it;
			continue;
		}
		it = m_kDeadInstList.erase(it);
		__ReleaseInstance(pkInstance);
	}
}

int CPythonCharacterManager::__StartDeformThreads()
{
	return CCharacterWorkerPool::Instance().Start();
}

// The zone "Chr::DeformAll" and the counts to the back end are the pool's.
void CPythonCharacterManager::DeformAll()
{
	// Filled again instead of reused, because instances may have left the map since
	// UpdateTransform. Fading ones go along in a list of their own, as RenderAll still draws them.
	m_kLiveList.clear();
	for (const auto& c_rkPair : m_kAliveInstMap)
		m_kLiveList.push_back(c_rkPair.second);
	m_kDeadList.assign(m_kDeadInstList.begin(), m_kDeadInstList.end());
	__StartDeformThreads();
	CCharacterWorkerPool::Instance().DeformPass(m_kLiveList, m_kDeadList, m_pkInstMain);
}

// The stable sort keeps characters with equal keys in the order they were listed, so their drawing
// order does not jump between frames.
void CPythonCharacterManager::__RenderSorted(std::vector<SRenderEntry>& rkList)
{
	std::stable_sort(rkList.begin(), rkList.end(), [](const SRenderEntry& a, const SRenderEntry& b) { return a.kKey < b.kKey; });
	for (const SRenderEntry& c_rk : rkList)
		c_rk.pkInstance->Render();
}

void CPythonCharacterManager::RenderAll()
{
	ProfileScope kZone("Chr::RenderAll");
	if (CStateManager::IsInstance())
	{
		// Whatever drew before may have left its own texture state. Stage 0 multiplies the
		// texture's colour with the current colour and takes alpha from the texture alone;
		// disabling stage 1 ends the chain there.
		CStateManager& rkState = CStateManager::Instance();
		rkState.SetTexture(0, nullptr);
		rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		rkState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
		rkState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
		rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		rkState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		rkState.SetTexture(1, nullptr);
		rkState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
		rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	}

	m_kRenderList.clear();
	for (const auto& c_rkPair : m_kAliveInstMap)
		m_kRenderList.push_back({c_rkPair.second->GetRenderSortKey(), c_rkPair.second});
	__RenderSorted(m_kRenderList);
	// Traces get a pass of their own, after the bodies of all live instances. The fading ones
	// below are drawn last, without a trace, and do not enter m_kLastRenderOrder.
	m_kLastRenderOrder.clear();
	for (const SRenderEntry& c_rk : m_kRenderList)
	{
		m_kLastRenderOrder.push_back(c_rk.pkInstance);
		c_rk.pkInstance->RenderTrace();
	}

	m_kRenderList.clear();
	for (CInstanceBase* pkInstance : m_kDeadInstList)
		m_kRenderList.push_back({pkInstance->GetRenderSortKey(), pkInstance});
	__RenderSorted(m_kRenderList);

	if (m_pkInstSelected && CPythonGraphic::IsInstance())
	{
		const SVector3 c_kPosition = m_pkInstSelected->GetActorPosition();
		CPythonGraphic::Instance().ProjectPosition(c_kPosition.x, c_kPosition.y, c_kPosition.z, &m_v2SelectedScreenPos.x,
		                                           &m_v2SelectedScreenPos.y);
	}
}

void CPythonCharacterManager::RenderCollision()
{
	for (const auto& c_rkPair : m_kAliveInstMap)
		c_rkPair.second->RenderCollision();
}

void CPythonCharacterManager::RenderMainCharacterShadow()
{
	if (m_pkInstMain)
		m_pkInstMain->RenderUntextured();
}

void CPythonCharacterManager::RenderAllCharacterShadows()
{
	for (const auto& c_rkPair : m_kAliveInstMap)
		c_rkPair.second->RenderUntextured();
}

// Collects the casters whose bounding sphere reaches into the light's square. With a half side of
// 1000 and a radius of 150, a centre at x 1100 passes (950) and one at 1200 does not (1050). Depth
// along the light is not tested, and the radius is used as it is, which fits a light view without
// scaling.
void CPythonCharacterManager::CollectShadowCasters(bool bMainOnly, const SMatrix& c_rkLightView, float fHalfSide, std::vector<CInstanceBase*>* pvecOut) const
{
	pvecOut->clear();
	auto Add = [&](CInstanceBase* pk) {
		if (!pk || !pk->CastsShadow())
			return;
		SVector3 kCenter, kLight;
		float    fRadius = 0.0f;
		pk->GetShadowCasterSphere(&kCenter, &fRadius);
		Vec3TransformCoord(&kLight, kCenter, c_rkLightView);
		if (std::fabs(kLight.x) - fRadius <= fHalfSide && std::fabs(kLight.y) - fRadius <= fHalfSide)
			pvecOut->push_back(pk);
	};
	if (bMainOnly)
		Add(m_pkInstMain);
	else
		for (const auto& c_rkPair : m_kAliveInstMap)
			Add(c_rkPair.second);
}

// ---------------------------------------------------------------------------------------------
// Picking

void CPythonCharacterManager::__SetPicked(CInstanceBase* pkWinner)
{
	// The old effect comes off before m_pkInstPick changes, since that pointer tells who wears it.
	// An unchanged winner is not detached, but gets the attach call again on each pick.
	if (m_pkInstPick && m_pkInstPick != pkWinner)
		m_pkInstPick->DetachSelectEffect();
	m_pkInstPick = pkWinner;
	if (pkWinner && !pkWinner->IsSelectEffectExempt())
		pkWinner->AttachSelectEffect();
}

namespace
{
	bool HasDirection(const SVector3& c_rk) { return c_rk.x != 0.0f || c_rk.y != 0.0f || c_rk.z != 0.0f; }
}

void CPythonCharacterManager::Pick()
{
	const SPickingRay& c_rkRay = CScreen::GetPickingRay();
	Pick(c_rkRay.v3RayOrigin, c_rkRay.v3RayDirection);
}

// Picks the nearest character whose model the ray hits, failing that the nearest whose body
// spheres it hits, and the main instance only when it is the sole candidate. A near character hit
// just in its spheres thus loses to a farther one hit in its model. A zero direction gives no
// candidates and so clears the pick.
void CPythonCharacterManager::Pick(const SVector3& c_rkOrigin, const SVector3& c_rkDirection)
{
	ProfileScope kZone("Chr::Pick");
	m_kPickCandidates.clear();
	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		CInstanceBase* pkInstance = c_rkPair.second;
		if (HasDirection(c_rkDirection) && pkInstance->IsBuilt() && pkInstance->CanPickInstance() &&
		    pkInstance->IntersectBodySpheres(c_rkOrigin, c_rkDirection))
			m_kPickCandidates.push_back(pkInstance);
	}

	CCamera* pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	// Without a camera the candidates stay in VID order, and the lowest VID goes first.
	if (pkCamera && m_kPickCandidates.size() > 1)
	{
		const SVector3 c_kEye = pkCamera->GetEye();
		// The eye's y is negated to bring it into the pixel positions' system, where y runs the
		// other way.
		const SVector3 c_kEyePixel(c_kEye.x, -c_kEye.y, c_kEye.z);
		auto DistanceSq = [&c_kEyePixel](const CInstanceBase* c_pk) {
			SVector3 k;
			c_pk->GetPixelPosition(&k);
			const float dx = k.x - c_kEyePixel.x, dy = k.y - c_kEyePixel.y, dz = k.z - c_kEyePixel.z;
			return dx * dx + dy * dy + dz * dz;
		};
		std::stable_sort(m_kPickCandidates.begin(), m_kPickCandidates.end(),
		                 [&DistanceSq](const CInstanceBase* a, const CInstanceBase* b) { return DistanceSq(a) < DistanceSq(b); });
	}

	CInstanceBase* pkWinner = nullptr;
	for (CInstanceBase* pkCandidate : m_kPickCandidates)
		if (pkCandidate != m_pkInstMain && pkCandidate->IntersectBodyModel(c_rkOrigin, c_rkDirection))
		{
			pkWinner = pkCandidate;
			break;
		}
	if (!pkWinner)
		for (CInstanceBase* pkCandidate : m_kPickCandidates)
			if (pkCandidate != m_pkInstMain)
			{
				pkWinner = pkCandidate;
				break;
			}
	if (!pkWinner && m_pkInstMain && std::find(m_kPickCandidates.begin(), m_kPickCandidates.end(), m_pkInstMain) != m_kPickCandidates.end())
		pkWinner = m_pkInstMain;
	__SetPicked(pkWinner);
}

uint32_t CPythonCharacterManager::PickAll()
{
	const SPickingRay& c_rkRay = CScreen::GetPickingRay();
	return PickAll(c_rkRay.v3RayOrigin, c_rkRay.v3RayDirection);
}

// A coarser test than Pick: it returns the lowest VID whose body spheres the ray hits, near or
// far, built or not, main instance included. The current pick is left alone.
uint32_t CPythonCharacterManager::PickAll(const SVector3& c_rkOrigin, const SVector3& c_rkDirection)
{
	if (!HasDirection(c_rkDirection))
		return NO_VID;
	for (const auto& c_rkPair : m_kAliveInstMap)
		if (c_rkPair.second->IntersectBodySpheres(c_rkOrigin, c_rkDirection))
			return c_rkPair.first;
	return NO_VID;
}

// ---------------------------------------------------------------------------------------------
// Group operations

void CPythonCharacterManager::RefreshAllPCTextTails()
{
	for (const auto& c_rkPair : m_kAliveInstMap)
		if (c_rkPair.second->IsPC())
			c_rkPair.second->RefreshTextTail();
}

void CPythonCharacterManager::RefreshAllGuildMark()
{
	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		CInstanceBase* pkInstance = c_rkPair.second;
		if (!pkInstance->IsPC())
			continue;
		pkInstance->ChangeGuild(pkInstance->GetGuildID());
		pkInstance->RefreshTextTail();
	}
}

// Tests every kind of character, not only players. An ID of 0 matches everyone whose guild ID is
// 0.
void CPythonCharacterManager::RefreshTextTailsOfGuilds(uint32_t dwGuildID1, uint32_t dwGuildID2)
{
	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		const uint32_t c_dwGuild = c_rkPair.second->GetGuildID();
		if (c_dwGuild == dwGuildID1 || c_dwGuild == dwGuildID2)
			c_rkPair.second->RefreshTextTail();
	}
}

// Does nothing unless the main instance is a game master. Players with the invisibility affect get
// their text tail attached anew and a white title in place of their own, and their affect effects
// are cleared; the chat then shows how many there were.
void CPythonCharacterManager::ShowAllPlayers()
{
	if (!m_pkInstMain || !m_pkInstMain->IsGameMaster())
		return;
	int iCount = 0;
	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		CInstanceBase* pkInstance = c_rkPair.second;
		if (!pkInstance)
			return;
		if (!pkInstance->IsPC() || !pkInstance->IsAffect(CInstanceBase::AFFECT_INVISIBILITY))
			continue;
		pkInstance->DetachTextTail();
		pkInstance->AttachTextTail();
		pkInstance->RefreshTextTail();
		if (CPythonTextTail::IsInstance())
		{
			static const float c_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
			CPythonTextTail::Instance().DetachTitle(c_rkPair.first);
			CPythonTextTail::Instance().AttachTitle(c_rkPair.first, "[INVISIBLE]", c_afWhite);
		}
		pkInstance->ClearAffectEffects();
		++iCount;
	}
	char szText[64];
	std::snprintf(szText, sizeof(szText), "%d people now isn't invisible", iCount);
	if (IAbstractChat* pkChat = IAbstractChat::InstancePtr())
		pkChat->AppendChat(IAbstractChat::CHAT_TYPE_INFO, szText);
}

void CPythonCharacterManager::RemoveAllPlayersTitle()
{
	if (!m_pkInstMain || !m_pkInstMain->IsGameMaster())
		return;
	int iCount = 0;
	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		if (!c_rkPair.second)
			return;
		if (!c_rkPair.second->IsPC())
			continue;
		if (CPythonTextTail::IsInstance())
			CPythonTextTail::Instance().DetachTitle(c_rkPair.first);
		// Counts each player, with a title or without.
		++iCount;
	}
	char szText[64];
	std::snprintf(szText, sizeof(szText), "%d people tags removed", iCount);
	if (IAbstractChat* pkChat = IAbstractChat::InstancePtr())
		pkChat->AppendChat(IAbstractChat::CHAT_TYPE_INFO, szText);
}

void CPythonCharacterManager::ShowPointEffect(uint32_t dwPointType, uint32_t dwVID)
{
	CInstanceBase* pkInstance = dwVID == NO_VID ? m_pkInstMain : GetInstancePtr(dwVID);
	if (!pkInstance)
		return;
	if (dwPointType == POINT_TYPE_LEVEL)
		pkInstance->AttachSpecialEffect(EFFECT_LEVELUP);
	else if (dwPointType == POINT_TYPE_SKILL)
		pkInstance->AttachSpecialEffect(EFFECT_SKILLUP);
}

// False means only that the index is out of range. Without a file name or an effect manager the
// slot keeps its value and the answer is still true.
bool CPythonCharacterManager::RegisterPointEffect(uint32_t uIndex, const char* c_szFileName)
{
	if (uIndex >= POINT_EFFECT_COUNT)
		return false;
	if (!c_szFileName || !CEffectManager::IsInstance())
		return true;
	CEffectManager::Instance().RegisterEffectWithID(c_szFileName, &m_adwPointEffect[uIndex], false);
	return true;
}

void CPythonCharacterManager::SetEmoticon(uint32_t dwVID, uint32_t dwEmoticon)
{
	if (CInstanceBase* pkInstance = __FindByVIDOrSelected(dwVID))
		pkInstance->SetEmoticon(dwEmoticon);
}

void CPythonCharacterManager::SetAffect(uint32_t dwVID, uint32_t dwAffect, bool isOn)
{
	if (CInstanceBase* pkInstance = __FindByVIDOrSelected(dwVID))
		pkInstance->SetAffect(dwAffect, isOn);
}

bool CPythonCharacterManager::IsPossibleEmoticon(uint32_t dwVID) const
{
	const CInstanceBase* c_pkInstance = __FindByVIDOrSelected(dwVID);
	return c_pkInstance && c_pkInstance->IsPossibleEmoticon();
}

// ---------------------------------------------------------------------------------------------
// The object manager

void CPythonCharacterManager::AdjustCollisionWithOtherObjects(CActorInstance* pkActor)
{
	if (!pkActor || !pkActor->IsPlayerType())
		return;
	for (const auto& c_rkPair : m_kAliveInstMap)
	{
		CActorInstance& rkOther = c_rkPair.second->GetActorInstanceRef();
		if (&rkOther == pkActor)
			continue;
		const uint32_t c_dwType = rkOther.GetActorType();
		// Players, NPCs and enemies are passed over, so only other types can hold the actor. The
		// first hit ends the search.
		if (c_dwType == CActorInstance::TYPE_PC || c_dwType == CActorInstance::TYPE_NPC || c_dwType == CActorInstance::TYPE_ENEMY)
			continue;
		if (!pkActor->TestAttackCollision(rkOther))
			continue;
		// A push of no length that lasts a second holds the actor where it stands.
		pkActor->GetPhysics().SetLastPosition(SVector3(0.0f, 0.0f, 0.0f), 1.0f);
		return;
	}
}

// ---------------------------------------------------------------------------------------------
// The interface's view

void CPythonCharacterManager::GetInstanceVIDs(std::vector<uint32_t>* pkVIDs)
{
	if (!pkVIDs)
		return;
	pkVIDs->clear();
	for (const auto& c_rkPair : m_kAliveInstMap)
		pkVIDs->push_back(c_rkPair.first);
}

bool CPythonCharacterManager::GetInstanceState(uint32_t dwVID, SCharacterState* pkState)
{
	// Looks among the live instances, so a fading one gives false. A null pkState is allowed when
	// only the answer matters.
	const CInstanceBase* c_pkInstance = GetInstancePtr(dwVID);
	if (!c_pkInstance)
		return false;
	if (pkState)
	{
		const CActorInstance& c_rkActor = c_pkInstance->GetActorInstanceRef();
		pkState->bDead         = c_pkInstance->IsDead();
		pkState->bTargetable   = c_pkInstance->IsBuilt() && c_pkInstance->CanPickInstance();
		pkState->bEnemy        = c_rkActor.IsEnemyType();
		pkState->bActorTypeTwo = c_rkActor.IsActorTypeTwo();
		pkState->bPC           = c_pkInstance->IsPC();
	}
	return true;
}

uint32_t CPythonCharacterManager::GetMainInstanceVID()
{
	return m_pkInstMain ? m_pkInstMain->GetVirtualID() : 0;
}

// ---------------------------------------------------------------------------------------------
// The rest

bool CPythonCharacterManager::WalkToPoint(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition, float fDegree)
{
	return rkInstance.MoveToDestPixelPosition(c_rkPixelPosition, fDegree);
}

void CPythonCharacterManager::GetInfo(std::string* pstInfo) const
{
	if (!pstInfo)
		return;
	char szLine[96];
	// The figures come from CInstanceBase, not from this manager's containers: the second one is
	// the size of its pool, not the number of instances fading out.
	std::snprintf(szLine, sizeof(szLine), "Actor: Container - Live %d, Dead %d", int(CInstanceBase::GetAllCount()), int(CInstanceBase::GetPoolSize()));
	*pstInfo = szLine;
}
