// The character instance: its pool, creation, race, parts and mount.
#include "game/InstanceBase.h"

#include "base/Debug.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "effect/EffectManager.h"
#include "game/AbstractGuild.h"
#include "game/GameSwitches.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "game/PythonPlayerEventHandler.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"

#include <cstdio>

// While null, __Note does nothing, so notes cost almost nothing in normal play.
CInstanceBase::IRecorder*  CInstanceBase::ms_pkRecorder = nullptr;
// Holds every instance New has allocated, in use or not, and is the list that owns them; the free
// list below is a subset waiting for reuse.
std::list<CInstanceBase*>  CInstanceBase::ms_kAllList;
std::list<CInstanceBase*>  CInstanceBase::ms_kFreeList;
uint32_t                   CInstanceBase::ms_dwUpdateCounter = 0;
uint32_t                   CInstanceBase::ms_dwRenderCounter = 0;
std::atomic<uint32_t>      CInstanceBase::ms_dwDeformCounter{0};

namespace
{
	// One creation or part step: timed for the load statistics and noted for the harness.
	class CInstanceStep
	{
	public:
		// The scope member times until this object dies, so the braces around a step in the
		// callers decide what is measured.
		CInstanceStep(const CInstanceBase& c_rkInstance, const char* c_szStep, const char* c_szLabel) : m_kScope(c_szStep, c_szLabel)
		{
			c_rkInstance.NoteStep(c_szStep);
		}

	private:
		CLoadTimingScope m_kScope;
	};
}

bool IsAnchoredObjectRaceNumber(uint32_t dwRace)
{
	// Both ends are included. For these races Create reads coordinates out of the affect flag
	// words instead of flags.
	return dwRace >= 14201 && dwRace <= 14204;
}

// ---------------------------------------------------------------------------------------------
// Pool and counters

CInstanceBase* CInstanceBase::New()
{
	// The instance returned last is reused first. It was reset by Delete on its way in, so nothing
	// has to be cleared here.
	if (!ms_kFreeList.empty())
	{
		CInstanceBase* pkInstance = ms_kFreeList.back();
		ms_kFreeList.pop_back();
		return pkInstance;
	}
	CInstanceBase* pkInstance = new CInstanceBase;
	ms_kAllList.push_back(pkInstance);
	return pkInstance;
}

void CInstanceBase::Delete(CInstanceBase* pkInstance)
{
	if (!pkInstance)
		return;
	// The reset comes before the instance joins the free list, because New hands it out as it is.
	// The memory stays allocated and listed in ms_kAllList. Pass each instance once per New: a
	// second entry in the free list would give it to two owners.
	pkInstance->Destroy();
	ms_kFreeList.push_back(pkInstance);
}

void CInstanceBase::DestroyAll()
{
	// The free instances are in this list too, so deleting from it alone frees each one exactly
	// once. Pointers obtained from New are invalid afterwards.
	for (CInstanceBase* pkInstance : ms_kAllList)
		delete pkInstance;
	ms_kAllList.clear();
	ms_kFreeList.clear();
}

void CInstanceBase::ResetPerFrameCount()
{
	ms_dwUpdateCounter = 0;
	ms_dwRenderCounter = 0;
	// Relaxed order is enough, as the store publishes no other data.
	ms_dwDeformCounter.store(0, std::memory_order_relaxed);
}

void CInstanceBase::GetInfo(std::string* pstrInfo)
{
	if (!pstrInfo)
		return;
	char szLine[128];
	// The pool figure counts the free instances, not all that exist.
	std::snprintf(szLine, sizeof(szLine), "Inst - UC %d, RC %d Pool - %d ", static_cast<int>(ms_dwUpdateCounter), static_cast<int>(ms_dwRenderCounter),
	              static_cast<int>(ms_kFreeList.size()));
	*pstrInfo = szLine;
}

// ---------------------------------------------------------------------------------------------
// Construction and reset

CInstanceBase::CInstanceBase()
{
	__Initialize();
}

CInstanceBase::CInstanceBase(CActorInstance* pkActor)
{
	// The actor has to be chosen before __Initialize, which sets its handler and resets it only if
	// it is the embedded one.
	if (pkActor)
		m_pkActor = pkActor;
	__Initialize();
}

CInstanceBase::~CInstanceBase()
{
	Destroy();
}

void CInstanceBase::__Note(const std::string& c_rstrWhat) const
{
	if (ms_pkRecorder)
		ms_pkRecorder->Note(*this, c_rstrWhat);
}

