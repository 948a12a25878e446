// The character instance: the item glows that come with its parts (refine glows, set and
// costume effects, the shining effects of the item table), tagged with their display category.
#include "game/InstanceBase.h"

#include "game/ItemData.h"
#include "game/ItemManager.h"

#include "base/Debug.h"
#include "effect/EffectManager.h"

#include <initializer_list>
#include <utility>

namespace
{
	enum
	{
		ITEM_WEAPON  = 1,
		ITEM_ARMOR   = 2,
		ITEM_COSTUME = 28,
	};

	// The costume effect of a costume vnum; 0: none.
	uint32_t CostumeEffectOf(uint32_t dwVnum)
	{
		struct SRange
		{
			uint32_t dwFirst, dwLast, eEffect;
		};
		static const SRange c_akFixed[] = {
			{41536, 41537, 355}, {41538, 41539, 356}, {41540, 41541, 357}, {41542, 41543, 358}, {47002, 47002, 358},
			{41544, 41545, 359}, {42450, 42451, 360}, {43000, 43000, 360}, {47000, 47000, 360},
		};
		for (const SRange& c : c_akFixed)
			if (dwVnum >= c.dwFirst && dwVnum <= c.dwLast)
				return c.eEffect;
		// One effect per vnum in a straight line: 47100 gives 381 and 47107 gives 388.
		if (dwVnum >= 47100 && dwVnum <= 47107)
			return dwVnum - 46719;
		if (dwVnum < 49000 || dwVnum > 49167)
			return 0;
		// 49000..49167: each first vnum of a run and the effect the run shares.
		static const struct
		{
			uint32_t dwVnum, eEffect;
		} c_akRuns[] = {
			{49000, 391}, {49002, 389}, {49004, 392}, {49006, 433}, {49008, 390}, {49010, 393}, {49012, 394}, {49013, 395}, {49014, 396},
			{49016, 397}, {49018, 398}, {49020, 399}, {49022, 400}, {49024, 401}, {49026, 402}, {49028, 403}, {49030, 404}, {49032, 405},
			{49034, 406}, {49036, 407}, {49037, 408}, {49038, 409}, {49040, 410}, {49042, 411}, {49044, 412}, {49046, 413}, {49048, 414},
			{49050, 415}, {49052, 416}, {49054, 417}, {49056, 418}, {49058, 419}, {49060, 420}, {49062, 421}, {49064, 422}, {49066, 423},
			{49068, 424}, {49070, 425}, {49072, 426}, {49073, 427}, {49074, 428}, {49076, 429}, {49078, 430}, {49079, 431}, {49080, 432},
			{49082, 434}, {49083, 435}, {49084, 436}, {49085, 437}, {49086, 438}, {49088, 439}, {49089, 440}, {49090, 441}, {49092, 442},
			{49093, 443}, {49094, 444}, {49096, 445}, {49098, 446}, {49099, 447}, {49100, 448}, {49102, 449}, {49104, 450}, {49105, 451},
			{49106, 452}, {49108, 453}, {49110, 454}, {49112, 455}, {49114, 456}, {49116, 457}, {49118, 458}, {49120, 459}, {49122, 460},
			{49124, 461}, {49126, 462}, {49128, 463}, {49130, 464}, {49131, 465}, {49132, 466}, {49134, 467}, {49136, 468}, {49138, 469},
			{49140, 470}, {49142, 471}, {49144, 472}, {49146, 473}, {49148, 474}, {49150, 475}, {49152, 476}, {49154, 477}, {49156, 478},
			{49158, 479}, {49160, 480}, {49162, 481}, {49164, 482}, {49166, 483},
		};
		uint32_t eEffect = 0;
		for (const auto& c : c_akRuns)
		{
			if (c.dwVnum > dwVnum)
				break;
			// Remembers the last row not above the vnum: 49007 passes 49006, stops at 49008 and
			// returns 433. The range check above guarantees that at least the 49000 row matches.
			eEffect = c.eEffect;
		}
		return eEffect;
	}
}

