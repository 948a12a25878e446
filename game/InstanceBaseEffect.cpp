// The character instance: the special effect registry, affects and their effects, keyed
// effects, emoticons, name colours, titles, the PK mode, the displayed name and the pair keys.
#include "game/InstanceBase.h"

#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/PythonCharacterManager.h"
#include "net/PairKey.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractPlayer.h"

#include <algorithm>

// Per-character visuals run on tables shared by every instance. An effect type picks a row holding
// a bone and an effect id, so rows must be filled before anything is attached. Attaching returns
// an effect id that the instance keeps in a slot, since that id is the only handle for detaching.
// New affect flags are compared with the stored ones, and each changed bit goes through SetAffect
// to fill or empty its slot. Name colours are chosen as an index from map, PK mode, empire and the
// hashed pair keys, then looked up in the colour table.
std::string                     CInstanceBase::ms_astrAffectEffectAttachBone[EFFECT_NUM];
uint32_t                        CInstanceBase::ms_adwCRCAffectEffect[EFFECT_NUM] = {};
SVector4                        CInstanceBase::ms_akNameColor[NAMECOLOR_NUM];
SVector4                        CInstanceBase::ms_akTitleColor[TITLE_NUM];
std::map<uint32_t, std::string> CInstanceBase::ms_kTitleNameMap;
uint8_t                         CInstanceBase::ms_isEmpireNameMode = 0;
std::set<uint32_t>              CInstanceBase::ms_kDUELKeySet;
std::set<uint32_t>              CInstanceBase::ms_kPVPKeySet;
std::set<uint32_t>              CInstanceBase::ms_kGVGKeySet;

namespace
{
	const SVector4 c_kWhite{1.0f, 1.0f, 1.0f, 1.0f};

	// The tables start white; a static initialiser can't run the loop in the class's own file
	// order, so the first reader fills them.
	struct STableStart
	{
		STableStart() { CInstanceBase::ResetAppearanceTables(); }
	};
	// Must stay below the static tables and c_kWhite: objects in one source file are constructed
	// in order of definition, so the constructor finds them ready to fill.
	const STableStart s_kTableStart;

	// An exact, case-sensitive match. With no background or no map name yet, every map test is
	// false and callers fall through to their general rules.
	bool IsMap(const char* c_szName)
	{
		IBackground* pkBackground = IBackground::InstancePtr();
		const char*  c_szMap      = pkBackground ? pkBackground->GetCurrentMapName() : nullptr;
		return c_szMap && std::string(c_szMap) == c_szName;
	}

	uint32_t NowMs() { return GetServerMillisecond(); }
}

// Resets only the look of names and titles. The effect registry and the pair keys are left as they
// are.
void CInstanceBase::ResetAppearanceTables()
{
	for (SVector4& r : ms_akNameColor)
		r = c_kWhite;
	for (SVector4& r : ms_akTitleColor)
		r = c_kWhite;
	ms_kTitleNameMap.clear();
	ms_isEmpireNameMode = 0;
}

// ---------------------------------------------------------------------------------------------
// The registry

bool CInstanceBase::RegisterEffect(uint32_t eEftType, const char* c_szEftAttachBone, const char* c_szEftName, bool isCache)
{
	if (eEftType >= EFFECT_NUM)
		return false;
	// The bone is stored before the effect is registered, so it stays in the row even when
	// registration fails.
	ms_astrAffectEffectAttachBone[eEftType] = c_szEftAttachBone ? c_szEftAttachBone : "";
	// The manager gets the address of the table slot itself, so the id needs no copying
	// afterwards.
	uint32_t& rdwID = ms_adwCRCAffectEffect[eEftType];
	if (!CEffectManager::IsInstance() || !c_szEftName || !CEffectManager::Instance().RegisterEffectWithID(c_szEftName, &rdwID, isCache))
	{
		TraceError("CInstanceBase::RegisterEffect(eEftType=%d, c_szEftAttachBone=%s, c_szEftName=%s, isCache=%d) - Error", static_cast<int>(eEftType),
		           c_szEftAttachBone ? c_szEftAttachBone : "", c_szEftName ? c_szEftName : "", isCache ? 1 : 0);
		// A failed registration leaves 0 in place of whatever id the row held before.
		rdwID = 0;
		return false;
	}
	return true;
}

// Fills a row from an id the caller already has, without going through the effect manager.
void CInstanceBase::SetRegisteredEffect(uint32_t eEftType, const char* c_szBone, uint32_t dwEffectID)
{
	if (eEftType >= EFFECT_NUM)
		return;
	ms_astrAffectEffectAttachBone[eEftType] = c_szBone ? c_szBone : "";
	ms_adwCRCAffectEffect[eEftType]         = dwEffectID;
}