void CInstanceBase::__Initialize()
{
	// Runs from the constructors and again from Destroy. A member added to the class needs its
	// start value here, or a pooled instance carries the previous character's value into the next.
	// Effect ids are only zeroed, not detached, so whatever must be released has to be released
	// before this call.
	m_dwAffect15Effect = 0;
	m_dwSmokeEffect    = 0;
	m_kEffectContainer.clear();
	m_kAffectFlagContainer.Clear();
	m_dwLevel = m_dwEmpireID = m_dwGuildID = 0;
	m_dwShape = m_dwRace = m_dwVirtualNumber = 0;
	if (m_pkActor == &m_GraphicThingInstance)
		m_GraphicThingInstance.Initialize();
	// After the actor's own reset, which forgets its handler: an instance reports to the empty
	// one until a handler of its own is set (the worker pool transforms only those).
	m_pkActor->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
	m_dwTextTailAttached = 0;
	m_kTextTailState     = STextTailState();
	m_kFootstepPosition = SVector3(0.0f, 0.0f, 0.0f);
	m_kWalkSrc = m_kWalkDst = SVector3(0.0f, 0.0f, 0.0f);
	m_kMovementQueue.clear();
	m_DamageQueue.clear();
	m_dwWeaponRefineEffect = m_dwWeaponRefineEffect2 = m_dwArmorRefineEffect = 0;
	m_vecItemEffects.clear();
	for (uint32_t& r : m_adwWeaponShiningEffect)
		r = 0;
	for (uint32_t& r : m_adwArmorShiningEffect)
		r = 0;
	for (uint32_t i = 0; i < 4; ++i)
		m_adwColorSwapMarkA[i] = m_adwColorSwapMarkB[i] = 0;
	m_sAlignment = 0;
	m_dwRankPoints = m_dwMaxHP = 0;
	m_iHP = 0;
	m_byCvi = m_byHvi = 1;
	m_byPKMode = m_byVerified = m_isKiller = m_isPartyMember = 0;
	m_dwSyncFlag = 1;
	m_stName.clear();
	for (uint32_t& r : m_adwPartVnum)
		r = 0;
	for (uint32_t& r : m_adwCRCAffectEffect)
		r = 0;
	m_dwRotatingDirection = 0;
	m_lNetworkDelay = 0;
	m_dwNearbyVID = 0;
	m_dwCmdDeadline = 0;
	m_isGoing = 0;
	m_dwPendingCmd = m_dwPendingArg = m_dwPendingArg2 = 0;
	m_kPendingPoint = SVector3(0.0f, 0.0f, 0.0f);
	// A walk to a point keeps the turning speed: a new character turns at the base speed.
	m_fDstRot    = 0.0f;
	m_fMaxRotSpd = 1200.0f;
	m_fRotSpd    = m_fMaxRotSpd;
	m_dwOwnDamageToggle = 0;
	m_dwDuelMode = m_dwEmoticonTime = 0;
	m_dwEmoticonEffect = 0;
	m_isEmoticonShown  = 0;
	m_isAlwaysVisible = m_isHiddenByLimit = 0;
	m_iHeightCellX = m_iHeightCellY = 0;
	m_fCachedHeight      = 0.0f;
	m_isHeightCacheValid = 0;
	m_dwHeightTime       = 0;
	// The pointer is dropped, not deleted; Destroy frees the mount through DismountHorse first.
	m_kHorse.isMounting = false;
	m_kHorse.pkHorse    = nullptr;
}

void CInstanceBase::Destroy()
{
	// The releases come before __Initialize because they need the ids and pointers it wipes.
	DetachTextTail();
	DismountHorse();
	m_kMovementQueue.clear();
	ClearKeyedEffects();
	if (m_dwSmokeEffect)
		DetachEffect(m_dwSmokeEffect);
	// No distinguished pointer of the manager (main, selected, picked) outlives the reset.
	if (CPythonCharacterManager::IsInstance())
		CPythonCharacterManager::Instance().ForgetInstance(this);
	// An outside actor belongs to its owner: only the embedded one is reset with the instance.
	if (m_pkActor == &m_GraphicThingInstance)
		m_pkActor->ClearAttachingData();
	__Initialize();
}

// ---------------------------------------------------------------------------------------------
// Creation