// Gives nullptr for vnum 0, for a missing item manager and for a failed lookup, so callers need a
// single null test.
const CItemData* CInstanceBase::__GetItemData(uint32_t dwVnum) const
{
	if (dwVnum == 0 || !CItemManager::IsInstance())
		return nullptr;
	CItemData* pkItem = nullptr;
	return CItemManager::Instance().GetItemDataPointer(dwVnum, &pkItem) ? pkItem : nullptr;
}

uint32_t CInstanceBase::__GetItemShape(const CItemData& c_rkItem)    { return uint32_t(c_rkItem.GetValue(3)); }
float    CInstanceBase::__GetItemSpecular(const CItemData& c_rkItem) { return c_rkItem.GetSpecularPower(); }
void     CInstanceBase::__GetItemType(const CItemData& c_rkItem, uint32_t* pdwType, uint32_t* pdwSubType)
{
	*pdwType    = c_rkItem.GetType();
	*pdwSubType = c_rkItem.GetSubType();
}

// Replaces the refine glows of the item's slot. The old ones are detached before the new level is
// examined, so changing to an item below the glow threshold also removes the previous glow.
void CInstanceBase::AttachItemRefineEffects(const CItemData& c_rkItem)
{
	const uint32_t c_dwVnum    = c_rkItem.GetIndex();
	const uint32_t c_dwType    = c_rkItem.GetType();
	const uint32_t c_dwSubType = c_rkItem.GetSubType();
	// The level is the vnum's last digit plus the item's bonus. The floor of 3 keeps the unsigned
	// k from wrapping below zero. A vnum ending in 9 with a bonus of 1 gives r = 10 and k = 7, the
	// lowest level that glows.
	uint32_t       r = c_dwVnum % 10 + c_rkItem.GetRefineEffectBonus();
	if (r <= 3)
		r = 3;
	const uint32_t k = r - 3;

	if (c_dwType == ITEM_WEAPON)
	{
		ClearWeaponRefineEffects();
		if (r < 10)
			return;
		uint32_t p = 0, s = 0;
		// Writes the effect and returns true just when the vnum is in the list; otherwise the
		// target keeps its value and the caller falls back to the formula.
		auto Special = [c_dwVnum](std::initializer_list<std::pair<uint32_t, uint32_t>> c_rkList, uint32_t* pdw) {
			for (const auto& c : c_rkList)
				if (c.first == c_dwVnum)
				{
					*pdw = c.second;
					return true;
				}
			return false;
		};
		// The formula bases lie three apart, so levels 10 to 12 fill one block each: the default
		// case gives 335 to 337, subtypes 2 and 11 give 338 to 340. A level of 13 would run into
		// the next block.
		switch (c_dwSubType)
		{
			// These subtypes carry two glows, one in p and one in s. At r = 10 they are 344 and
			// 347.
			case 1: case 10:
				if (Special({{737, 366}, {738, 367}, {739, 368}}, &p))
					Special({{737, 375}, {738, 376}, {739, 377}}, &s);
				else
				{
					p = k + 337;
					s = k + 340;
				}
				break;
			case 5: case 14:
				if (!Special({{757, 369}, {758, 370}, {759, 371}}, &p))
					p = k + 334;
				break;
			case 4: case 6: case 13:
				if (!Special({{747, 378}, {748, 379}, {749, 380}}, &p))
					p = k + 337;
				break;
			case 2: case 11:
				if (!Special({{727, 372}, {728, 373}, {729, 374}}, &p))
					p = k + 331;
				break;
			default:
				if (!Special({{707, 363}, {717, 363}, {767, 363}, {708, 364}, {718, 364}, {768, 364}, {709, 365}, {719, 365}, {769, 365}}, &p))
					p = k + 328;
				break;
		}
		m_dwWeaponRefineEffect = AttachSpecialEffect(p);
		// Only the two-glow subtypes set s. A mounted character with subtype 5 instead gets the
		// same effect p a second time, on the left weapon.
		if (s)
			m_dwWeaponRefineEffect2 = AttachSpecialEffect(s);
		else if (p && c_dwSubType == 5 && IsMountingHorse())
			m_dwWeaponRefineEffect2 = AttachLeftWeaponEffect(p);
		return;
	}

	if (c_dwType != ITEM_ARMOR && c_dwType != ITEM_COSTUME)
		return;
	// Armour clears its glows whatever its subtype, a costume only with subtype 0, so other
	// costume pieces leave the body's glows alone.
	if (c_dwType == ITEM_ARMOR)
	{
		ClearArmorRefineEffects();
		if (c_dwSubType == 0)
		{
			if (c_dwVnum >= 12010 && c_dwVnum <= 12049)
			{
				__AddItemEffect(353);
				__AddItemEffect(354);
			}
			if (c_dwVnum == 11305 || c_dwVnum == 11505 || c_dwVnum == 11705 || c_dwVnum == 12005)
				__AddItemEffect(362);
		}
	}
	else if (c_dwSubType == 0)
		ClearArmorRefineEffects();
	if (c_dwSubType == 0)
	{
		if (const uint32_t c_eCostume = CostumeEffectOf(c_dwVnum))
			__AddItemEffect(c_eCostume);
		// Uses the same k as the weapons: levels 10 to 12 give effects 350 to 352.
		if (r >= 10)
			m_dwArmorRefineEffect = AttachSpecialEffect(k + 343);
	}
}