// Empties the rows only. Effects already attached keep running, because instances hold their own
// ids for them.
void CInstanceBase::ClearEffectRegistry()
{
	for (std::string& r : ms_astrAffectEffectAttachBone)
		r.clear();
	for (uint32_t& r : ms_adwCRCAffectEffect)
		r = 0;
}

// The ranges interleave, so the edges matter: 361 gives 6, 362 gives 5 and 363 gives 4. The result
// 0 means no category, and __TagGlow then does nothing.
uint32_t CInstanceBase::GetGlowCategory(uint32_t dwEffectType)
{
	if ((dwEffectType >= 335 && dwEffectType <= 349) || (dwEffectType >= 363 && dwEffectType <= 380))
		return 4;
	if ((dwEffectType >= 350 && dwEffectType <= 354) || dwEffectType == 362)
		return 5;
	if ((dwEffectType >= 355 && dwEffectType <= 361) || (dwEffectType >= 381 && dwEffectType <= 483))
		return 6;
	return 0;
}

void CInstanceBase::__TagGlow(uint32_t dwEffectID, uint32_t dwCategory) const
{
	if (dwEffectID && dwCategory && CEffectManager::IsInstance())
		CEffectManager::Instance().SetEffectInstanceType(dwEffectID, uint8_t(dwCategory));
}

uint32_t CInstanceBase::AttachSpecialEffect(uint32_t eEftType)
{
	// The range test guards both table reads below. Every refusal returns 0, which the slots treat
	// as empty.
	if (IsAffect(AFFECT_INVISIBILITY) || eEftType >= EFFECT_NUM)
		return 0;
	// On these two maps the four listed effect types are withheld from other characters, while the
	// main instance still gets them.
	if ((IsMap("ruvak2_pvp_arena") || IsMap("qrv_new_imp")) && !IsMainInstance() &&
	    (eEftType == 74 || eEftType == 75 || eEftType == 96 || eEftType == 97))
		return 0;
	// The row's bone text has three forms: a weapon part name to be resolved on this actor, a
	// literal bone name, or empty, which passes a null bone.
	const std::string& c_rstrBone = ms_astrAffectEffectAttachBone[eEftType];
	const char*        c_szBone   = nullptr;
	if (c_rstrBone == "PART_WEAPON" || c_rstrBone == "PART_WEAPON_LEFT")
	{
		const uint32_t c_dwPart = c_rstrBone == "PART_WEAPON" ? CActorInstance::PART_WEAPON : CActorInstance::PART_WEAPON_LEFT;
		// The weapon bone is asked for at each attach, so it fits the actor as it is now. Without
		// a usable bone nothing is attached.
		if (!m_pkActor->GetAttachingBoneName(c_dwPart, &c_szBone) || !c_szBone || !*c_szBone)
			return 0;
	}
	else if (!c_rstrBone.empty())
		c_szBone = c_rstrBone.c_str();
	const uint32_t c_dwID = m_pkActor->AttachEffectByBone(CActorInstance::PART_MAIN, c_szBone, ms_adwCRCAffectEffect[eEftType]);
	__TagGlow(c_dwID, GetGlowCategory(eEftType));
	__Note("effect " + std::to_string(eEftType) + " #" + std::to_string(c_dwID));
	return c_dwID;
}

// Played once where the character stands now: the effect keeps that matrix and does not follow.
void CInstanceBase::CreateSpecialEffect(uint32_t eEftType)
{
	if (eEftType >= EFFECT_NUM || !CEffectManager::IsInstance())
		return;
	CEffectManager& rkEffects = CEffectManager::Instance();
	// Order matters: the instance is created under a free index, then selected, because the matrix
	// call takes no index and works on the selected instance. The index isn't kept, so the effect
	// can't be detached later through this class.
	const uint32_t  c_dwIndex = rkEffects.GetEmptyIndex();
	rkEffects.CreateEffectInstance(c_dwIndex, ms_adwCRCAffectEffect[eEftType]);
	if (rkEffects.SelectEffectInstance(c_dwIndex))
		rkEffects.SetEffectInstanceGlobalMatrix(m_pkActor->GetTransform());
	__Note("once effect " + std::to_string(eEftType));
}