bool CInstanceBase::Create(const SCreateRecord& c_rkCreate)
{
	if (IAbstractApplication* pkApp = IAbstractApplication::InstancePtr())
		pkApp->SkipRenderTimeSampling(300);

	// The type goes first: IsPC, IsPoly, IsWarp and IsWaypoint ask the actor for it, and the steps
	// below branch on them.
	m_pkActor->SetActorType(c_rkCreate.m_bType);
	SetVirtualID(c_rkCreate.m_dwVID);

	// Registered before the other steps, so __GetMainInstance already finds this character when
	// SetEmpireEffect asks for it.
	if (c_rkCreate.m_isMain)
	{
		if (CPythonCharacterManager::IsInstance())
			CPythonCharacterManager::Instance().SetMainInstancePtr(this);
		m_pkActor->SetMainActor();
		// The player's handler whatever the camera mode: the main character always reports its
		// moves, attacks and skills to the server.
		SetEventHandler(&CPythonPlayerEventHandler::GetSingleton());
		__Note("main");
	}

	{
		CInstanceStep kStep(*this, "kur SetRace", "kur SetRace: yukleme");
		// A failure undoes nothing here: the type, the VID and the main pointer stay as set until
		// Destroy resets the instance.
		if (!SetRace(c_rkCreate.m_dwRace))
		{
			__Note("race failed " + std::to_string(c_rkCreate.m_dwRace));
			return false;
		}
	}

	float fX = float(c_rkCreate.m_lPosX), fY = float(c_rkCreate.m_lPosY);
	float fHeightX = fX, fHeightY = fY;
	// An anchored object stands at its own x and y but takes the ground height of another point,
	// carried in the first two affect flag words. The cast to a signed int keeps negative
	// coordinates: the word 0xFFFFFF9C is read as -100.
	if (IsAnchoredObjectRace())
	{
		fHeightX = float(int32_t(c_rkCreate.m_kAffectFlags.GetWord(0)));
		fHeightY = float(int32_t(c_rkCreate.m_kAffectFlags.GetWord(1)));
	}
	SetPixelPosition(SVector3(fX, fY, __GetBackgroundHeight(fHeightX, fHeightY)));

	// Needs the position set above, which MountHorse copies to the horse, and comes before the
	// speeds below, which are passed on to an existing horse.
	if (c_rkCreate.m_dwMountVnum != 0)
		MountHorse(c_rkCreate.m_dwMountVnum);

	{
		CInstanceStep kStep(*this, "kur SetArmor", "kur SetArmor: yukleme");
		SetArmor(c_rkCreate.m_dwArmor);
	}

	if (IsPC())
	{
		{
			CInstanceStep kStep(*this, "kur SetHair", "kur SetHair: yukleme");
			SetHair(c_rkCreate.m_dwHair, 0.0f);
		}
		CInstanceStep kStep(*this, "kur SetWeapon", "kur SetWeapon: yukleme");
		SetWeapon(c_rkCreate.m_dwWeapon);
	}

	// A waypoint stays nameless, and a warp takes its name from the monster table with the
	// record's name as the fallback.
	if (IsWaypoint())
		m_stName.clear();
	else if (IsWarp())
		__SetNameFromMobTable(c_rkCreate.m_stName);
	else
		m_stName = c_rkCreate.m_stName;

	m_dwLevel    = c_rkCreate.m_dwLevel;
	m_dwGuildID  = c_rkCreate.m_dwGuildID;
	m_dwEmpireID = c_rkCreate.m_dwEmpireID;

	// The race number doubles as the virtual number. IsMineVein and IsAttackableBlockingObject
	// test it, so it has to be set before SetEmpireEffect runs.
	SetVirtualNumber(c_rkCreate.m_dwRace);
	SetRotation(c_rkCreate.m_fRot);
	SetAlignment(c_rkCreate.m_sAlignment);
	SetRankPoints(c_rkCreate.m_dwRankPoints);
	SetMaxHP(c_rkCreate.m_dwMaxHP);
	SetCvi(c_rkCreate.m_dwCvi);
	SetHvi(c_rkCreate.m_dwHvi);
	SetPKMode(c_rkCreate.m_byPKMode);
	SetVerified(c_rkCreate.m_byVerified);
	SetMoveSpeed(c_rkCreate.m_dwMovSpd);
	SetAttackSpeed(c_rkCreate.m_dwAtkSpd);

	// The character fades in from fully transparent; one in a wedding dress shape is not faded.
	if (!IsWeddingDressShape())
	{
		m_pkActor->SetAlpha(0.0f);
		m_pkActor->BlendAlphaValue(1.0f, 0.5f);
	}

	// For an anchored object these words are coordinates, used above for the height, and must not
	// be applied as affects.
	if (!IsAnchoredObjectRace())
	{
		CInstanceStep kStep(*this, "kur Affect", "kur Affect: yukleme");
		SetAffectFlagContainer(c_rkCreate.m_kAffectFlags);
	}

	{
		CInstanceStep kStep(*this, "kur TextTail", "kur TextTail: yukleme");
		AttachTextTail();
		RefreshTextTail();
	}

	{
		CInstanceStep kStep(*this, "kur Refresh", "kur Refresh: yukleme");
		uint16_t wMotion = 1;
		bool     isLoop  = true;
		// Bit 1 asks for the spawn appearance. The affects have to be applied by now for the
		// IsAffect test to see them. Characters other than players start with motion 25 played
		// once, all others with motion 1 in a loop.
		if (c_rkCreate.m_dwStateFlags & (1u << 1))
		{
			if (IsAffect(AFFECT_SPAWN))
				AttachSpecialEffect(EFFECT_SPAWN_APPEAR);
			if (!IsPC())
			{
				wMotion = 25;
				isLoop  = false;
			}
		}
		RefreshMotionMode(wMotion, isLoop);
	}

	{
		CInstanceStep kStep(*this, "kur diger (imparatorluk, eyer, ...)", "kur diger: yukleme");
		// The effect depends on m_dwEmpireID, the PK mode and the virtual number, all stored
		// above.
		SetEmpireEffect(c_rkCreate.m_dwEmpireID);
	}

	if (CPythonPlayer::IsInstance())
	{
		CPythonPlayer& rkPlayer = CPythonPlayer::Instance();
		// The test for an empty name keeps a nameless waypoint from matching a player whose name
		// is not set yet.
		if (!rkPlayer.GetName().empty() && rkPlayer.GetName() == m_stName)
		{
			rkPlayer.SetMainCharacterIndex(GetVirtualID());
			__Note("player main " + std::to_string(GetVirtualID()));
		}
	}

	RefreshCullingSphere();

	// Bit 0 marks a character that is already dead. Its motion is moved to the end so that it does
	// not play its fall on appearing, and this has to follow RefreshMotionMode, which starts a
	// motion of its own.
	if (c_rkCreate.m_dwStateFlags & 1u)
	{
		m_pkActor->Die();
		m_pkActor->SetMotionAtEnd();
		__Note("dead");
	}

	SetStateFlags(c_rkCreate.m_dwStateFlags);
	m_pkActor->SetHitEffect(GetRegisteredEffectID(EFFECT_HIT));

	// The monster table's tint: drawn in the modulate mode (render mode 3), the body times the
	// table's colour (bytes blue, green, red, alpha) held in the add colour member.
	if (!IsPC() && CPythonNonPlayer::IsInstance())
	{
		// A colour of 0 means no tint and leaves the render mode alone.
		if (const uint32_t c_dwColor = CPythonNonPlayer::Instance().GetMonsterColor(m_dwRace))
		{
			m_pkActor->SetModulateRenderMode();
			// For 0x80FF4020 this passes red 255/255, green 64/255, blue 32/255 and alpha 128/255,
			// about 1.0, 0.25, 0.13 and 0.5.
			m_pkActor->SetAddColor(float((c_dwColor >> 16) & 0xFF) / 255.0f, float((c_dwColor >> 8) & 0xFF) / 255.0f, float(c_dwColor & 0xFF) / 255.0f,
			                       float(c_dwColor >> 24) / 255.0f);
			__Note("tint " + std::to_string(c_dwColor));
		}
	}

	// Called for riders and walkers alike; without a horse it returns at once.
	AttachSaddle();

	// This race shows the symbol of the guild in the record, and only if the image file is on
	// disk; otherwise the actor keeps its own look.
	if (m_dwRace == 14200)
	{
		const std::string c_strSymbol = AbstractGuild().GetGuildSymbolFileName(m_dwGuildID);
		if (!c_strSymbol.empty() && CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExistOnDisk(c_strSymbol.c_str()))
		{
			m_pkActor->SetGuildSymbolImage(c_strSymbol.c_str());
			__Note("guild symbol " + c_strSymbol);
		}
	}
	return true;
}