// Call this after AttachItemRefineEffects: an item with at least one shining file name removes the
// refine glows here, while the refine step does not touch the shining ones. Without a name the
// refine glows stay.
void CInstanceBase::AttachItemShiningEffects(const CItemData& c_rkItem)
{
	const uint32_t c_dwType    = c_rkItem.GetType();
	const uint32_t c_dwSubType = c_rkItem.GetSubType();
	const bool     c_isCostume = c_dwType == ITEM_COSTUME;
	bool           isAnyName   = false;
	// The first character is read directly, so an unused name has to be an empty string, not null.
	for (uint32_t i = 0; i < 3; ++i)
		isAnyName = isAnyName || *c_rkItem.GetShiningFileName(i);

	if (c_dwType == ITEM_WEAPON || c_isCostume)
	{
		// Costumes number their weapon subtypes differently, so the same three cases are picked by
		// type first.
		const uint32_t c_dwLeftHand = c_isCostume ? 11 : 2;
		const uint32_t c_dwTwoHand  = c_isCostume ? 10 : 1;
		const uint32_t c_dwMounted  = c_isCostume ? 14 : 5;
		ClearWeaponShiningEffects();
		if (isAnyName)
			ClearWeaponRefineEffects();
		for (uint32_t i = 0; i < 3; ++i)
		{
			const char* c_szName = c_rkItem.GetShiningFileName(i);
			if (!*c_szName)
				continue;
			if (c_dwSubType == c_dwLeftHand)
			{
				// Slots 0 to 2 belong to PART_WEAPON and slots 3 to 5 to PART_WEAPON_LEFT. A
				// left-hand item fills just the upper half; a two-handed or mounted one fills
				// both.
				m_adwWeaponShiningEffect[i + 3] = AttachWeaponShiningEffect(CActorInstance::PART_WEAPON_LEFT, i, c_szName);
				continue;
			}
			if (c_dwSubType == c_dwTwoHand || (IsMountingHorse() && c_dwSubType == c_dwMounted))
				m_adwWeaponShiningEffect[i + 3] = AttachWeaponShiningEffect(CActorInstance::PART_WEAPON_LEFT, i, c_szName);
			m_adwWeaponShiningEffect[i] = AttachWeaponShiningEffect(CActorInstance::PART_WEAPON, i, c_szName);
		}
		// Runs over the whole array, so slots left at 0 are passed on as well.
		for (uint32_t dwEffect : m_adwWeaponShiningEffect)
			__TagGlow(dwEffect, c_isCostume ? 6 : 4);
	}
	if ((c_dwType == ITEM_ARMOR || c_isCostume) && c_dwSubType == 0)
	{
		ClearArmorShiningEffects();
		if (isAnyName)
			ClearArmorRefineEffects();
		for (uint32_t i = 0; i < 3; ++i)
		{
			const char* c_szName = c_rkItem.GetShiningFileName(i);
			if (*c_szName)
				m_adwArmorShiningEffect[i] = AttachArmorShiningEffect(i, c_szName);
		}
		for (uint32_t dwEffect : m_adwArmorShiningEffect)
			__TagGlow(dwEffect, c_isCostume ? 6 : 5);
	}
}