uint32_t CInstanceBase::AttachLeftWeaponEffect(uint32_t eEftType)
{
	// An effect number the table has no id for attaches nothing (no dead record, no index).
	if (IsAffect(AFFECT_INVISIBILITY) || eEftType >= EFFECT_NUM || !ms_adwCRCAffectEffect[eEftType])
		return 0;
	// The row's own bone is ignored here: whatever was registered, the effect goes on the left
	// weapon's bone.
	const char* c_szBone = nullptr;
	if (!m_pkActor->GetAttachingBoneName(CActorInstance::PART_WEAPON_LEFT, &c_szBone) || !c_szBone || !*c_szBone)
		return 0;
	const uint32_t c_dwID = m_pkActor->AttachEffectByBone(CActorInstance::PART_MAIN, c_szBone, ms_adwCRCAffectEffect[eEftType]);
	__TagGlow(c_dwID, GetGlowCategory(eEftType));
	__Note("left effect " + std::to_string(eEftType) + " #" + std::to_string(c_dwID));
	return c_dwID;
}

void CInstanceBase::DetachEffect(uint32_t dwEffectID)
{
	// Zero is the empty-slot value, so callers may pass a slot without testing it. The slot isn't
	// changed here; a caller that keeps it must overwrite it.
	if (!dwEffectID)
		return;
	m_pkActor->DetachEffect(dwEffectID);
	__Note("detach #" + std::to_string(dwEffectID));
}

uint32_t CInstanceBase::AttachKeyedEffect(uint32_t eEftType)
{
	// One effect per type: asking again returns 0, not the id already held. GetKeyedEffect gives
	// the running one.
	if (m_kEffectContainer.count(eEftType))
		return 0;
	const uint32_t c_dwID = AttachSpecialEffect(eEftType);
	// The key is stored even if the attach returned 0, and counts as present until it is detached
	// or cleared.
	m_kEffectContainer[eEftType] = c_dwID;
	return c_dwID;
}

void CInstanceBase::DetachKeyedEffect(uint32_t eEftType)
{
	auto it = m_kEffectContainer.find(eEftType);
	if (it == m_kEffectContainer.end())
		return;
	DetachEffect(it->second);
	m_kEffectContainer.erase(it);
}

void CInstanceBase::ClearKeyedEffects()
{
	for (const auto& c_rkPair : m_kEffectContainer)
		DetachEffect(c_rkPair.second);
	m_kEffectContainer.clear();
}