void CInstanceBase::NoteStep(const char* c_szStep) const
{
	// __Note tests the recorder as well; testing here first avoids building the string when nobody
	// records.
	if (ms_pkRecorder)
		__Note(std::string("step ") + c_szStep);
}

// The monster table's name cut before its first blank; the record's name for a race the table
// lacks (or without a table).
void CInstanceBase::__SetNameFromMobTable(const std::string& c_rstrRecordName)
{
	m_stName = CPythonNonPlayer::IsInstance() ? CPythonNonPlayer::Instance().GetNameFromMobTable(m_dwRace, c_rstrRecordName)
	                                          : c_rstrRecordName;
}

void CInstanceBase::SetVirtualID(uint32_t dwVID)
{
	m_pkActor->SetVirtualID(dwVID);
}

uint32_t CInstanceBase::GetVirtualID() const
{
	return m_pkActor->GetVirtualID();
}

void CInstanceBase::SetEventHandler(CActorInstance::IEventHandler* pkHandler)
{
	// Null stands for the empty handler, so the actor is not left without one by this call.
	m_pkActor->SetEventHandler(pkHandler ? pkHandler : CActorInstance::IEventHandler::GetEmptyPtr());
}

void CInstanceBase::SetNameString(const char* c_szName, int iLength)
{
	// Exactly iLength bytes are copied, whether or not a zero byte comes earlier, so the caller
	// must provide that many.
	if (!c_szName || iLength < 0)
	{
		m_stName.clear();
		return;
	}
	m_stName.assign(c_szName, size_t(iLength));
}

void CInstanceBase::GetPixelPosition(SVector3* pkPixelPosition) const
{
	// The actor keeps y negated: an actor position of (100, -200, 0) is the pixel position (100,
	// 200, 0).
	const SVector3 c_kPosition = m_pkActor->GetPositionVectorRef();
	*pkPixelPosition = SVector3(c_kPosition.x, -c_kPosition.y, c_kPosition.z);
}

void CInstanceBase::SetPixelPosition(const SVector3& c_rkPixelPosition)
{
	m_pkActor->SetPixelPosition(c_rkPixelPosition.x, c_rkPixelPosition.y, c_rkPixelPosition.z);
}

float CInstanceBase::__GetBackgroundHeight(float fX, float fY) const
{
	IBackground* pkBackground = IBackground::InstancePtr();
	// Without a background the ground counts as height 0.
	return pkBackground ? pkBackground->GetHeight(fX, fY) : 0.0f;
}

bool CInstanceBase::__IsMap(const char* c_szName)
{
	IBackground* pkBackground = IBackground::InstancePtr();
	if (!pkBackground)
		return false;
	const char* c_szMap = pkBackground->GetCurrentMapName();
	return c_szMap && std::string(c_szMap) == c_szName;
}

CInstanceBase* CInstanceBase::__GetMainInstance() const
{
	return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstancePtr() : nullptr;
}

void CInstanceBase::RefreshCullingSphere()
{
	m_pkActor->RegisterCullingSphere();
}

// ---------------------------------------------------------------------------------------------
// Race, shape, hair and weapon

bool CInstanceBase::SetRace(uint32_t dwRace)
{
	// Stored before the actor tries to load, so after a failure m_dwRace already holds the refused
	// number while the glow ids are untouched.
	m_dwRace = dwRace;
	if (!m_pkActor->SetRace(dwRace))
		return false;
	// The glows belonged to the old race's parts; the actor let them go with its parts.
	m_dwWeaponRefineEffect = m_dwWeaponRefineEffect2 = m_dwArmorRefineEffect = 0;
	m_vecItemEffects.clear();
	for (uint32_t& r : m_adwWeaponShiningEffect)
		r = 0;
	for (uint32_t& r : m_adwArmorShiningEffect)
		r = 0;
	return true;
}