void CInstanceBase::ClearWeaponRefineEffects()
{
	DetachEffect(m_dwWeaponRefineEffect);
	DetachEffect(m_dwWeaponRefineEffect2);
	// Zeroing the ids keeps a later clear from detaching an id that is already gone.
	m_dwWeaponRefineEffect = m_dwWeaponRefineEffect2 = 0;
}

void CInstanceBase::ClearWeaponShiningEffects()
{
	for (uint32_t& rdwEffect : m_adwWeaponShiningEffect)
	{
		DetachEffect(rdwEffect);
		rdwEffect = 0;
	}
}

// Also drops the set and costume effects gathered by __AddItemEffect, not just the refine glow
// itself.
void CInstanceBase::ClearArmorRefineEffects()
{
	DetachEffect(m_dwArmorRefineEffect);
	m_dwArmorRefineEffect = 0;
	for (uint32_t dwEffect : m_vecItemEffects)
		DetachEffect(dwEffect);
	m_vecItemEffects.clear();
}

void CInstanceBase::ClearArmorShiningEffects()
{
	for (uint32_t& rdwEffect : m_adwArmorShiningEffect)
	{
		DetachEffect(rdwEffect);
		rdwEffect = 0;
	}
}

void CInstanceBase::__AddItemEffect(uint32_t eEftType)
{
	// An id of 0 means nothing was attached and is not stored. The list is the only record of
	// these ids here, and ClearArmorRefineEffects needs it to detach them.
	if (const uint32_t c_dwID = AttachSpecialEffect(eEftType))
		m_vecItemEffects.push_back(c_dwID);
}

// Returns 0 when nothing is attached: under invisibility, for an index above 2, for an empty name
// or when the part has no bone. The index is only range-checked; the caller uses it to choose the
// slot.
uint32_t CInstanceBase::AttachWeaponShiningEffect(uint32_t dwPart, uint32_t uIndex, const char* c_szEffectFileName)
{
	if (IsAffect(AFFECT_INVISIBILITY) || uIndex > 2 || !c_szEffectFileName || !*c_szEffectFileName)
		return 0;
	if (CEffectManager::IsInstance())
	{
		CLoadTimingScope kScope("efekt RegisterEffect (shining)", "alt: yukleme");
		// Registered before the attach below, which refers to the effect by its file name.
		CEffectManager::Instance().RegisterEffect(c_szEffectFileName);
	}
	const char* c_szBone = nullptr;
	if (!m_pkActor->GetAttachingBoneName(dwPart, &c_szBone) || !c_szBone || !*c_szBone)
		return 0;
	// The effect hangs on the main part, at the bone that the weapon part is attached to.
	return m_pkActor->AttachEffectByName(CActorInstance::PART_MAIN, c_szBone, c_szEffectFileName);
}

uint32_t CInstanceBase::AttachArmorShiningEffect(uint32_t uIndex, const char* c_szEffectFileName)
{
	if (IsAffect(AFFECT_INVISIBILITY) || uIndex > 2 || !c_szEffectFileName || !*c_szEffectFileName)
		return 0;
	if (CEffectManager::IsInstance())
	{
		CLoadTimingScope kScope("efekt RegisterEffect (shining)", "alt: yukleme");
		CEffectManager::Instance().RegisterEffect(c_szEffectFileName);
	}
	// Armour needs no bone lookup: its shining effects all sit on the fixed bone Bip01 of the main
	// part.
	return m_pkActor->AttachEffectByName(CActorInstance::PART_MAIN, "Bip01", c_szEffectFileName);
}