uint32_t CInstanceBase::GetKeyedEffect(uint32_t dwType) const
{
	auto it = m_kEffectContainer.find(dwType);
	// Zero stands both for a type without a key and for a key whose attach was refused.
	return it == m_kEffectContainer.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Affects

void CInstanceBase::__SetAffect15(bool isVisible)
{
	if (isVisible)
	{
		// With the wedding dress shape, neither reach nor aura is changed. The hiding path below
		// has no such test, so the reach goes back to 1.0 whatever is worn.
		if (IsWeddingDressShape())
			return;
		// Detaching the old aura first keeps a repeated call from leaving two, since only one id
		// is remembered.
		DetachEffect(m_dwAffect15Effect);
		m_pkActor->SetRangeFactor(1.5f);
		// Motion mode 3 takes effect type 25, any other mode 24.
		m_dwAffect15Effect = AttachSpecialEffect(m_pkActor->GetMotionMode() == 3 ? 24 + 1 : 24);
		return;
	}
	m_pkActor->SetRangeFactor(1.0f);
	DetachEffect(m_dwAffect15Effect);
	m_dwAffect15Effect = 0;
}

void CInstanceBase::__SetTransparency(bool isVisible)
{
	if (!isVisible)
	{
		// Undoing is unconditional: full alpha and visible effects come back even if the shape
		// changed in the meantime.
		m_pkActor->BlendAlphaValue(1.0f, 1.0f);
		m_pkActor->SetAttachedEffectsHidden(CActorInstance::EFFECT_HIDE_TRANSPARENCY, false);
		return;
	}
	if (IsWeddingDressShape())
		return;
	// The main instance goes half transparent and keeps its attached effects, so the player can
	// still see it. Others fade to 0 and have their effects hidden too, or those would give away
	// the position.
	if (IsMainInstance())
	{
		m_pkActor->BlendAlphaValue(0.5f, 1.0f);
		return;
	}
	m_pkActor->BlendAlphaValue(0.0f, 1.0f);
	m_pkActor->SetAttachedEffectsHidden(CActorInstance::EFFECT_HIDE_TRANSPARENCY, true);
}

// The colour affects 49..52 and their partners 61..64: both set show one combined effect in
// the slot of the one set second. Whatever order they are cleared in, a set bit keeps its
// plain effect and a cleared bit has none.
bool CInstanceBase::__SetAffectColourPair(uint32_t eAffect, bool isVisible)
{
	// Numbers for i = 49: partner 61, mark index 0, plain effect types 76 for 49 and 88 for 61,
	// combined type 92. Setting the first of a pair matches no branch, so false is returned and
	// SetAffect attaches the plain effect.
	for (uint32_t i = 49; i <= 52; ++i)
	{
		const uint32_t c_uMark  = i - 49;
		const uint32_t c_uPair  = i + 12;
		uint32_t&      rdwOwn   = m_adwCRCAffectEffect[i];
		uint32_t&      rdwPair  = m_adwCRCAffectEffect[c_uPair];
		// The combined effect replaces the one already showing and takes over its slot. With 61
		// shown, setting 49 detaches slot 61, puts type 92 there and sets mark A; slot 49 gets
		// nothing.
		if (isVisible && eAffect == i && rdwPair)
		{
			DetachEffect(rdwPair);
			m_adwColorSwapMarkA[c_uMark] = 1;
			rdwPair = AttachSpecialEffect(i + 43);
			return true;
		}
		// The mirror case: with 49 shown, setting 61 puts type 92 in slot 49 and sets mark B. The
		// marks tell the clearing branches which slot holds the combined effect.
		if (isVisible && eAffect == c_uPair && rdwOwn)
		{
			DetachEffect(rdwOwn);
			m_adwColorSwapMarkB[c_uMark] = 1;
			rdwOwn = AttachSpecialEffect(i + 43);
			return true;
		}
		if (!isVisible && eAffect == c_uPair)
		{
			if (m_adwColorSwapMarkA[c_uMark])
			{
				// The combined effect sits in the partner's slot: i keeps its plain effect.
				DetachEffect(rdwPair);
				rdwPair = 0;
				m_adwColorSwapMarkA[c_uMark] = 0;
				// Relies on the flag container being up to date: the caller must store the changed
				// bit before calling SetAffect.
				if (m_kAffectFlagContainer.IsSet(i))
					rdwOwn = AttachSpecialEffect(i + 27);
				return true;
			}
			if (m_adwColorSwapMarkB[c_uMark])
			{
				// The combined effect sits in i's slot: i gets its plain effect back.
				DetachEffect(rdwOwn);
				rdwOwn = AttachSpecialEffect(i + 27);
				m_adwColorSwapMarkB[c_uMark] = 0;
				DetachEffect(rdwPair);
				rdwPair = 0;
				return true;
			}
			// No mark means a plain effect stood alone, so removing it is enough.
			if (rdwPair)
			{
				DetachEffect(rdwPair);
				rdwPair = 0;
				return true;
			}
		}
		if (!isVisible && eAffect == i)
		{
			if (m_adwColorSwapMarkB[c_uMark])
			{
				// The combined effect sits in i's slot: the partner gets its plain effect back.
				DetachEffect(rdwOwn);
				rdwOwn = 0;
				m_adwColorSwapMarkB[c_uMark] = 0;
				if (m_kAffectFlagContainer.IsSet(c_uPair))
					rdwPair = AttachSpecialEffect(i + 39);
				return true;
			}
			if (m_adwColorSwapMarkA[c_uMark])
			{
				// The combined effect sits in the partner's slot: the partner keeps its plain effect.
				DetachEffect(rdwPair);
				rdwPair = m_kAffectFlagContainer.IsSet(c_uPair) ? AttachSpecialEffect(i + 39) : 0;
				m_adwColorSwapMarkA[c_uMark] = 0;
				DetachEffect(rdwOwn);
				rdwOwn = 0;
				return true;
			}
			if (rdwOwn)
			{
				DetachEffect(rdwOwn);
				rdwOwn = 0;
				return true;
			}
		}
	}
	return false;
}

void CInstanceBase::SetAffect(uint32_t eAffect, bool isVisible)
{
	// Cases that return handle the affect completely. Those that break apply their state to the
	// actor and then go on to the effect slot below.
	switch (eAffect)
	{
		case AFFECT_GAME_MASTER:
			if (IsAffect(AFFECT_INVISIBILITY))
				return;
			break;
		case AFFECT_INVISIBILITY:
			if (isVisible)
			{
				m_pkActor->ClearAttachingEffect();
				// The keyed ids belong to the effects just cleared from the actor, so the map is
				// emptied with them and the same types can be attached again later.
				m_kEffectContainer.clear();
				DetachTextTail();
			}
			else
			{
				m_pkActor->BlendAlphaValue(1.0f, 1.0f);
				AttachTextTail();
				RefreshTextTail();
			}
			return;
		case AFFECT_STUN:
			m_pkActor->SetStunAffect(isVisible);
			break;
		case AFFECT_GEOMGYEONG:
			__SetAffect15(isVisible);
			return;
		case AFFECT_CHEONGEUN:
			m_pkActor->SetResistKnockBack(isVisible);
			break;
		case AFFECT_GYEONGGONG:
		case AFFECT_KWAESOK:
			// The effect starts only while walking. Clearing isn't filtered, so a running effect
			// is removed in any gait.
			if (isVisible && !IsWalking())
				return;
			break;
		case AFFECT_EUNHYEONG:
		case AFFECT_REVIVE_HIDDEN:
			__SetTransparency(isVisible);
			break;
		case 104:
			m_pkActor->SetSleepAffect(isVisible);
			break;
		default:
			break;
	}

	// This race gets the actor states above but no effect slot.
	if (m_dwRace == 30000)
		return;
	// Guards the slot array, which is indexed by the affect number below.
	if (eAffect >= AFFECT_NUM)
	{
		TraceError("CInstanceBase[VID:%d]::SetAffect(eAffect:%d<AFFECT_NUM:%d, isVisible=%d)", static_cast<int>(GetVirtualID()), static_cast<int>(eAffect),
		           AFFECT_NUM, isVisible ? 1 : 0);
		return;
	}
	if (eAffect >= 72 && eAffect <= 84)
		return;
	// The pairs go first because their slots may hold a combined effect, which the plain logic
	// below can't tell from an ordinary one.
	if (__SetAffectColourPair(eAffect, isVisible))
		return;
	// An occupied slot is left alone, so setting an affect twice doesn't stack effects. If the
	// attach returned 0, the slot stays empty and a later set tries again.
	uint32_t& rdwEffect = m_adwCRCAffectEffect[eAffect];
	if (isVisible && !rdwEffect)
		rdwEffect = AttachSpecialEffect(EFFECT_AFFECT + eAffect);
	else if (!isVisible && rdwEffect)
	{
		DetachEffect(rdwEffect);
		rdwEffect = 0;
	}
}

void CInstanceBase::SetAffectFlagContainer(const CAffectFlagContainer& c_rkAffectFlagContainer)
{
	if (IsBuilding())
		return;
	if (m_pkActor->IsActorTypeTwo())
	{
		// The flags are stored first because the tests below must see the new ones. The highest
		// group wins: affects 2 and 5 together give level 2, and affect 7 gives 3 whatever else is
		// set.
		m_kAffectFlagContainer = c_rkAffectFlagContainer;
		uint32_t dwLevel = 0;
		if (IsAffect(7))
			dwLevel = 3;
		else if (IsAffect(4) || IsAffect(5) || IsAffect(6))
			dwLevel = 2;
		else if (IsAffect(1) || IsAffect(2) || IsAffect(3))
			dwLevel = 1;
		DetachEffect(m_dwSmokeEffect);
		m_dwSmokeEffect = m_pkActor->AttachSmokeEffect(dwLevel);
		__Note("smoke " + std::to_string(dwLevel));
		return;
	}
	// Only bits that differ cause work or events, so sending the same flags again is harmless.
	// Bits are handled in ascending order, one stored at a time, so a pair such as 49 and 61
	// cleared together passes through a state where 61 alone is shown.
	for (uint32_t i = 0; i < AFFECT_NUM; ++i)
	{
		const bool c_isOld = m_kAffectFlagContainer.IsSet(i);
		const bool c_isNew = c_rkAffectFlagContainer.IsSet(i);
		if (c_isOld == c_isNew)
			continue;
		// The bit is stored first, so that the colour pairs see the state they leave.
		m_kAffectFlagContainer.Set(i, c_isNew);
		SetAffect(i, c_isNew);
		if (c_isNew)
			m_pkActor->SendEventSetAffect(i);
		else
			m_pkActor->SendEventResetAffect(i);
	}
	m_kAffectFlagContainer = c_rkAffectFlagContainer;
}

void CInstanceBase::ClearAffectEffects()
{
	if (m_pkActor->IsActorTypeTwo())
	{
		DetachEffect(m_dwSmokeEffect);
		m_dwSmokeEffect = 0;
	}
	else
	{
		for (uint32_t& rdwEffect : m_adwCRCAffectEffect)
		{
			DetachEffect(rdwEffect);
			rdwEffect = 0;
		}
		// The marks go with the slots: a mark left behind would send a later clear down the
		// combined-effect branch with nothing there to replace.
		for (uint32_t i = 0; i < 4; ++i)
			m_adwColorSwapMarkA[i] = m_adwColorSwapMarkB[i] = 0;
		// Affect 15 keeps its aura outside the slots, with the longer reach: both go with the
		// bit, or no later flags (without it) would ever take them away.
		__SetAffect15(false);
		// The stealth's fade and its hidden effects likewise: with the bit gone, no later flags
		// would bring the character back.
		if (IsAffect(AFFECT_EUNHYEONG) || IsAffect(AFFECT_REVIVE_HIDDEN))
			__SetTransparency(false);
		m_kAffectFlagContainer.Clear();
	}
	m_pkActor->SendEventClearAffects();
}

// ---------------------------------------------------------------------------------------------
// Emoticons

void CInstanceBase::SetEmoticon(uint32_t eEmoticon)
{
	if (eEmoticon >= EMOTICON_NUM)
	{
		TraceError("CInstanceBase[VID:%d]::SetEmoticon(eEmoticon:%d<EMOTICON_NUM:%d, isVisible=%d)", static_cast<int>(GetVirtualID()), static_cast<int>(eEmoticon),
		           EMOTICON_NUM, 0);
		return;
	}
	if (!IsPossibleEmoticon())
		return;
	// With a null bone, the offset of the actor's height puts the emoticon at the top of the
	// character.
	const SVector3 c_kOffset(0.0f, 0.0f, m_pkActor->GetHeight());
	m_dwEmoticonEffect = m_pkActor->AttachEffectByBone(CActorInstance::PART_MAIN, nullptr, ms_adwCRCAffectEffect[EFFECT_EMOTICON + eEmoticon], &c_kOffset);
	// The id, start time and shown flag are what IsPossibleEmoticon uses to hold back the next
	// one.
	m_dwEmoticonTime   = NowMs();
	m_isEmoticonShown  = 1;
	__Note("emoticon " + std::to_string(eEmoticon) + " #" + std::to_string(m_dwEmoticonEffect));
}

bool CInstanceBase::IsPossibleEmoticon() const
{
	if (CEffectManager::IsInstance() && m_dwEmoticonEffect)
	{
		for (const CActorInstance::SAttachingEffectInstance& c_rk : m_pkActor->GetAttachingEffectList())
		{
			// The stored index blocks only if this actor still lists it and the manager says it is
			// alive, so an index that has left the list doesn't count.
			if (c_rk.dwEffectIndex == m_dwEmoticonEffect && CEffectManager::Instance().IsAliveEffectInstance(c_rk.dwEffectIndex))
				return false;
		}
	}
	// Even when the effect ends early, 1000 ms must pass from its start. The unsigned difference
	// survives a clock wrap: from 0xFFFFFF00 to 0x100 is 512 ms, still too soon.
	if (!m_isEmoticonShown || NowMs() - m_dwEmoticonTime >= 1000)
		return true;
	Tracen("ELTimer_GetMSec() - m_dwEmoticonTime");
	return false;
}

// ---------------------------------------------------------------------------------------------
// Names, colours and titles

const SVector4& CInstanceBase::GetIndexedNameColor(int iIndex)
{
	// White also answers the -1 that GetNameColorIndex returns for characters without a colour
	// rule.
	if (iIndex < 0 || iIndex >= NAMECOLOR_NUM)
		return c_kWhite;
	return ms_akNameColor[iIndex];
}

bool CInstanceBase::RegisterNameColor(uint32_t uIndex, uint32_t r, uint32_t g, uint32_t b)
{
	if (uIndex >= NAMECOLOR_NUM)
		return false;
	// Channels are expected in 0..255 and aren't clamped: 255 becomes 1.0, while a larger value
	// would exceed it.
	ms_akNameColor[uIndex] = SVector4{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
	return true;
}

void CInstanceBase::SetEmpireNameMode(bool isEnable)
{
	ms_isEmpireNameMode = isEnable ? 1 : 0;
	if (isEnable)
	{
		// Entries 0 to 14 are working copies and 16 and up are the sources, so switching back and
		// forth loses nothing. The sources must be registered before the switch, as later changes
		// to them aren't copied until the next call.
		ms_akNameColor[0] = ms_akNameColor[32];
		ms_akNameColor[1] = ms_akNameColor[33];
		ms_akNameColor[2] = ms_akNameColor[18];
		for (int i = 3; i <= 14; ++i)
			ms_akNameColor[i] = ms_akNameColor[i + 32];
		return;
	}
	ms_akNameColor[0] = ms_akNameColor[16];
	ms_akNameColor[1] = ms_akNameColor[17];
	// With the mode off, all empires share one colour: indexes 2 to 14 copy entry 18.
	for (int i = 2; i <= 14; ++i)
		ms_akNameColor[i] = ms_akNameColor[18];
}

int CInstanceBase::GetNameColorIndex() const
{
	if (!IsPC())
	{
		if (IsNPC())
			return 1;
		if (IsEnemy() || IsPoly())
			return 0;
		return -1;
	}
	CInstanceBase* pkMain  = __GetMainInstance();
	const bool     c_isMain = pkMain == this;
	// The fallback index: empire 1 gives 3, which SetEmpireNameMode fills from entry 35 when on
	// and from 18 when off.
	const int      c_iEmpire = int(2 + m_dwEmpireID);
	IBackground*   pkBackground = IBackground::InstancePtr();
	// From here the first matching rule wins, so the order is the priority: event map, mode 11,
	// killer, map and mode rules, then the relation to the main instance, and party last.
	if (pkBackground && pkBackground->IsEventNameMap())
		return 2;
	if (m_byPKMode == 11)
		return 63;
	if (m_isKiller)
		return IsMap("gm_guild_build") ? 50 : 49;
	if (IsMap("ruvak2_pvp_arena"))
	{
		switch (m_byPKMode)
		{
			// The player's own name keeps index 2, so only others with this mode stand out. Modes
			// not listed fall through to the rules below.
			case 5: return c_isMain ? 2 : 54;
			case 6: return 56;
			case 7: return 58;
			case 8: return 62;
			default: break;
		}
	}
	if (m_byPKMode == 9 || m_byPKMode == 15)
		return c_isMain ? 2 : 54;
	if (m_byPKMode == 10 || m_byPKMode == 16)
		return c_isMain ? 2 : 55;
	if (IsMap("qrv_new_imp"))
	{
		switch (m_byPKMode)
		{
			case 20: return c_isMain ? 2 : 54;
			case 21: return 56;
			case 22: return 57;
			case 23: return 58;
			default: break;
		}
	}
	if (IsMap("qrv_8vs8_map"))
	{
		if (m_byPKMode == 13)
			return 56;
		if (m_byPKMode == 14)
			return 58;
	}
	if (IsMap("ruvak2_map_t01"))
	{
		if (m_byPKMode == 18)
			return 64;
		if (m_byPKMode == 19)
			return 65;
	}
	// These rules compare with the main instance, so they are skipped for itself and while there
	// is none.
	if (pkMain && !c_isMain)
	{
		// Duel modes 1 and 2 always return here, so empire, guild war and party rules don't apply.
		// In mode 2 only characters paired by a DUEL key get 50.
		if (pkMain->m_dwDuelMode == 1)
			return c_iEmpire;
		if (pkMain->m_dwDuelMode == 2)
			return FindDUELKey(pkMain->GetVirtualID(), GetVirtualID()) ? 50 : c_iEmpire;
		if (pkMain->IsSameEmpire(*this))
		{
			// Within one empire a PVP key on the character ids or a GVG key on the guild ids is
			// needed for 50. A different empire is enough by itself, except in the arena map.
			if (FindPVPKey(pkMain->GetVirtualID(), GetVirtualID()) || FindGVGKey(pkMain->GetGuildID(), GetGuildID()))
				return 50;
		}
		else if (!IsMap("ruvak2_pvp_arena"))
			return 50;
	}
	// Reached only after the hostile rules, so a party member who also matches one of them shows
	// 50, not 51.
	if (m_isPartyMember)
		return 51;
	return c_iEmpire;
}

uint32_t CInstanceBase::GetAlignmentGrade() const
{
	// Thresholds belong to the more extreme grade on both sides: 4000 is grade 4 and 3999 grade 5,
	// while -3999 is grade 7 and -4000 grade 8. Zero is grade 6.
	const int32_t a = m_sAlignment;
	if (a >= 50000) return 0;
	if (a >= 25000) return 1;
	if (a >= 12000) return 2;
	if (a >= 8000) return 3;
	if (a >= 4000) return 4;
	if (a >= 1000) return 5;
	if (a >= 0) return 6;
	if (a > -4000) return 7;
	if (a > -8000) return 8;
	if (a > -12000) return 9;
	return 10;
}

bool CInstanceBase::RegisterTitleColor(uint32_t uGrade, uint32_t r, uint32_t g, uint32_t b)
{
	if (uGrade >= TITLE_NUM)
		return false;
	ms_akTitleColor[uGrade] = SVector4{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
	return true;
}

void CInstanceBase::RegisterTitleName(uint32_t uGrade, const char* c_szName)
{
	// emplace keeps an existing entry, so the first name registered for a grade stays until
	// ResetAppearanceTables clears the map.
	ms_kTitleNameMap.emplace(uGrade, c_szName ? c_szName : "");
}

const char* CInstanceBase::GetTitleName(uint32_t uGrade)
{
	auto it = ms_kTitleNameMap.find(uGrade);
	// The pointer refers to the string inside the map. Adding other grades doesn't disturb it, but
	// clearing the map ends its life.
	return it == ms_kTitleNameMap.end() ? "" : it->second.c_str();
}

const SVector4& CInstanceBase::GetTitleColor() const
{
	const uint32_t c_uGrade = GetAlignmentGrade();
	return c_uGrade < TITLE_NUM ? ms_akTitleColor[c_uGrade] : c_kWhite;
}

void CInstanceBase::SetPKMode(uint8_t byPKMode)
{
	if (m_byPKMode == byPKMode)
		return;
	// Stored before any refresh, because GetNameColorIndex reads the mode.
	m_byPKMode = byPKMode;
	if (byPKMode == 11 || byPKMode == 0)
		RefreshTextTail();
	// On these maps any new mode except 3 refreshes the name; elsewhere only modes 11 and 0 do,
	// apart from the main instance. At most one name in the list can match.
	for (const char* c_szMap : {"ruvak2_pvp_arena", "ruvak2_map_duel2", "qrv_new_imp", "qrv_8vs8_map", "ruvak2_map_duel3"})
	{
		if (IsMap(c_szMap) && byPKMode != 3)
			RefreshTextTail();
	}
	if (IsMainInstance())
	{
		if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
			pkPlayer->NotifyChangePKMode();
		RefreshTextTail();
	}
}

std::string CInstanceBase::GetNameString() const
{
	const bool c_isArena = IsMap("ruvak2_pvp_arena");
	// On these two maps all other players share one fixed name, and only the main instance shows
	// its own.
	if ((IsMap("qrv_new_imp") || c_isArena) && IsPC() && !IsMainInstance())
		return "D\xDC\xDE" "MAN";
	if (c_isArena && m_dwRace == 20088)
		return "Arena Y\xF6netici" "si";
	// The literal is split because a hex escape swallows every hex digit after it: joined, the e
	// of the next part would be read as part of \xFC.
	if (IsMap("ruvak2_map_duel2") && m_dwRace == 20078)
		return "D\xFC" "ello Y\xF6netici" "si";
	if (IsMap("ruvak2_map_t01") && m_dwRace == 20078)
		return "Turnuva Y\xF6netici" "si";
	return m_stName;
}

// ---------------------------------------------------------------------------------------------
// Pair keys

void CInstanceBase::InsertDUELKey(uint32_t dwA, uint32_t dwB) { ms_kDUELKeySet.insert(HashPairKey(dwA, dwB)); }
// Each pair is reduced to one hashed key, and insert, remove and find all use the same hash. The
// set holds a key once, so inserting a pair twice still needs only one removal.
void CInstanceBase::InsertPVPKey(uint32_t dwA, uint32_t dwB)  { ms_kPVPKeySet.insert(HashPairKey(dwA, dwB)); }
// The ids here are guild ids, as GetNameColorIndex looks them up, not character ids.
void CInstanceBase::InsertGVGKey(uint32_t dwA, uint32_t dwB)  { ms_kGVGKeySet.insert(HashPairKey(dwA, dwB)); }
void CInstanceBase::RemovePVPKey(uint32_t dwA, uint32_t dwB)  { ms_kPVPKeySet.erase(HashPairKey(dwA, dwB)); }
void CInstanceBase::RemoveGVGKey(uint32_t dwA, uint32_t dwB)  { ms_kGVGKeySet.erase(HashPairKey(dwA, dwB)); }
// Empties the DUEL and GVG sets as well as the PVP one. Names on screen aren't refreshed from
// here.
void CInstanceBase::ClearPVPKeys()
{
	ms_kDUELKeySet.clear();
	ms_kPVPKeySet.clear();
	ms_kGVGKeySet.clear();
}
bool CInstanceBase::FindDUELKey(uint32_t dwA, uint32_t dwB) { return ms_kDUELKeySet.count(HashPairKey(dwA, dwB)) != 0; }
bool CInstanceBase::FindPVPKey(uint32_t dwA, uint32_t dwB)  { return ms_kPVPKeySet.count(HashPairKey(dwA, dwB)) != 0; }
bool CInstanceBase::FindGVGKey(uint32_t dwA, uint32_t dwB)  { return ms_kGVGKeySet.count(HashPairKey(dwA, dwB)) != 0; }