bool CInstanceBase::__ResolveArmorShape(uint32_t dwArmor, uint32_t* pdwShape, const CItemData** ppkItem) const
{
	*ppkItem  = nullptr;
	*pdwShape = dwArmor;
	// The outputs were given their fallbacks first, so each false return means "use the number
	// itself as the shape, there is no item". Numbers 0 and 1 are plain shapes and are not looked
	// up.
	if (dwArmor < 2 || !IsArmorSpecularEnable())
		return false;
	const CItemData* c_pkItem = __GetItemData(dwArmor);
	if (!c_pkItem)
		return false;
	*ppkItem  = c_pkItem;
	*pdwShape = __GetItemShape(*c_pkItem);
	return true;
}

void CInstanceBase::SetArmor(uint32_t dwArmor)
{
	uint32_t         dwShape = dwArmor;
	const CItemData* c_pkItem = nullptr;
	// c_pkItem is null on this path, so it must return before the item is used below.
	if (!__ResolveArmorShape(dwArmor, &dwShape, &c_pkItem))
	{
		ClearArmorRefineEffects();
		ClearArmorShiningEffects();
		SetShape(dwArmor, 0.0f);
		return;
	}
	{
		CInstanceStep kStep(*this, "alt zirh SetShape", "alt: yukleme");
		SetShape(dwShape, __GetItemSpecular(*c_pkItem));
	}
	CInstanceStep kStep(*this, "alt zirh efekt (refine/shining)", "alt: yukleme");
	AttachItemRefineEffects(*c_pkItem);
	AttachItemShiningEffects(*c_pkItem);
}

void CInstanceBase::SetShape(uint32_t dwShape, float fSpecular)
{
	// A poly character is drawn with shape 0, but m_dwShape below keeps the requested one. The two
	// can therefore differ, and ChangeShape compares with the stored value.
	if (IsPoly())
		m_pkActor->SetShape(0, 0.0f);
	else
		m_pkActor->SetShape(dwShape, fSpecular);
	m_dwShape = dwShape;
	m_adwPartVnum[0] = dwShape;
	__Note("shape " + std::to_string(dwShape));
}

bool CInstanceBase::ChangeShape(uint32_t dwArmor)
{
	uint32_t         dwShape = dwArmor;
	const CItemData* c_pkItem = nullptr;
	__ResolveArmorShape(dwArmor, &dwShape, &c_pkItem);
	// Shapes are compared, not item numbers: another armour that resolves to the current shape
	// changes nothing.
	if (dwShape == m_dwShape)
		return false;

	// SetRace below rebuilds the actor, so what has to survive is saved first. The flags are a
	// real copy because the container itself is emptied before they go back in.
	const CAffectFlagContainer c_kFlags = m_kAffectFlagContainer;
	const uint32_t c_dwRace   = m_dwRace;
	const uint32_t c_dwHair   = m_adwPartVnum[CActorInstance::PART_HAIR];
	const uint32_t c_dwWeapon = m_adwPartVnum[CActorInstance::PART_WEAPON];
	const float    c_fRot     = m_pkActor->GetRotation();
	const float    c_fAdvRot  = m_pkActor->GetAdvancingRotation();

	if (IsWalking())
		EndWalking(0.15f);
	ClearAffectEffects();
	if (!SetRace(c_dwRace))
		return false;
	// The parts go back on in the same order as in Create: armour, hair, weapon.
	SetArmor(dwArmor);
	SetHair(c_dwHair, 0.0f);
	SetWeapon(c_dwWeapon);
	SetRotation(c_fRot);
	SetAdvancingRotation(c_fAdvRot);
	AttachSaddle();
	// Follows SetWeapon because the motion mode is chosen from the weapon the actor carries.
	RefreshMotionMode(1, true);
	// Emptied first so that the saved flags are applied against an empty set, ClearAffectEffects
	// having removed their effects above.
	m_kAffectFlagContainer.Clear();
	SetAffectFlagContainer(c_kFlags);
	if (CActorInstance::IEventHandler* pkHandler = m_pkActor->GetEventHandler())
		pkHandler->OnChangeShape();
	return true;
}

void CInstanceBase::SetHair(uint32_t dwHair, float fSpecular)
{
	// The number is not stored either in this case, so m_adwPartVnum keeps its earlier hair.
	if (!IsHairColorEnable() || !IsPC())
		return;
	m_adwPartVnum[CActorInstance::PART_HAIR] = dwHair;
	if (const CItemData* c_pkItem = __GetItemData(dwHair))
		fSpecular = __GetItemSpecular(*c_pkItem);
	(void)fSpecular;
	m_pkActor->SetHair(dwHair);
	__Note("hair " + std::to_string(dwHair));
}

void CInstanceBase::ChangeHair(uint32_t dwHair)
{
	// An unchanged number returns early, so the running motion is not restarted for nothing.
	if (!IsHairColorEnable() || !IsPC() || m_adwPartVnum[CActorInstance::PART_HAIR] == dwHair)
		return;
	SetHair(dwHair, 0.0f);
	RefreshMotionMode(1, true);
}

bool CInstanceBase::IsWeaponAllowedForShape(uint32_t dwWeapon) const
{
	// Weapons 50201 to 50204 and the wedding dress shapes go only with each other. Weapon 0 is
	// thus "not allowed" with a dress, which does no harm: SetWeapon replaces a refused weapon by
	// 0 anyway.
	const bool c_isWeddingWeapon = dwWeapon >= 50201 && dwWeapon <= 50204;
	return IsWeddingDressShape() ? c_isWeddingWeapon : !c_isWeddingWeapon;
}

bool CInstanceBase::SetWeapon(uint32_t dwWeapon)
{
	// Returns false with the weapon part as it was; ChangeWeapon then leaves the motion alone.
	if (IsPoly() || IsWeaponlessShape())
		return false;
	// A weapon that does not fit the shape is replaced by none, and the call still counts as a
	// success.
	if (!IsWeaponAllowedForShape(dwWeapon))
		dwWeapon = 0;
	{
		CInstanceStep kStep(*this, "alt silah AttachWeapon", "alt: yukleme");
		m_pkActor->SetWeapon(dwWeapon, 0, 1);
		m_adwPartVnum[CActorInstance::PART_WEAPON] = dwWeapon;
		__Note("weapon " + std::to_string(dwWeapon));
	}
	CInstanceStep kStep(*this, "alt silah efekt (refine/shining)", "alt: yukleme");
	if (const CItemData* c_pkItem = __GetItemData(dwWeapon))
	{
		AttachItemRefineEffects(*c_pkItem);
		AttachItemShiningEffects(*c_pkItem);
	}
	else
	{
		ClearWeaponRefineEffects();
		ClearWeaponShiningEffects();
	}
	return true;
}

void CInstanceBase::ChangeWeapon(uint32_t dwWeapon)
{
	// Compared with the part the actor really carries, not with the stored number.
	if (dwWeapon == m_pkActor->GetPartIndex(CActorInstance::PART_WEAPON))
		return;
	if (SetWeapon(dwWeapon))
		RefreshMotionMode(1, true);
}

// ---------------------------------------------------------------------------------------------
// The mount

void CInstanceBase::__ClearHorse()
{
	// The mount is owned by this instance, which allocates it in MountHorse and frees it here.
	if (m_kHorse.pkHorse)
	{
		m_kHorse.pkHorse->ClearAttachingData();
		delete m_kHorse.pkHorse;
	}
	m_kHorse.pkHorse    = nullptr;
	m_kHorse.isMounting = false;
}

void CInstanceBase::DismountHorse()
{
	// The saddle and the rider's mount pointer have to go while the horse still exists; otherwise
	// the rider's actor would point to a deleted one.
	if (m_kHorse.pkHorse)
	{
		DetachSaddle();
		m_pkActor->SetMount(nullptr);
	}
	__ClearHorse();
}

void CInstanceBase::MountHorse(uint32_t dwMountRace)
{
	// Frees an earlier mount, so mounting twice does not leak the first horse.
	DismountHorse();

	CActorInstance* pkHorse = new CActorInstance;
	// The horse reports to the empty handler: moves and attacks are reported through the rider's.
	pkHorse->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
	if (!pkHorse->SetRace(dwMountRace))
	{
		delete pkHorse;
		__Note("horse failed " + std::to_string(dwMountRace));
		// Without a horse the rider stays in the mode its weapon gives: a rider on foot in the
		// horse mode could start no motion at all.
		RefreshMotionMode(1, true);
		return;
	}
	pkHorse->SetShape(0, 0.0f);
	pkHorse->SetHitEffect(GetRegisteredEffectID(EFFECT_HIT));
	pkHorse->SetAlpha(0.0f);
	pkHorse->BlendAlphaValue(1.0f, 0.5f);
	pkHorse->SetMoveSpeed(1.0f);
	pkHorse->SetAttackSpeed(1.0f);
	pkHorse->SetMotionMode(1);
	pkHorse->SetWaitMotion(0.15f);
	pkHorse->RefreshActorInstance();
	pkHorse->SetPosition(m_pkActor->GetPositionVectorRef());
	// Recorded only once the race has loaded, so after a failure the instance does not count as
	// mounted.
	m_kHorse.pkHorse    = pkHorse;
	m_kHorse.isMounting = true;

	// 9 is the horse mode SelectMotionMode gives without a special weapon. The next
	// RefreshMotionMode replaces it by the weapon's own, such as 10 for sub type 0.
	SetMotionMode(9);
	m_fMaxRotSpd = 1200.0f;
	m_pkActor->SetMount(pkHorse);
	// Position and both rotations are copied from the rider, so the pair starts out aligned.
	pkHorse->SetPosition(m_pkActor->GetPositionVectorRef());
	pkHorse->SetRotation(m_pkActor->GetRotation());
	pkHorse->SetAdvancingRotation(m_pkActor->GetAdvancingRotation());
	m_pkActor->SetWaitMotion(0.15f);
	m_pkActor->RefreshActorInstance();
	__Note("horse " + std::to_string(dwMountRace));
}

void CInstanceBase::AttachSaddle()
{
	if (!IsMountingHorse())
		return;
	// DetachSaddle has to name the same parts to undo this.
	m_kHorse.pkHorse->AttachModelInstance(CActorInstance::PART_MAIN, "saddle", *m_pkActor, CActorInstance::PART_MAIN);
}

void CInstanceBase::DetachSaddle()
{
	if (!IsMountingHorse())
		return;
	m_kHorse.pkHorse->DetachModelInstance(CActorInstance::PART_MAIN, *m_pkActor, CActorInstance::PART_MAIN);
}

void CInstanceBase::SetMoveSpeed(uint32_t dwPercent)
{
	// Too high a value becomes 0 instead of being cut to the limit: 150 gives a factor of 1.5,
	// 1100 gives 11.0 and 1101 gives 0. A negative number converted to unsigned ends here too.
	if (dwPercent > 1100)
		dwPercent = 0;
	m_pkActor->SetMoveSpeed(float(dwPercent) / 100.0f);
	// The horse takes the same factor, so rider and mount stay in step.
	if (IsMountingHorse())
		m_kHorse.pkHorse->SetMoveSpeed(float(dwPercent) / 100.0f);
}

void CInstanceBase::SetAttackSpeed(uint32_t dwPercent)
{
	// The same rule as in SetMoveSpeed: above 1100 the speed is 0, not the maximum.
	if (dwPercent > 1100)
		dwPercent = 0;
	m_pkActor->SetAttackSpeed(float(dwPercent) / 100.0f);
	if (IsMountingHorse())
		m_kHorse.pkHorse->SetAttackSpeed(float(dwPercent) / 100.0f);
}

// ---------------------------------------------------------------------------------------------
// Stored values

void CInstanceBase::SetAlignment(int32_t sAlignment)
{
	m_sAlignment = sAlignment;
	RefreshTextTailOf();
}

void CInstanceBase::SetRankPoints(uint32_t dwRankPoints)
{
	m_dwRankPoints = dwRankPoints;
	RefreshTextTailOf();
}

void CInstanceBase::SetVerified(uint8_t byVerified)
{
	m_byVerified = byVerified;
	ShowVerifiedBadge(byVerified != 0);
}

void CInstanceBase::SetStateFlags(uint32_t dwStateFlags)
{
	// Bit 3 is the killer mark and bit 4 the party mark: 0x08 sets the first only, 0x18 both. Bits
	// 0 and 1 are read by Create.
	SetKiller((dwStateFlags >> 3) & 1);
	SetPartyMember((dwStateFlags >> 4) & 1);
}

void CInstanceBase::SetExtraStateBits(uint8_t byBits)
{
	// The same bit positions as in SetStateFlags, taken from a single byte.
	SetKiller((byBits >> 3) & 1);
	SetPartyMember((byBits >> 4) & 1);
}

void CInstanceBase::SetKiller(uint8_t byKiller)
{
	// Compares the raw values, which works because both callers above reduce the bit to 0 or 1. An
	// unchanged mark does not refresh the text tail.
	if (m_isKiller == byKiller)
		return;
	m_isKiller = byKiller;
	RefreshTextTail();
}

void CInstanceBase::SetEmpireEffect(uint32_t dwEmpire)
{
	CInstanceBase* pkMain = __GetMainInstance();
	// The mark depends on who is looking, so without a main character none is attached. The early
	// returns here only skip attaching; they do not remove an effect that is already there.
	if (!pkMain)
		return;
	if (IsWarp() || m_pkActor->IsActorTypeFour() || IsEmpireEffectExemptRace() || IsMineVein())
		return;
	// A main character who is a game master passes for every empire. Otherwise, with the main
	// character in empire 1, a character of empire 1 gets no mark and one of empire 2 gets
	// EFFECT_EMPIRE + 2, unless the affect hides it.
	if (!pkMain->IsGameMaster() && (pkMain->GetEmpireID() == m_dwEmpireID || IsAffect(AFFECT_EUNHYEONG)))
		return;
	if (IsGameMaster())
		return;
	if (__IsMap("ruvak2_pvp_arena") || __IsMap("qrv_new_imp"))
		return;
	if (IsPC() && m_byPKMode == 11)
		return;
	if (__IsMap("ruvak2_map_t01"))
		return;
	AttachKeyedEffect(EFFECT_EMPIRE + dwEmpire);
}

// ---------------------------------------------------------------------------------------------
// Queries

bool CInstanceBase::IsPC() const               { return m_pkActor->GetActorType() == CActorInstance::TYPE_PC; }
bool CInstanceBase::IsNPC() const              { return m_pkActor->GetActorType() == CActorInstance::TYPE_NPC; }
bool CInstanceBase::IsEnemy() const            { return m_pkActor->GetActorType() == CActorInstance::TYPE_ENEMY; }
bool CInstanceBase::IsBlockingObject() const   { return m_pkActor->GetActorType() == CActorInstance::TYPE_DOOR; }
bool CInstanceBase::IsWarp() const             { return m_pkActor->GetActorType() == CActorInstance::TYPE_WARP; }
bool CInstanceBase::IsWaypoint() const         { return m_pkActor->GetActorType() == CActorInstance::TYPE_GOTO; }
bool CInstanceBase::IsBuilding() const         { return m_pkActor->GetActorType() == CActorInstance::TYPE_BUILDING; }
bool CInstanceBase::IsAnchoredObjectRace() const { return IsAnchoredObjectRaceNumber(m_dwRace); }

bool CInstanceBase::IsPoly() const
{
	const uint32_t c_dwType = m_pkActor->GetActorType();
	// A player type with a race number beyond the player races counts as poly as well, so IsPC and
	// IsPoly can both be true. The answer depends on m_dwRace and is settled only after SetRace.
	return c_dwType == CActorInstance::TYPE_POLY || (c_dwType == CActorInstance::TYPE_PC && m_dwRace >= PLAYER_RACE_COUNT);
}

bool CInstanceBase::IsMainInstance() const
{
	// Without a manager the main instance is null, so the answer is false.
	return __GetMainInstance() == this;
}

bool CInstanceBase::IsInSafe() const
{
	IBackground* pkBackground = IBackground::InstancePtr();
	if (!pkBackground)
		return false;
	const SVector3 c_kPosition = m_pkActor->GetPositionVectorRef();
	// The background wants a positive y while the actor keeps it negated: a y of -350.7 is looked
	// up as 350.
	return pkBackground->IsAttrOn(int(c_kPosition.x), int(c_kPosition.y < 0 ? -c_kPosition.y : c_kPosition.y), ATTRIBUTE_SAFE_ZONE);
}

bool CInstanceBase::IsAttackableBlockingObject() const
{
	// The number alone is not enough, the actor must also be of the door type. Both ends of the
	// range are included.
	return IsBlockingObject() && (m_dwVirtualNumber == 13000 || (m_dwVirtualNumber >= 30111 && m_dwVirtualNumber <= 30119));
}

bool CInstanceBase::IsMineVein() const
{
	return (m_dwVirtualNumber >= 20047 && m_dwVirtualNumber <= 20059) || (m_dwVirtualNumber >= 30301 && m_dwVirtualNumber <= 30305);
}

// The other of race 30000 or without an empire, and a game master on either side, count as of
// this character's empire; otherwise the two empires are compared.
bool CInstanceBase::IsSameEmpire(const CInstanceBase& c_rkOther) const
{
	// Only the other side is tested here, so the relation is not symmetric: with empire 0 here and
	// 2 there the answer is false, asked the other way round it is true.
	if (c_rkOther.m_dwRace == 30000 || c_rkOther.m_dwEmpireID == 0)
		return true;
	if (IsGameMaster() || c_rkOther.IsGameMaster())
		return true;
	return m_dwEmpireID == c_rkOther.m_dwEmpireID;
}

// ---------------------------------------------------------------------------------------------
// Motion mode and render mode

void CInstanceBase::SetMotionMode(uint16_t wMode)
{
	m_pkActor->SetMotionMode(wMode);
}

void CInstanceBase::RefreshMotionMode(uint16_t wMotion, bool isLoop)
{
	// Read from the actor, so a new weapon has to be set before this call for the mode to follow
	// it.
	const uint32_t   c_dwWeapon = m_pkActor->GetPartIndex(CActorInstance::PART_WEAPON);
	const CItemData* c_pkItem   = __GetItemData(c_dwWeapon);
	// 255 matches no case in SelectMotionMode, so a weapon without item data ends in the plain
	// modes, 1 on foot and 9 on a horse.
	uint32_t         dwType = 255, dwSubType = 255;
	if (c_pkItem)
		__GetItemType(*c_pkItem, &dwType, &dwSubType);
	// The mode comes before the motion because the motion number is started in the mode that is
	// current.
	SetMotionMode(SelectMotionMode(IsPoly(), m_dwShape, c_dwWeapon, dwType, dwSubType, IsMountingHorse()));
	if (isLoop)
		m_pkActor->InterceptMotionLoop(wMotion, 0.1f);
	else
		m_pkActor->InterceptMotionOnce(wMotion, 0.1f, 0, 1.0f);
	m_pkActor->RefreshActorInstance();
	__Note("mode " + std::to_string(m_pkActor->GetMotionMode()) + " motion " + std::to_string(wMotion) + (isLoop ? " loop" : " once"));
}

uint16_t CInstanceBase::SelectMotionMode(bool isPoly, uint32_t dwShape, uint32_t dwWeapon, uint32_t dwType, uint32_t dwSubType, bool isMounted)
{
	// The order of the tests is the priority: poly wins over everything, and shape 201 wins over
	// both the weapon and the mount.
	if (isPoly)
		return 1;
	if (dwShape == 201)
		return 16;
	// These weapons keep the plain modes whatever their type and sub type say, so they are caught
	// before the tests below.
	if (dwWeapon >= 29101 && dwWeapon <= 29110)
		return isMounted ? 9 : 1;
	if (dwType == 13)
		return isMounted ? 9 : 8;
	struct SModes
	{
		uint16_t wFoot, wHorse;
	};
	SModes kModes{1, 9};
	// Sub types n and n + 9 share a pair, and the horse mode is the foot mode plus 8: sub type 3
	// or 12 gives 3 on foot and 11 mounted. An unlisted sub type keeps the plain pair 1 and 9.
	switch (dwSubType)
	{
		case 0: case 9:  kModes = {2, 10}; break;
		case 1: case 10: kModes = {4, 12}; break;
		case 2: case 11: kModes = {5, 13}; break;
		case 3: case 12: kModes = {3, 11}; break;
		case 4: case 13: kModes = {7, 15}; break;
		case 5: case 14: kModes = {6, 14}; break;
		default: break;
	}
	return isMounted ? kModes.wHorse : kModes.wFoot;
}

void CInstanceBase::SetAddRenderMode()
{
	m_pkActor->SetAddRenderMode();
}
