// The `chr` script module, 88 methods in table order. Most act on the character manager's
// selected instance and do nothing without one; queries take a VID and answer a neutral value
// without a live instance. Arguments are read by position: most methods answer an argument that
// does not fit with a quiet failure (None, no error left pending); the few that say so raise the
// script host's argument error instead.
#include "game/PythonCharacterModule.h"

#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonPlayer.h"
#include "graphics/PythonGraphic.h"
#include "script/PythonUtils.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractCharacterManager.h"
#include "ui/AbstractPlayer.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	// Fixed values used by the handlers below. STRESS_RACE_COUNT sizes the look table and bounds
	// the race argument of StressPickLook, so the two stay in step. STRESS_AFFECT_LIMIT is
	// exclusive: affect numbers 0 to 159 are accepted. The ITEM_TYPE values are compared with item
	// types in BuildStressLook.
	enum
	{
		HORSE_RACE          = 20030,	// the mount of MountHorse and testSetRideMan
		RIDE_MAN_VID        = 1,
		NO_INSTANCE_TYPE    = CActorInstance::TYPE_PC,	// what the type queries answer without an instance
		STRESS_RACE_COUNT   = 8,
		STRESS_AFFECT_LIMIT = 160,
		ITEM_TYPE_WEAPON    = 1,
		ITEM_TYPE_ARMOR     = 2,
		ITEM_TYPE_COSTUME   = 28,
	};

	// Checks that the manager singleton exists before touching it and answers null otherwise, so a
	// script call made without a manager ends as a no-op or a neutral answer. Callers test the
	// pointer instead of calling Instance() themselves.
	CPythonCharacterManager* Manager() { return CPythonCharacterManager::IsInstance() ? &CPythonCharacterManager::Instance() : nullptr; }

	// Null has two causes here, no manager and no selected instance, and the handlers treat them
	// alike. The selection itself is changed through SelectInstance, not through the module's
	// Select method, which is a highlight.
	CInstanceBase* Selected()
	{
		CPythonCharacterManager* pk = Manager();
		return pk ? pk->GetSelectedInstancePtr() : nullptr;
	}

	CInstanceBase* MainInstance()
	{
		CPythonCharacterManager* pk = Manager();
		return pk ? pk->GetMainInstancePtr() : nullptr;
	}

	// Looks the VID up in the manager afresh on each call; no handler in this module stores an
	// instance pointer between script calls. An unknown VID gives null.
	CInstanceBase* Live(uint32_t dwVID)
	{
		CPythonCharacterManager* pk = Manager();
		return pk ? pk->GetInstancePtr(dwVID) : nullptr;
	}

	// Passes null through, so a handler can write ActorOf(Selected()) and test the result once. A
	// caller that dereferences the result directly must have checked the instance first.
	CActorInstance* ActorOf(CInstanceBase* pkInstance) { return pkInstance ? pkInstance->GetGraphicThingInstancePtr() : nullptr; }

	// The quiet failure: any pending error is cleared and the script sees None.
	PyObject* Quiet() { return K4Py_BuildException(); }

	// A VID argument: every negative one reads as -1 (none).
	bool GetVID(PyObject* poArgs, int iPos, uint32_t* pdwVID)
	{
		// Script integers are signed, so -1 and -5 both become 0xFFFFFFFF. When the argument does
		// not fit, the output is left unwritten, which is why callers return before they read it.
		int iVID = 0;
		if (!__GetTupleIntArgument(poArgs, iPos, &iVID))
			return false;
		*pdwVID = iVID < 0 ? 0xFFFFFFFFu : uint32_t(iVID);
		return true;
	}

	// The live instance named by the VID argument at position 0; false when the argument does
	// not fit (the instance may still be null).
	bool GetInstanceArgument(PyObject* poArgs, CInstanceBase** ppkInstance)
	{
		// Success means that the argument could be read, not that the instance exists. Handlers
		// therefore have two steps: a quiet failure on false, then a separate null test for a VID
		// that is not live.
		uint32_t dwVID;
		if (!GetVID(poArgs, 0, &dwVID))
			return false;
		*ppkInstance = Live(dwVID);
		return true;
	}

	// Floats that truncate to integers without undefined behaviour: out of range or not a number
	// holds at the range's end (0 for not a number).
	int32_t TruncateToInt(float f)
	{
		// A NaN is the one value that differs from itself. This test comes first because both
		// range comparisons below are false for NaN, and it would otherwise reach the cast, where
		// the conversion is undefined.
		if (f != f)
			return 0;
		// Both limits are powers of two and so exact as floats, whereas 2147483647 is not. The
		// largest float below the upper limit is 2147483520, which still fits an int32_t, so
		// whatever passes both tests can be cast.
		if (f <= -2147483648.0f)
			return INT32_MIN;
		if (f >= 2147483648.0f)
			return INT32_MAX;
		// The cast drops the fraction toward zero: 12.9 becomes 12 and -0.7 becomes 0.
		// ProjectInstance depends on this when it tests the depth.
		return int32_t(f);
	}

	// A colour channel as a byte: clamped to 0..1, times 255, rounded.
	uint32_t ChannelByte(float f)
	{
		// NaN is replaced before the clamp, because std::clamp would hand it back unchanged and
		// the integer conversion below would be undefined.
		const float c_f = f != f ? 0.0f : std::clamp(f, 0.0f, 1.0f);
		// Adding one half before truncating rounds to the nearest byte: 0.5 gives 127.5 + 0.5 =
		// 128, and 1.0 gives 255.5, which truncates to 255 and so cannot spill into the next
		// channel.
		return uint32_t(c_f * 255.0f + 0.5f);
	}

	// Projects the live instance's position raised by the height (world y negated); false when
	// there is no instance, no screen, or the depth truncates to 1 (outside the view).
	bool ProjectInstance(uint32_t dwVID, float fHeight, float* pfX, float* pfY, float* pfDepth)
	{
		// The three outputs are written on success alone, so callers must either preset their own
		// answer or return a fixed one on false. Both users of this helper fall back to -100, -100
		// as the screen position.
		CInstanceBase* pkInstance = Live(dwVID);
		if (!pkInstance || !CPythonGraphic::IsInstance())
			return false;
		SVector3 kPixel;
		pkInstance->GetPixelPosition(&kPixel);
		float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
		// The instance keeps its pixel position with y of the opposite sign to the one the
		// projection expects, hence the negation. The height is added to z before projecting, so
		// the result is the screen point above the instance rather than one shifted on the screen.
		CPythonGraphic::Instance().ProjectPosition(kPixel.x, -kPixel.y, kPixel.z + fHeight, &fX, &fY, &fZ);
		// The depth is compared after truncation: 0.98 becomes 0 and passes, while 1.0 or 1.4
		// becomes 1 and is rejected. The outputs have not been touched at this point.
		if (TruncateToInt(fZ) == 1)
			return false;
		*pfX     = fX;
		*pfY     = fY;
		*pfDepth = fZ;
		return true;
	}

	// ---- instances and the manager's passes ----

	PyObject* chrDismountHorse(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->DismountHorse();
		return K4Py_BuildNone();
	}

	PyObject* chrMountHorse(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->MountHorse(HORSE_RACE);
		return K4Py_BuildNone();
	}

	// The manager method is a template argument, so each table row gets its own plain function
	// with the signature PyMethodDef needs and no wrapper has to be written by hand. Script
	// arguments are ignored, and without a manager the call still answers None.
	template <void (CPythonCharacterManager::*TPass)()>
	PyObject* CallManager(PyObject*, PyObject*)
	{
		if (CPythonCharacterManager* pk = Manager())
			(pk->*TPass)();
		return K4Py_BuildNone();
	}

	// An integer entry of the creation dict, when present.
	void ReadDictInt(PyObject* poDict, const char* c_szKey, uint32_t* pdwOut)
	{
		// PyDict_GetItemString hands back a borrowed reference, so there is nothing to release
		// here. A missing key gives null and leaves the caller's default in place.
		PyObject* poValue = PyDict_GetItemString(poDict, c_szKey);
		// Values that are not integers are skipped as if the key were absent; a float such as
		// 100.0 therefore keeps the default instead of being converted.
		if (!poValue || !PyLong_Check(poValue))
			return;
		// The number is read as 64 bits and then cut to 32, so -1 is stored as 0xFFFFFFFF. The
		// signed overload below relies on this wrap.
		const long long c_ll = PyLong_AsLongLong(poValue);
		// -1 is both a legal value and the error mark of PyLong_AsLongLong, so the pending error
		// decides. An integer too large for 64 bits ends here: the error is cleared, lest it
		// surface in a later call, and the default stays.
		if (c_ll == -1 && PyErr_Occurred())
		{
			PyErr_Clear();
			return;
		}
		*pdwOut = uint32_t(c_ll);
	}

	// Signed variant for the coordinates. It starts from the current value so that a missing key
	// changes nothing, then goes through the unsigned reader: -5 travels as 4294967291 and comes
	// back as -5.
	void ReadDictInt(PyObject* poDict, const char* c_szKey, int32_t* plOut)
	{
		uint32_t dw = uint32_t(*plOut);
		ReadDictInt(poDict, c_szKey, &dw);
		*plOut = int32_t(dw);
	}

	// Has two forms. With exactly two arguments the second must be a dict and the instance is
	// built from it; with another count the VID is just registered with the manager and the
	// further arguments are not looked at. The script sees None in both cases, so HasInstance is
	// the way to learn whether an instance exists.
	PyObject* chrCreateInstance(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		if (!GetVID(poArgs, 0, &dwVID))
			return Quiet();
		CPythonCharacterManager* pkManager = Manager();
		if (PyTuple_Size(poArgs) != 2)
		{
			if (pkManager)
				pkManager->RegisterInstance(dwVID);
			return K4Py_BuildNone();
		}
		PyObject* poDict = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 1, &poDict) || !PyDict_Check(poDict))
			return Quiet();

		// Defaults for the dict form. The dict can set the keys horse, x and y and no others;
		// further keys are ignored, and fields not assigned here keep what the record starts with.
		CInstanceBase::SCreateRecord kCreate;
		kCreate.m_bType    = CActorInstance::TYPE_PC;
		kCreate.m_dwVID    = dwVID;
		kCreate.m_stName   = "NONAME";
		kCreate.m_dwMovSpd = 100;
		kCreate.m_dwAtkSpd = 100;
		ReadDictInt(poDict, "horse", &kCreate.m_dwMountVnum);
		ReadDictInt(poDict, "x", &kCreate.m_lPosX);
		ReadDictInt(poDict, "y", &kCreate.m_lPosY);
		if (pkManager)
			pkManager->CreateInstance(kCreate);
		return K4Py_BuildNone();
	}

	// ---- the load-test crowd tools ----

	PyObject* chrStressSpawn(PyObject*, PyObject* poArgs)
	{
		// Arguments by position: 0 VID, 1 race, 2 type, 3 x, 4 y, 5 rotation, 6 name; then
		// optionally 7 to 9 armour, weapon and hair, 10 a list of affect numbers, and 11 to 14
		// guild, rank points, verified flag and level. The order differs from that of the record's
		// fields.
		int         aiHead[5];
		float       fRotation;
		const char* c_szName;
		for (int i = 0; i < 5; ++i)
			if (!__GetTupleIntArgument(poArgs, i, &aiHead[i]))
				return Quiet();
		if (!__GetTupleFloatArgument(poArgs, 5, &fRotation) || !__GetTupleStringArgument(poArgs, 6, &c_szName))
			return Quiet();
		const uint32_t c_dwVID = uint32_t(aiHead[0]);
		// A VID already in use answers 0 and leaves the existing instance alone. The check comes
		// before the optional arguments are read, so for a taken VID their content does not
		// matter.
		if (Live(c_dwVID))
			return K4Py_BuildValue("i", 0);

		CInstanceBase::SCreateRecord kCreate;
		kCreate.m_bType    = uint8_t(aiHead[2]);
		kCreate.m_dwVID    = c_dwVID;
		kCreate.m_dwRace   = uint32_t(aiHead[1]);
		kCreate.m_lPosX    = aiHead[3];
		kCreate.m_lPosY    = aiHead[4];
		kCreate.m_fRot     = fRotation;
		kCreate.m_stName   = c_szName;
		kCreate.m_dwLevel  = 1;
		kCreate.m_dwMovSpd = 100;
		kCreate.m_dwAtkSpd = 100;
		kCreate.m_isMain   = 0;

		const Py_ssize_t c_iCount = PyTuple_Size(poArgs);
		// The three parts count as one group: with 7, 8 or 9 arguments they are ignored and the
		// record's defaults remain. Once the group is complete, a part that is not an integer
		// fails the whole call before anything is created.
		if (c_iCount >= 10)
		{
			int aiParts[3];
			for (int i = 0; i < 3; ++i)
				if (!__GetTupleIntArgument(poArgs, 7 + i, &aiParts[i]))
					return Quiet();
			kCreate.m_dwArmor  = uint32_t(aiParts[0]);
			kCreate.m_dwWeapon = uint32_t(aiParts[1]);
			kCreate.m_dwHair   = uint32_t(aiParts[2]);
		}
		// The affect list is handled more leniently than the other arguments. If it is not a list
		// it is skipped and the spawn goes on, which lets a script pass None here just to reach
		// the arguments after it.
		if (c_iCount > 10)
		{
			PyObject* poAffects = nullptr;
			if (__GetTupleObjectArgument(poArgs, 10, &poAffects) && PyList_Check(poAffects))
			{
				const Py_ssize_t c_iAffects = PyList_Size(poAffects);
				for (Py_ssize_t i = 0; i < c_iAffects; ++i)
				{
					// PyList_GetItem returns a borrowed reference, so the entry is not released.
					// Entries that are not integers are passed over one by one without losing the
					// rest of the list.
					PyObject* poEntry = PyList_GetItem(poAffects, i);
					if (!poEntry || !PyLong_Check(poEntry))
						continue;
					const long long c_ll = PyLong_AsLongLong(poEntry);
					// Same test as in ReadDictInt: -1 counts as an error when an exception is
					// pending. The exception must be cleared before the next entry, otherwise a
					// later genuine -1 would be mistaken for a failure.
					if (c_ll == -1 && PyErr_Occurred())
					{
						PyErr_Clear();
						continue;
					}
					// Negative numbers are no affect either.
					if (c_ll >= 0 && c_ll < STRESS_AFFECT_LIMIT)
						kCreate.m_kAffectFlags.Set(uint32_t(c_ll), true);
				}
			}
		}
		// The tail is again a complete group: with 12, 13 or 14 arguments it is ignored, and 15
		// are needed for guild, rank points, verified flag and level to take effect.
		if (c_iCount > 14)
		{
			int aiTail[4];
			for (int i = 0; i < 4; ++i)
				if (!__GetTupleIntArgument(poArgs, 11 + i, &aiTail[i]))
					return Quiet();
			kCreate.m_dwGuildID    = uint32_t(aiTail[0]);
			// Rank points are cut to 16 bits and sign-extended, so a value sent as an unsigned
			// 16-bit number regains its sign: 65535 becomes -1 and 40000 becomes -25536. The
			// unsigned field then holds that bit pattern.
			kCreate.m_dwRankPoints = uint32_t(int32_t(int16_t(aiTail[1])));
			kCreate.m_byVerified   = aiTail[2] != 0 ? 1 : 0;
			// Levels below 1 are raised to 1, the same level the record was given above for calls
			// without the tail.
			kCreate.m_dwLevel      = aiTail[3] < 1 ? 1u : uint32_t(aiTail[3]);
		}
		CPythonCharacterManager* pkManager = Manager();
		// Answers 1 when the manager built the instance and 0 when it did not or when there is no
		// manager. Arguments that do not fit answer None instead, so a script can tell the two
		// kinds of failure apart.
		return K4Py_BuildValue("i", pkManager && pkManager->CreateInstance(kCreate) ? 1 : 0);
	}

	// Per player race, built on the first ask: the body, weapon and costume-hair choices of the
	// named items the race may wear (the hair list holds hair numbers, not items).
	struct SStressLook
	{
		// A separate flag is needed because empty lists are a valid outcome; testing the lists
		// instead would walk the whole item table again on each ask for such a race.
		bool                  bBuilt = false;
		std::vector<uint32_t> vecBody, vecWeapon, vecHair;
	};
	// One entry per race, kept for the life of the program. Nothing in this module clears bBuilt,
	// so items loaded after a race was first asked for do not appear in its lists.
	SStressLook s_akStressLooks[STRESS_RACE_COUNT];

	// Fills the three lists for one race by walking the named items, dropping those whose anti
	// flags exclude the race's sex or job, and sorting the rest by type and subtype. The flag is
	// set before anything else, so this is the single build for the race; the item table has to be
	// loaded before the first ask.
	void BuildStressLook(uint32_t dwRace, SStressLook* pkLook)
	{
		pkLook->bBuilt = true;
		if (!CItemManager::IsInstance())
			return;
		// The same race list as in chrRaceToSex; the two must be changed together. A race in the
		// list is tested against anti flag 2, the others against anti flag 1.
		const bool     c_bMale   = dwRace == 0 || dwRace == 2 || dwRace == 5 || dwRace == 7;
		const uint32_t c_dwSex   = c_bMale ? 2u : 1u;
		// The job is the race modulo 4, and its anti flag is 4 shifted by that: races 0 and 4 test
		// 4, 1 and 5 test 8, 2 and 6 test 16, 3 and 7 test 32. These bits lie above the two sex
		// bits, so the masks cannot overlap.
		const uint32_t c_dwJob   = 4u << (dwRace % 4);
		CRaceData*     pkRace    = nullptr;
		// The race data serves the hair check alone. If it cannot be had, the body and weapon
		// lists are still filled and the hair list stays empty.
		const bool     c_bRace   = CRaceManager::IsInstance() && CRaceManager::Instance().GetRaceDataPointer(dwRace, &pkRace) && pkRace;
		CItemManager::TItemNameMap kNames;
		CItemManager::Instance().GetItemNameMap(&kNames);
		for (const auto& c_rkName : kNames)
		{
			CItemData* pkItem = nullptr;
			if (!CItemManager::Instance().GetItemDataPointer(c_rkName.first, &pkItem) || !pkItem)
				continue;
			const uint32_t c_dwAnti = pkItem->GetAntiFlags();
			// A set bit forbids the item, so one match with either the sex or the job mask is
			// enough to drop it. With race 5 the masks are 2 and 8, and an item with anti flags 12
			// is dropped because of the 8.
			if ((c_dwAnti & c_dwSex) || (c_dwAnti & c_dwJob))
				continue;
			const uint32_t c_dwType = pkItem->GetType(), c_dwSub = pkItem->GetSubType();
			// Subtype 0 of both the armour and the costume type counts as a body choice. The
			// branches form one chain, so an item lands in at most one list. Weapons of subtype 6
			// are left out, while costume subtypes 9 to 15 join the weapon list.
			if ((c_dwType == ITEM_TYPE_ARMOR && c_dwSub == 0) || (c_dwType == ITEM_TYPE_COSTUME && c_dwSub == 0))
				pkLook->vecBody.push_back(c_rkName.first);
			else if ((c_dwType == ITEM_TYPE_WEAPON && c_dwSub != 6) || (c_dwType == ITEM_TYPE_COSTUME && c_dwSub >= 9 && c_dwSub <= 15))
				pkLook->vecWeapon.push_back(c_rkName.first);
			else if (c_dwType == ITEM_TYPE_COSTUME && c_dwSub == 1)
			{
				// The hair number comes from the item's value 3 and is what gets stored, since the
				// spawn record wants a hair number and not an item number. It is kept when the
				// race has hair data for it. Zero is excluded; PickBySeed uses it to say that
				// there is no choice.
				const uint32_t c_dwHair = uint32_t(pkItem->GetValue(3));
				if (c_dwHair != 0 && c_bRace && pkRace->GetHairDataPointer(c_dwHair))
					pkLook->vecHair.push_back(c_dwHair);
			}
		}
		// This goes through the error trace but is a summary, not an error. It runs once per build
		// and shows the three list sizes, so an empty list can be noticed in the log.
		TraceError("[stres] irk %u gorunum listesi: govde %u, silah %u, kostum saci %u", dwRace, unsigned(pkLook->vecBody.size()),
		           unsigned(pkLook->vecWeapon.size()), unsigned(pkLook->vecHair.size()));
	}

	// Turns a seed into a list entry without random state: the same seed and list give the same
	// entry. The unsigned product may wrap, which is well defined. Seed 1 with factor 7919 and
	// offset 13 in a list of 10 gives 7932 modulo 10, the entry at index 2. The empty test also
	// guards the modulo against division by zero.
	uint32_t PickBySeed(const std::vector<uint32_t>& c_rvec, uint32_t dwSeed, uint32_t dwFactor, uint32_t dwOffset)
	{
		if (c_rvec.empty())
			return 0;
		return c_rvec[(dwSeed * dwFactor + dwOffset) % uint32_t(c_rvec.size())];
	}

	// Answers a (body, weapon, hair) triple in the order that arguments 7 to 9 of StressSpawn
	// expect. A zero in the triple means the list for that slot is empty.
	PyObject* chrStressPickLook(PyObject*, PyObject* poArgs)
	{
		CLoadTimingScope kScope("stres PickLook", "stres PickLook: yukleme");
		int iRace, iSeed;
		if (!__GetTupleIntArgument(poArgs, 0, &iRace) || !__GetTupleIntArgument(poArgs, 1, &iSeed))
			return Quiet();
		// The range test must precede the table access below. A race outside 0 to 7 has no look
		// and answers three zeros, which is not an argument failure.
		if (iRace < 0 || iRace >= STRESS_RACE_COUNT)
			return K4Py_BuildValue("(iii)", 0, 0, 0);
		SStressLook& rkLook = s_akStressLooks[iRace];
		// The lists are built on demand, so the first call for a race pays for the walk through
		// the item table and later calls just index into the lists.
		if (!rkLook.bBuilt)
			BuildStressLook(uint32_t(iRace), &rkLook);
		const uint32_t c_dwSeed = uint32_t(iSeed);
		// The three slots use different factors and offsets so that one seed does not pick the
		// same index everywhere. Seed 1 gives 7932, 104736 and 1299712 before the modulo; with ten
		// entries in each list these are the indices 2, 6 and 2.
		return K4Py_BuildValue("(III)", unsigned(PickBySeed(rkLook.vecBody, c_dwSeed, 7919u, 13u)),
		                     unsigned(PickBySeed(rkLook.vecWeapon, c_dwSeed, 104729u, 7u)), unsigned(PickBySeed(rkLook.vecHair, c_dwSeed, 1299709u, 3u)));
	}

	// ---- lookup ----

	template <void (CPythonCharacterManager::*TCall)(uint32_t)>
	PyObject* CallManagerWithVID(PyObject*, PyObject* poArgs)
	{
		// Shared body of the manager calls that take a VID. The VID is not checked against the
		// live instances first: a number nobody has, including 0xFFFFFFFF from a negative
		// argument, is passed on for the manager to deal with.
		uint32_t dwVID;
		if (!GetVID(poArgs, 0, &dwVID))
			return Quiet();
		if (CPythonCharacterManager* pk = Manager())
			(pk->*TCall)(dwVID);
		return K4Py_BuildNone();
	}

	// Separates a VID that is not live (0) from an argument that could not be read (None). Scripts
	// need it wherever another query gives the same neutral answer for a missing instance as for a
	// real one.
	PyObject* chrHasInstance(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		return K4Py_BuildValue("i", pk ? 1 : 0);
	}

	// One function per yes/no query of the instance, made from the member pointer. A missing
	// instance answers 0 as well, so 0 from IsEnemy or IsNPC does not prove that the instance
	// exists.
	template <bool (CInstanceBase::*TQuery)() const>
	PyObject* InstanceFlag(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		return K4Py_BuildValue("i", pk && (pk->*TQuery)() ? 1 : 0);
	}

	// A VID without an instance counts as not culled here, while chrIsBoardHidden answers 1 for
	// the same VID. The two are not interchangeable for instances that have gone.
	PyObject* chrIsRangeCulled(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		return K4Py_BuildValue("i", pk && pk->IsHiddenByLimit() ? 1 : 0);
	}

	PyObject* chrIsBoardHidden(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		// Worked out as the positive case and inverted on return, so a missing instance counts as
		// hidden. The order of the tests matters: ActorOf gives null for a null instance, and the
		// first operand keeps that null from being dereferenced.
		const bool c_bShown = pk && !pk->IsHiddenByLimit() && ActorOf(pk)->IsShow();
		return K4Py_BuildValue("i", c_bShown ? 0 : 1);
	}

	// ---- render modes ----

	PyObject* chrSelect(PyObject*, PyObject* poArgs)
	{
		// Highlights the instance under the VID in green, and does so just for one whose virtual
		// number has the shop click event. For other instances the call succeeds without a change.
		// It does not alter the manager's selected instance; chrUnselect is the counterpart.
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		if (pk && CPythonNonPlayer::IsInstance() && CPythonNonPlayer::Instance().GetEventType(pk->GetVirtualNumber()) == ON_CLICK_EVENT_SHOP)
		{
			ActorOf(pk)->SetAddRenderMode();
			ActorOf(pk)->SetAddColor(0.0f, 0.3f, 0.0f, 1.0f);
		}
		return K4Py_BuildNone();
	}

	// The instance of the VID argument and three colour floats after it.
	bool GetInstanceAndColour(PyObject* poArgs, CInstanceBase** ppk, float* pfR, float* pfG, float* pfB)
	{
		// Reading stops at the first argument that does not fit, so some of the colours may be
		// unset on false and callers must return without using them. On true the instance may
		// still be null.
		return GetInstanceArgument(poArgs, ppk) && __GetTupleFloatArgument(poArgs, 1, pfR) && __GetTupleFloatArgument(poArgs, 2, pfG) &&
		       __GetTupleFloatArgument(poArgs, 3, pfB);
	}

	// Also serves testSetAddRenderModeRGB in the method table, so a change here affects both
	// script names. The three channels go to the actor as given, without a clamp, and the fourth
	// component is fixed at 1.
	PyObject* chrSetAddRenderMode(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		float          r, g, b;
		if (!GetInstanceAndColour(poArgs, &pk, &r, &g, &b))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
		{
			pkActor->SetAddRenderMode();
			pkActor->SetAddColor(r, g, b, 1.0f);
		}
		return K4Py_BuildNone();
	}

	PyObject* chrSetBlendRenderMode(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		float          fAlpha;
		if (!GetInstanceArgument(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &fAlpha))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
		{
			pkActor->SetBlendRenderMode();
			pkActor->SetAlpha(fAlpha);
		}
		return K4Py_BuildNone();
	}

	PyObject* chrSetMaterialColor(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		float          r, g, b;
		if (!GetInstanceAndColour(poArgs, &pk, &r, &g, &b))
			return Quiet();
		// Packs the channels as 0xAARRGGBB with the alpha fixed at 0xFF. The colour (1, 0.5, 0)
		// becomes the bytes 255, 128 and 0 and so 0xFFFF8000. ChannelByte keeps each channel
		// within its 8 bits, without which the or would mix neighbouring channels.
		if (CActorInstance* pkActor = ActorOf(pk))
			pkActor->SetMaterialColor(0xFF000000u | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b));
		return K4Py_BuildNone();
	}

	PyObject* chrClearItemEffects(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->ClearAllItemEffects();
		return K4Py_BuildNone();
	}

	// Undoes the highlight of chrSelect by asking the actor to restore its render mode. The table
	// lists it a second time as testRestoreRenderMode, for use after the test render modes.
	PyObject* chrUnselect(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
			pkActor->RestoreRenderMode();
		return K4Py_BuildNone();
	}

	PyObject* chrHide(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->Hide();
		return K4Py_BuildNone();
	}

	PyObject* chrShow(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->Show();
		return K4Py_BuildNone();
	}

	// Answers the VID under the pointer as found by the manager, or -1 when nothing is picked or
	// there is no manager. Scripts should compare with -1, because 0 is not the mark for nothing.
	PyObject* chrPick(PyObject*, PyObject*)
	{
		ProfileScope kZone("chr::Pick");
		uint32_t dwVID = 0;
		CPythonCharacterManager* pk = Manager();
		if (!pk || !pk->GetPickedVID(&dwVID))
			return K4Py_BuildValue("i", -1);
		return K4Py_BuildValue("i", int(dwVID));
	}

	// Here the explicit -1 stands for a missing manager; otherwise the value of the manager's
	// PickAll is passed through as an int.
	PyObject* chrPickAll(PyObject*, PyObject*)
	{
		CPythonCharacterManager* pk = Manager();
		return K4Py_BuildValue("i", pk ? int(pk->PickAll()) : -1);
	}

	// ---- parts of the selected instance ----

	// The integer argument at position 0 for a selected-instance setter; false: quiet failure.
	bool GetSelectedAndInt(PyObject* poArgs, CInstanceBase** ppk, int* piValue)
	{
		// True means that the integer was read; the selection may still be null, which the setters
		// test for themselves. They cast the int to an unsigned type, so a script's -1 reaches the
		// instance as the largest value of that type.
		if (!__GetTupleIntArgument(poArgs, 0, piValue))
			return false;
		*ppk = Selected();
		return true;
	}

	PyObject* chrSetArmor(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iItem;
		if (!GetSelectedAndInt(poArgs, &pk, &iItem))
			return Quiet();
		if (pk)
		{
			pk->SetArmor(uint32_t(iItem));
			// A different armour can change the extent of the body, so the culling sphere is
			// refreshed, and that has to follow SetArmor to see the new state. The other part
			// setters below do not do this.
			pk->RefreshCullingSphere();
		}
		return K4Py_BuildNone();
	}

	PyObject* chrSetWeapon(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iItem;
		if (!GetSelectedAndInt(poArgs, &pk, &iItem))
			return Quiet();
		if (pk)
			pk->SetWeapon(uint32_t(iItem));
		return K4Py_BuildNone();
	}

	PyObject* chrChangeShape(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iShape;
		if (!GetSelectedAndInt(poArgs, &pk, &iShape))
			return Quiet();
		if (pk)
			pk->ChangeShape(uint32_t(iShape));
		return K4Py_BuildNone();
	}

	PyObject* chrSetRace(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iRace;
		if (!GetSelectedAndInt(poArgs, &pk, &iRace))
			return Quiet();
		if (pk)
			pk->SetRace(uint32_t(iRace));
		return K4Py_BuildNone();
	}

	PyObject* chrSetHair(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iHair;
		if (!GetSelectedAndInt(poArgs, &pk, &iHair))
			return Quiet();
		if (pk)
			pk->SetHair(uint32_t(iHair), 0.0f);
		return K4Py_BuildNone();
	}

	PyObject* chrChangeHair(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iHair;
		if (!GetSelectedAndInt(poArgs, &pk, &iHair))
			return Quiet();
		if (pk)
			pk->ChangeHair(uint32_t(iHair));
		return K4Py_BuildNone();
	}

	PyObject* chrSetVirtualID(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iVID;
		if (!GetSelectedAndInt(poArgs, &pk, &iVID))
			return Quiet();
		// Writes the number to the actor alone. The manager is not told, so this call by itself
		// does not make the instance available for lookup under the new VID.
		if (CActorInstance* pkActor = ActorOf(pk))
			pkActor->SetVirtualID(uint32_t(iVID));
		return K4Py_BuildNone();
	}

	PyObject* chrSetNameString(PyObject*, PyObject* poArgs)
	{
		const char* c_szName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return Quiet();
		if (CInstanceBase* pk = Selected())
			pk->SetNameString(c_szName, int(std::strlen(c_szName)));
		return K4Py_BuildNone();
	}

	PyObject* chrSetInstanceType(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iType;
		if (!GetSelectedAndInt(poArgs, &pk, &iType))
			return Quiet();
		if (pk)
			pk->SetInstanceType(uint32_t(iType));
		return K4Py_BuildNone();
	}

	// Moves the selected instance. The position is read before the selection is checked, so bad x
	// or y arguments fail quietly whether or not something is selected.
	PyObject* chrSetPixelPosition(PyObject*, PyObject* poArgs)
	{
		int iX, iY, iZ;
		if (!__GetTupleIntArgument(poArgs, 0, &iX) || !__GetTupleIntArgument(poArgs, 1, &iY))
			return Quiet();
		CInstanceBase* pk = Selected();
		if (!pk)
			return K4Py_BuildNone();
		// The height comes from the first source that works: the third argument, else the
		// background's height at x, y, else 0. A third argument that is missing or does not fit is
		// not a failure, it just selects the ground height.
		float fZ = 0.0f;
		if (__GetTupleIntArgument(poArgs, 2, &iZ))
			fZ = float(iZ);
		else if (IBackground::IsInstance())
			fZ = IBackground::Instance().GetHeight(float(iX), float(iY));
		pk->SetPixelPosition(SVector3(float(iX), float(iY), fZ));
		return K4Py_BuildNone();
	}

	PyObject* chrSetDirection(PyObject*, PyObject* poArgs)
	{
		// Indexed by the DIR_ constants registered below, north being 0. The entries follow 180 -
		// 45 * direction, brought into 0 to 360: east (2) gives 90, south (4) gives 0, and
		// south-west (5) gives -45, stored as 315.
		static const float c_afRotation[8] = {180.0f, 135.0f, 90.0f, 45.0f, 0.0f, 315.0f, 270.0f, 225.0f};
		CInstanceBase* pk = nullptr;
		int            iDirection;
		if (!GetSelectedAndInt(poArgs, &pk, &iDirection))
			return Quiet();
		if (pk)
		{
			// The range test protects the table. A direction outside 0 to 7 is not refused but
			// turned into rotation 0, the same as south.
			const float c_fRotation = iDirection >= 0 && iDirection < 8 ? c_afRotation[iDirection] : 0.0f;
			// Both the rotation and the advancing rotation get the value, so that the two agree
			// after the call. chrSetRotation, in contrast, sets just the first.
			pk->SetRotation(c_fRotation);
			pk->SetAdvancingRotation(c_fRotation);
		}
		return K4Py_BuildNone();
	}

	// Stands behind Refresh, SetMoveSpeed and SetAttackSpeed in the table, so scripts can call
	// these names without an error although nothing happens. Arguments are not checked.
	PyObject* chrNothing(PyObject*, PyObject*) { return K4Py_BuildNone(); }

	PyObject* chrRevive(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->Revive();
		return K4Py_BuildNone();
	}

	PyObject* chrDie(PyObject*, PyObject*)
	{
		if (CInstanceBase* pk = Selected())
			pk->Die();
		return K4Py_BuildNone();
	}

	// Reads (int, optional text, int or text at position 2, int at 3 when four are given) and
	// does nothing with them.
	PyObject* ReadAttachEffect(PyObject* poArgs, bool bNameAtTwo)
	{
		// Position 1 is not checked whatever it holds. The fourth argument is checked when exactly
		// four are given; with five or more it is ignored. The locals just receive the values, and
		// the script gets None on success and on failure.
		int         iValue;
		const char* c_szText;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return Quiet();
		if (bNameAtTwo ? !__GetTupleStringArgument(poArgs, 2, &c_szText) : !__GetTupleIntArgument(poArgs, 2, &iValue))
			return Quiet();
		if (PyTuple_Size(poArgs) == 4 && !__GetTupleIntArgument(poArgs, 3, &iValue))
			return Quiet();
		return K4Py_BuildNone();
	}

	PyObject* chrAttachEffectByID(PyObject*, PyObject* poArgs) { return ReadAttachEffect(poArgs, false); }
	PyObject* chrAttachEffectByName(PyObject*, PyObject* poArgs) { return ReadAttachEffect(poArgs, true); }

	// Reads its two integers and then does nothing. Since a quiet failure is also None, the script
	// cannot see a difference between fitting and unfitting arguments.
	PyObject* chrLookAt(PyObject*, PyObject* poArgs)
	{
		int iX, iY;
		if (!__GetTupleIntArgument(poArgs, 0, &iX) || !__GetTupleIntArgument(poArgs, 1, &iY))
			return Quiet();
		return K4Py_BuildNone();
	}

	// ---- motions and rotation ----

	PyObject* chrSetMotionMode(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iMode;
		if (!GetSelectedAndInt(poArgs, &pk, &iMode))
			return Quiet();
		if (pk)
			pk->SetMotionMode(uint16_t(iMode));
		return K4Py_BuildNone();
	}

	// The same actor call as in chrBlendLoopMotion with the blend time fixed at 0.1. The motion
	// number is cut to 16 bits, so 65536 would arrive as 0.
	PyObject* chrSetLoopMotion(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iMotion;
		if (!GetSelectedAndInt(poArgs, &pk, &iMotion))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
			pkActor->SetLoopMotion(uint16_t(iMotion), 0.1f, 1.0f);
		return K4Py_BuildNone();
	}

	PyObject* chrBlendLoopMotion(PyObject*, PyObject* poArgs)
	{
		int   iMotion;
		float fBlend;
		if (!__GetTupleIntArgument(poArgs, 0, &iMotion) || !__GetTupleFloatArgument(poArgs, 1, &fBlend))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(Selected()))
			pkActor->SetLoopMotion(uint16_t(iMotion), fBlend, 1.0f);
		return K4Py_BuildNone();
	}

	// Shared by PushOnceMotion and PushLoopMotion, which differ just in the instance method they
	// call. That method's bool result is dropped, so the script is not told whether the motion was
	// taken.
	template <bool (CInstanceBase::*TPush)(uint16_t, float, float)>
	PyObject* PushMotion(PyObject*, PyObject* poArgs)
	{
		int   iMotion;
		float fBlend = 0.1f;
		if (!__GetTupleIntArgument(poArgs, 0, &iMotion))
			return Quiet();
		// The default of 0.1 applies when the blend argument is absent. One that is present but
		// not a number fails the call, unlike the optional height of chrSetPixelPosition, which
		// falls back.
		if (PyTuple_Size(poArgs) > 1 && !__GetTupleFloatArgument(poArgs, 1, &fBlend))
			return Quiet();
		if (CInstanceBase* pk = Selected())
			(pk->*TPush)(uint16_t(iMotion), fBlend, 1.0f);
		return K4Py_BuildNone();
	}

	// A missing instance answers None here rather than a neutral triple, so a script has to test
	// the result before it unpacks x, y and z.
	PyObject* chrGetPixelPosition(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk) || !pk)
			return Quiet();
		SVector3 kPixel;
		pk->GetPixelPosition(&kPixel);
		return K4Py_BuildValue("(fff)", kPixel.x, kPixel.y, kPixel.z);
	}

	PyObject* chrSetRotation(PyObject*, PyObject* poArgs)
	{
		float fDegrees;
		if (!__GetTupleFloatArgument(poArgs, 0, &fDegrees))
			return Quiet();
		// Script degrees are turned by half a circle before they are stored: 0 becomes 180, and
		// 270 becomes 450 and then 90. std::fmod keeps the sign of its first operand, so an input
		// below -180 gives a negative rotation.
		if (CInstanceBase* pk = Selected())
			pk->SetRotation(std::fmod(fDegrees + 180.0f, 360.0f));
		return K4Py_BuildNone();
	}

	// Takes the angles in x, y, z order and goes straight to the actor. Note the swap in the first
	// call, where y is passed before x. Unlike chrSetRotation, the z angle gets no half turn
	// added.
	PyObject* chrSetRotationAll(PyObject*, PyObject* poArgs)
	{
		float fX, fY, fZ;
		if (!__GetTupleFloatArgument(poArgs, 0, &fX) || !__GetTupleFloatArgument(poArgs, 1, &fY) || !__GetTupleFloatArgument(poArgs, 2, &fZ))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(Selected()))
		{
			pkActor->SetYawPitch(fY, fX);	// the tilt: yaw about y, pitch about x
			pkActor->SetRotation(fZ);
		}
		return K4Py_BuildNone();
	}

	PyObject* chrBlendRotation(PyObject*, PyObject* poArgs)
	{
		float fDegrees, fTime;
		if (!__GetTupleFloatArgument(poArgs, 0, &fDegrees) || !__GetTupleFloatArgument(poArgs, 1, &fTime))
			return Quiet();
		// Mirrors the direction of turning: 90 becomes 630 and then 270, which chrGetRotation's
		// 360 minus rotation reads as 90 again. Starting from 720 keeps the value from going
		// negative for inputs up to 720.
		if (CInstanceBase* pk = Selected())
			pk->BlendRotation(std::fmod(720.0f - fDegrees, 360.0f), fTime);
		return K4Py_BuildNone();
	}

	PyObject* chrGetRotation(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Selected();
		// Answers the mirrored angle, so a stored 0 is reported as 360. Without a selection the
		// answer is 0.0, which a stored rotation of 360 would give as well.
		return K4Py_BuildValue("f", pk ? 360.0f - pk->GetRotation() : 0.0f);
	}

	PyObject* chrGetRace(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Selected();
		return K4Py_BuildValue("i", pk ? int(pk->GetRace()) : 0);
	}

	// Without a selection the answer is the integer 0 and not a text, so scripts must check before
	// they use it as a string. Text and length are passed together, so the end of the name is not
	// searched for.
	PyObject* chrGetName(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Selected();
		if (!pk)
			return K4Py_BuildValue("i", 0);
		const std::string& c_rstrName = pk->GetNameString();
		return K4Py_BuildValue("s#", c_rstrName.data(), int(c_rstrName.size()));
	}

	PyObject* chrGetNameByVID(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		// This is the four-letter text None and not Python's None, which is what an unreadable
		// argument yields. A script comparing with the None object will not catch a missing
		// instance.
		if (!pk)
			return K4Py_BuildValue("s", "None");
		const std::string& c_rstrName = pk->GetNameString();
		return K4Py_BuildValue("s#", c_rstrName.data(), int(c_rstrName.size()));
	}

	// Lists the names of the player instances the manager holds, without the main one. There is no
	// distance test: an instance counts as nearby because the manager has it.
	PyObject* chrGetNearbyPlayerNames(PyObject*, PyObject*)
	{
		PyObject* poList = PyList_New(0);
		// If the list itself could not be made, null goes back with Python's error still pending,
		// as the interpreter expects. Without a character manager the script gets an empty list,
		// which it can loop over as usual.
		if (!poList || !IAbstractCharacterManager::IsInstance())
			return poList;
		std::vector<uint32_t> vecVIDs;
		IAbstractCharacterManager::Instance().GetInstanceVIDs(&vecVIDs);
		// Sorting by VID makes the order of the names independent of the order in which the
		// manager hands the VIDs out.
		std::sort(vecVIDs.begin(), vecVIDs.end());
		const CInstanceBase* c_pkMain = MainInstance();
		for (uint32_t dwVID : vecVIDs)
		{
			CInstanceBase* pk = Live(dwVID);
			// Skips VIDs that no longer resolve, the main instance and whatever is not a player.
			// The null test has to stay first, because the type is read through the actor without
			// a further check.
			if (!pk || pk == c_pkMain || ActorOf(pk)->GetActorType() != CActorInstance::TYPE_PC)
				continue;
			const std::string c_strName = pk->GetNameString();
			if (c_strName.empty())
				continue;
			PyObject* poName = LegacyTextToPyString(c_strName.c_str(), Py_ssize_t(c_strName.size()));
			// A name that cannot be turned into a Python string is left out rather than failing
			// the whole list. The error must be cleared, or it would be pending when the finished
			// list is returned.
			if (!poName)
			{
				PyErr_Clear();
				continue;
			}
			PyList_Append(poList, poName);
			// PyList_Append takes a reference of its own, so the one from the conversion has to be
			// released here; otherwise each call would leak one string per name.
			Py_DECREF(poName);
		}
		return poList;
	}

	// Answers -1 when no instance has the name or there is no manager, the same mark for nothing
	// that chrPick uses.
	PyObject* chrGetVIDByName(PyObject*, PyObject* poArgs)
	{
		const char* c_szName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return Quiet();
		CPythonCharacterManager* pkManager = Manager();
		CInstanceBase*           pk        = pkManager ? pkManager->GetInstancePtrByName(c_szName) : nullptr;
		return K4Py_BuildValue("i", pk ? int(pk->GetVirtualID()) : -1);
	}

	// Makes the instance the player's main character: the player's main VID and, as that does,
	// the manager's main instance.
	void SetPlayerMain(CInstanceBase& rkInstance)
	{
		// The VID is taken once and given to both the player and the manager. The direct call to
		// the manager makes sure its main instance is set even when there is no player object to
		// pass it on.
		const uint32_t c_dwVID = rkInstance.GetVirtualID();
		if (CPythonPlayer::IsInstance())
			CPythonPlayer::Instance().SetMainCharacterIndex(c_dwVID);
		if (CPythonCharacterManager* pk = Manager())
			pk->SetMainInstance(c_dwVID);
	}

	void SetPlayerCameraMode(bool bOn)
	{
		if (CPythonPlayer::IsInstance())
			CPythonPlayer::Instance().SetCameraMode(bOn);
	}

	// Takes the wanted name, a fallback name and a camera flag, and answers 1 when the wanted name
	// was found, else 0. Along the way the player's name, camera mode and main character are
	// brought into line with the result.
	PyObject* chrSetMainInstance(PyObject*, PyObject* poArgs)
	{
		const char* c_szName;
		const char* c_szFallback;
		bool        bCameraMode;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleStringArgument(poArgs, 1, &c_szFallback) ||
		    !__GetTupleBoolArgument(poArgs, 2, &bCameraMode))
			return Quiet();
		const std::string c_strName = c_szName;
		// Key walking is ended first, while the old main character is still in place, and it
		// happens whether or not the name is found afterwards.
		if (IAbstractPlayer::IsInstance())
			IAbstractPlayer::Instance().EndKeyWalkingImmediately();
		CPythonCharacterManager* pkManager = Manager();
		if (CInstanceBase* pk = pkManager ? pkManager->GetInstancePtrByName(c_strName.c_str()) : nullptr)
		{
			SetPlayerCameraMode(bCameraMode);
			SetPlayerMain(*pk);
			if (CPythonPlayer::IsInstance())
				CPythonPlayer::Instance().SetName(c_strName.c_str());
			return K4Py_BuildValue("i", 1);
		}
		// The name was not found: the camera mode goes off regardless of the flag, and the
		// fallback instance becomes main if it exists. The player's name is emptied and the answer
		// is 0 even when the fallback took over; if that is missing too, the main instance stays
		// as it was.
		SetPlayerCameraMode(false);
		if (CInstanceBase* pk = pkManager ? pkManager->GetInstancePtrByName(c_szFallback) : nullptr)
			SetPlayerMain(*pk);
		if (CPythonPlayer::IsInstance())
			CPythonPlayer::Instance().SetName("");
		return K4Py_BuildValue("i", 0);
	}

	PyObject* chrGetGuildID(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		return K4Py_BuildValue("i", pk ? int(pk->GetGuildID()) : 0);
	}

	PyObject* chrGetProjectPosition(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		int      iHeight;
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleIntArgument(poArgs, 1, &iHeight))
			return Quiet();
		float fX = 0.0f, fY = 0.0f, fDepth = 0.0f;
		// The pair -100, -100 covers a missing instance, a missing screen and a point outside the
		// view alike. It lies off the screen, so something drawn there does not show.
		if (!ProjectInstance(dwVID, float(iHeight), &fX, &fY, &fDepth))
			return K4Py_BuildValue("(ii)", -100, -100);
		return K4Py_BuildValue("(ii)", int(TruncateToInt(fX)), int(TruncateToInt(fY)));
	}

	PyObject* chrGetInstanceHeight(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		SVector3 kMin, kMax;
		// The answer is the upper z of the box of part 0, not the difference between top and
		// bottom. The null test comes first because the actor is dereferenced right after it, and
		// an instance without such a box answers 0 like a missing one.
		if (!pk || !ActorOf(pk)->GetPartBoundBox(0, &kMin, &kMax))
			return K4Py_BuildValue("f", 0.0f);
		return K4Py_BuildValue("f", kMax.z);
	}

	PyObject* chrGetVirtualNumber(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		// A missing instance answers the value of the player type, although this query is about
		// virtual numbers. That can coincide with a real number, so scripts need HasInstance to
		// tell the cases apart.
		return K4Py_BuildValue("i", pk ? int(pk->GetVirtualNumber()) : int(NO_INSTANCE_TYPE));
	}

	PyObject* chrGetInstanceType(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		if (!GetInstanceArgument(poArgs, &pk))
			return Quiet();
		// A VID without an instance is reported as a player, so this answer alone does not show
		// that a player with that VID is present.
		return K4Py_BuildValue("i", pk ? int(ActorOf(pk)->GetActorType()) : int(NO_INSTANCE_TYPE));
	}

	// Works on the selected instance and answers min x, min y, max x, max y; the z values of the
	// box are dropped. Without a selection it is four zeros, so a script can unpack the result in
	// either case.
	PyObject* chrGetBoundBoxOnlyXY(PyObject*, PyObject*)
	{
		SVector3 kMin, kMax;
		if (CActorInstance* pkActor = ActorOf(Selected()))
			pkActor->GetBoundBox(&kMin, &kMax);
		else
			kMin = kMax = SVector3(0.0f, 0.0f, 0.0f);
		return K4Py_BuildValue("(ffff)", kMin.x, kMin.y, kMax.x, kMax.y);
	}

	PyObject* chrRaceToJob(PyObject*, PyObject* poArgs)
	{
		int iRace;
		if (!__GetTupleIntArgument(poArgs, 0, &iRace))
			return Quiet();
		// Races 4 to 7 repeat the jobs of 0 to 3, so race 5 gives job 1. BuildStressLook uses the
		// same rule for its job flags. No range is checked, and a negative race gives a remainder
		// of 0 or below.
		return K4Py_BuildValue("i", iRace % 4);
	}

	PyObject* chrRaceToSex(PyObject*, PyObject* poArgs)
	{
		int iRace;
		if (!__GetTupleIntArgument(poArgs, 0, &iRace))
			return Quiet();
		// Answers 1 for the races 0, 2, 5 and 7 and 0 for everything else, including numbers that
		// are not player races. BuildStressLook holds the same list and has to match.
		return K4Py_BuildValue("i", iRace == 0 || iRace == 2 || iRace == 5 || iRace == 7 ? 1 : 0);
	}

	// Answers the alignment value and its grade for the selected instance. The pair 0, 4 is the
	// neutral answer when nothing is selected.
	PyObject* chrtestGetPKData(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Selected();
		if (!pk)
			return K4Py_BuildValue("(ii)", 0, 4);
		return K4Py_BuildValue("(ii)", int(pk->GetAlignment()), int(pk->GetAlignmentGrade()));
	}

	PyObject* chrFaintTest(PyObject*, PyObject*)
	{
		CActorInstance* pkActor = ActorOf(Selected());
		if (!pkActor)
			return K4Py_BuildNone();
		// The call is a toggle on the actor's faint flag. When it is already set, the flag is
		// cleared and the function ends without starting a motion.
		if (pkActor->IsFaint())
		{
			pkActor->SetFaint(false);
			return K4Py_BuildNone();
		}
		// The three motions are given in the order they should follow each other: the fall once,
		// standing up once, then waiting in a loop. The faint flag is set afterwards, which makes
		// the next call take the branch above.
		pkActor->InterceptMotionOnce(MOTION_DAMAGE_FLYING, 0.1f, 0, 1.0f);
		pkActor->InterceptMotionOnceByIndex(MOTION_STAND_UP, 0.1f);
		pkActor->InterceptMotionLoopByIndex(MOTION_WAIT, 0.1f);
		pkActor->SetFaint(true);
		return K4Py_BuildNone();
	}

	// ---- weapon traces of the main instance ----

	PyObject* chrWeaponTraceSetTexture(PyObject*, PyObject* poArgs)
	{
		// An argument that is not a text raises the script's argument error here, whereas a
		// missing main instance is passed over in silence. The texture goes to the main instance,
		// so SelectInstance has no influence on it.
		const char* c_szFile;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFile))
			return K4Py_BadArgument();
		if (CActorInstance* pkActor = ActorOf(MainInstance()))
			pkActor->SetWeaponTraceTexture(c_szFile);
		return K4Py_BuildNone();
	}

	// One body for two script names: WeaponTraceUseTexture passes true and WeaponTraceUseAlpha
	// passes false, so each call switches the other off.
	template <bool TUseTexture>
	PyObject* WeaponTraceUse(PyObject*, PyObject*)
	{
		if (CActorInstance* pkActor = ActorOf(MainInstance()))
			pkActor->SetWeaponTraceUseTexture(TUseTexture);
		return K4Py_BuildNone();
	}

	PyObject* chrMoveToDestPosition(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		int      iX, iY;
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleIntArgument(poArgs, 1, &iX) || !__GetTupleIntArgument(poArgs, 2, &iY))
			return K4Py_BadArgument();
		// The target gets z 0, since the script names just x and y. A VID that is not live is
		// ignored, while arguments that do not fit raise an error.
		if (CInstanceBase* pk = Live(dwVID))
			pk->MoveToDestPosition(SVector3(float(iX), float(iY), 0.0f));
		return K4Py_BuildNone();
	}

	PyObject* chrtestSetComboType(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iType;
		if (!GetSelectedAndInt(poArgs, &pk, &iType))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
			pkActor->SetComboType(uint16_t(iType));
		return K4Py_BuildNone();
	}

	// The render mode with the add colour from 0xRRGGBB (the top byte counts as 0xFF).
	template <void (CActorInstance::*TMode)()>
	PyObject* RenderModeByColourInt(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iColour;
		if (!GetInstanceArgument(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &iColour))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
		{
			// The three low bytes are divided by 255, so 0xFF becomes exactly 1.0: the colour
			// 0xFF8000 gives 1.0, about 0.502 and 0.0. The fourth component passed on is a fixed
			// 1.
			const uint32_t c_dwColour = uint32_t(iColour) | 0xFF000000u;
			(pkActor->*TMode)();
			pkActor->SetAddColor(float((c_dwColour >> 16) & 0xFF) / 255.0f, float((c_dwColour >> 8) & 0xFF) / 255.0f,
			                     float(c_dwColour & 0xFF) / 255.0f, 1.0f);
		}
		return K4Py_BuildNone();
	}

	PyObject* chrtestSetModulateRenderModeRGB(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		float          r, g, b;
		if (!GetInstanceAndColour(poArgs, &pk, &r, &g, &b))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
		{
			// The modulate mode is given its colour through SetAddColor too, so the add and
			// modulate setters differ just in the mode they switch on.
			pkActor->SetModulateRenderMode();
			pkActor->SetAddColor(r, g, b, 1.0f);
		}
		return K4Py_BuildNone();
	}

	// Specular switched on (mode 1) with the power: on the first skin texture of the shape, or
	// on every material of the part.
	template <bool TByShapeSkin>
	PyObject* SpecularRenderMode(PyObject*, PyObject* poArgs)
	{
		CInstanceBase* pk = nullptr;
		int            iPart;
		float          fPower;
		if (!GetInstanceArgument(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &iPart) || !__GetTupleFloatArgument(poArgs, 2, &fPower))
			return Quiet();
		if (CActorInstance* pkActor = ActorOf(pk))
		{
			// The two actor calls take their arguments in a different order: the skin variant
			// wants the mode before the part, the other one the part before the mode. The values
			// are of compatible types, so swapping them by mistake would still compile.
			if (TByShapeSkin)
				pkActor->SetSpecularInfoByShapeSkin(1, iPart, fPower);
			else
				pkActor->SetSpecularInfoOfPart(iPart, 1, fPower);
		}
		return K4Py_BuildNone();
	}

	// Puts a test rider at x, y under the fixed VID 1, mounted on the race in the optional third
	// argument. Calling it again works on the same VID.
	PyObject* chrtestSetRideMan(PyObject*, PyObject* poArgs)
	{
		int iX, iY, iMount = HORSE_RACE;
		if (!__GetTupleIntArgument(poArgs, 0, &iX) || !__GetTupleIntArgument(poArgs, 1, &iY))
			return K4Py_BadArgument();
		// The third argument is optional. The default is assigned again on failure, so the result
		// does not depend on what the reader leaves in the variable.
		if (!__GetTupleIntArgument(poArgs, 2, &iMount))
			iMount = HORSE_RACE;
		CPythonCharacterManager* pkManager = Manager();
		// The instance is registered first and then built through its own Create, rather than
		// through the manager's CreateInstance. Because it is already in the manager by then, a
		// failed build has to be taken out again below.
		CInstanceBase*           pk        = pkManager ? pkManager->RegisterInstance(RIDE_MAN_VID) : nullptr;
		if (!pk)
			return K4Py_BuildNone();
		CInstanceBase::SCreateRecord kCreate;
		kCreate.m_bType       = CActorInstance::TYPE_PC;
		kCreate.m_dwVID       = RIDE_MAN_VID;
		kCreate.m_dwRace      = 0;
		kCreate.m_dwArmor     = 0;
		kCreate.m_dwHair      = 100;
		kCreate.m_dwMovSpd    = 100;
		kCreate.m_dwAtkSpd    = 100;
		kCreate.m_dwMountVnum = uint32_t(iMount);
		kCreate.m_lPosX       = iX;
		kCreate.m_lPosY       = iY;
		// A build that fails gives the instance back rather than leaving it half built in the map.
		if (!pk->Create(kCreate))
			pkManager->DeleteCharacterInstance(RIDE_MAN_VID);
		return K4Py_BuildNone();
	}

	// Script names with their handlers; several names share one handler. Each row uses
	// METH_VARARGS, so handlers receive a tuple even when they ignore it. The row of nulls at the
	// end tells Python where to stop and must stay last. Python keeps pointing into this table, so
	// it has to live as long as the module does.
	PyMethodDef s_akMethods[] = {
		{"DismountHorse",                chrDismountHorse,                                         METH_VARARGS, nullptr},
		{"MountHorse",                   chrMountHorse,                                            METH_VARARGS, nullptr},
		{"Destroy",                      CallManager<&CPythonCharacterManager::Destroy>,           METH_VARARGS, nullptr},
		{"Update",                       CallManager<&CPythonCharacterManager::UpdateAll>,         METH_VARARGS, nullptr},
		{"Deform",                       CallManager<&CPythonCharacterManager::DeformAll>,         METH_VARARGS, nullptr},
		{"Render",                       CallManager<&CPythonCharacterManager::RenderAll>,         METH_VARARGS, nullptr},
		{"RenderCollision",              CallManager<&CPythonCharacterManager::RenderCollision>,   METH_VARARGS, nullptr},
		{"CreateInstance",               chrCreateInstance,                                        METH_VARARGS, nullptr},
		{"StressSpawn",                  chrStressSpawn,                                           METH_VARARGS, nullptr},
		{"StressPickLook",               chrStressPickLook,                                        METH_VARARGS, nullptr},
		{"DeleteInstance",               CallManagerWithVID<&CPythonCharacterManager::DeleteCharacterInstance>, METH_VARARGS, nullptr},
		{"DeleteInstanceByFade",         CallManagerWithVID<&CPythonCharacterManager::DeleteInstanceByFade>,    METH_VARARGS, nullptr},
		{"SelectInstance",               CallManagerWithVID<&CPythonCharacterManager::SelectCharacterInstance>, METH_VARARGS, nullptr},
		{"HasInstance",                  chrHasInstance,                                           METH_VARARGS, nullptr},
		{"IsEnemy",                      InstanceFlag<&CInstanceBase::IsEnemy>,                    METH_VARARGS, nullptr},
		{"IsNPC",                        InstanceFlag<&CInstanceBase::IsNPC>,                      METH_VARARGS, nullptr},
		{"IsRangeCulled",                chrIsRangeCulled,                                         METH_VARARGS, nullptr},
		{"IsBoardHidden",                chrIsBoardHidden,                                         METH_VARARGS, nullptr},
		{"IsGameMaster",                 InstanceFlag<&CInstanceBase::IsGameMaster>,               METH_VARARGS, nullptr},
		{"IsPartyMember",                InstanceFlag<&CInstanceBase::IsPartyMember>,              METH_VARARGS, nullptr},
		{"Select",                       chrSelect,                                                METH_VARARGS, nullptr},
		{"SetAddRenderMode",             chrSetAddRenderMode,                                      METH_VARARGS, nullptr},
		{"SetBlendRenderMode",           chrSetBlendRenderMode,                                    METH_VARARGS, nullptr},
		{"SetMaterialColor",             chrSetMaterialColor,                                      METH_VARARGS, nullptr},
		{"ClearItemEffects",             chrClearItemEffects,                                      METH_VARARGS, nullptr},
		{"Unselect",                     chrUnselect,                                              METH_VARARGS, nullptr},
		{"Hide",                         chrHide,                                                  METH_VARARGS, nullptr},
		{"Show",                         chrShow,                                                  METH_VARARGS, nullptr},
		{"Pick",                         chrPick,                                                  METH_VARARGS, nullptr},
		{"PickAll",                      chrPickAll,                                               METH_VARARGS, nullptr},
		{"SetArmor",                     chrSetArmor,                                              METH_VARARGS, nullptr},
		{"SetWeapon",                    chrSetWeapon,                                             METH_VARARGS, nullptr},
		{"ChangeShape",                  chrChangeShape,                                           METH_VARARGS, nullptr},
		{"SetRace",                      chrSetRace,                                               METH_VARARGS, nullptr},
		{"SetHair",                      chrSetHair,                                               METH_VARARGS, nullptr},
		{"ChangeHair",                   chrChangeHair,                                            METH_VARARGS, nullptr},
		{"SetVirtualID",                 chrSetVirtualID,                                          METH_VARARGS, nullptr},
		{"SetNameString",                chrSetNameString,                                         METH_VARARGS, nullptr},
		{"SetInstanceType",              chrSetInstanceType,                                       METH_VARARGS, nullptr},
		{"SetPixelPosition",             chrSetPixelPosition,                                      METH_VARARGS, nullptr},
		{"SetDirection",                 chrSetDirection,                                          METH_VARARGS, nullptr},
		{"Refresh",                      chrNothing,                                               METH_VARARGS, nullptr},
		{"Revive",                       chrRevive,                                                METH_VARARGS, nullptr},
		{"Die",                          chrDie,                                                   METH_VARARGS, nullptr},
		{"AttachEffectByID",             chrAttachEffectByID,                                      METH_VARARGS, nullptr},
		{"AttachEffectByName",           chrAttachEffectByName,                                    METH_VARARGS, nullptr},
		{"LookAt",                       chrLookAt,                                                METH_VARARGS, nullptr},
		{"SetMotionMode",                chrSetMotionMode,                                         METH_VARARGS, nullptr},
		{"SetLoopMotion",                chrSetLoopMotion,                                         METH_VARARGS, nullptr},
		{"BlendLoopMotion",              chrBlendLoopMotion,                                       METH_VARARGS, nullptr},
		{"PushOnceMotion",               PushMotion<&CInstanceBase::PushOnceMotion>,               METH_VARARGS, nullptr},
		{"PushLoopMotion",               PushMotion<&CInstanceBase::PushLoopMotion>,               METH_VARARGS, nullptr},
		{"GetPixelPosition",             chrGetPixelPosition,                                      METH_VARARGS, nullptr},
		{"SetRotation",                  chrSetRotation,                                           METH_VARARGS, nullptr},
		{"SetRotationAll",               chrSetRotationAll,                                        METH_VARARGS, nullptr},
		{"BlendRotation",                chrBlendRotation,                                         METH_VARARGS, nullptr},
		{"GetRotation",                  chrGetRotation,                                           METH_VARARGS, nullptr},
		{"GetRace",                      chrGetRace,                                               METH_VARARGS, nullptr},
		{"GetName",                      chrGetName,                                               METH_VARARGS, nullptr},
		{"GetNameByVID",                 chrGetNameByVID,                                          METH_VARARGS, nullptr},
		{"GetNearbyPlayerNames",         chrGetNearbyPlayerNames,                                  METH_VARARGS, nullptr},
		{"GetVIDByName",                 chrGetVIDByName,                                          METH_VARARGS, nullptr},
		{"SetMainInstance",              chrSetMainInstance,                                       METH_VARARGS, nullptr},
		{"GetGuildID",                   chrGetGuildID,                                            METH_VARARGS, nullptr},
		{"GetProjectPosition",           chrGetProjectPosition,                                    METH_VARARGS, nullptr},
		{"GetInstanceHeight",            chrGetInstanceHeight,                                     METH_VARARGS, nullptr},
		{"GetVirtualNumber",             chrGetVirtualNumber,                                      METH_VARARGS, nullptr},
		{"GetInstanceType",              chrGetInstanceType,                                       METH_VARARGS, nullptr},
		{"GetBoundBoxOnlyXY",            chrGetBoundBoxOnlyXY,                                     METH_VARARGS, nullptr},
		{"RaceToJob",                    chrRaceToJob,                                             METH_VARARGS, nullptr},
		{"RaceToSex",                    chrRaceToSex,                                             METH_VARARGS, nullptr},
		{"testGetPKData",                chrtestGetPKData,                                         METH_VARARGS, nullptr},
		{"FaintTest",                    chrFaintTest,                                             METH_VARARGS, nullptr},
		{"SetMoveSpeed",                 chrNothing,                                               METH_VARARGS, nullptr},
		{"SetAttackSpeed",               chrNothing,                                               METH_VARARGS, nullptr},
		{"WeaponTraceSetTexture",        chrWeaponTraceSetTexture,                                 METH_VARARGS, nullptr},
		{"WeaponTraceUseAlpha",          WeaponTraceUse<false>,                                    METH_VARARGS, nullptr},
		{"WeaponTraceUseTexture",        WeaponTraceUse<true>,                                     METH_VARARGS, nullptr},
		{"MoveToDestPosition",           chrMoveToDestPosition,                                    METH_VARARGS, nullptr},
		{"testSetComboType",             chrtestSetComboType,                                      METH_VARARGS, nullptr},
		{"testSetAddRenderMode",         RenderModeByColourInt<&CActorInstance::SetAddRenderMode>, METH_VARARGS, nullptr},
		{"testSetModulateRenderMode",    RenderModeByColourInt<&CActorInstance::SetModulateRenderMode>, METH_VARARGS, nullptr},
		{"testSetAddRenderModeRGB",      chrSetAddRenderMode,                                      METH_VARARGS, nullptr},
		{"testSetModulateRenderModeRGB", chrtestSetModulateRenderModeRGB,                          METH_VARARGS, nullptr},
		{"testSetSpecularRenderMode",    SpecularRenderMode<true>,                                 METH_VARARGS, nullptr},
		{"testSetSpecularRenderMode2",   SpecularRenderMode<false>,                                METH_VARARGS, nullptr},
		{"testRestoreRenderMode",        chrUnselect,                                              METH_VARARGS, nullptr},
		{"testSetRideMan",               chrtestSetRideMan,                                        METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// A name and its integer value, ready for registration. The tables of these are walked from
	// front to back, which decides the outcome when a name occurs twice.
	struct SConstant
	{
		const char* c_szName;
		long        lValue;
	};

	// Motion names by ascending value, then the motion modes.
	const SConstant c_akMotions[] = {
		{"MOTION_NONE", MOTION_NONE}, {"MOTION_WAIT", MOTION_WAIT}, {"MOTION_WALK", MOTION_WALK}, {"MOTION_RUN", MOTION_RUN},
		{"MOTION_CHANGE_WEAPON", MOTION_CHANGE_WEAPON}, {"MOTION_DAMAGE", MOTION_DAMAGE}, {"MOTION_DAMAGE_FLYING", MOTION_DAMAGE_FLYING},
		{"MOTION_STAND_UP", MOTION_STAND_UP}, {"MOTION_DAMAGE_BACK", MOTION_DAMAGE_BACK}, {"MOTION_DAMAGE_FLYING_BACK", MOTION_DAMAGE_FLYING_BACK},
		{"MOTION_STAND_UP_BACK", MOTION_STAND_UP_BACK}, {"MOTION_DEAD", MOTION_DEAD}, {"MOTION_DEAD_BACK", MOTION_DEAD_BACK},
		{"MOTION_NORMAL_ATTACK", MOTION_NORMAL_ATTACK}, {"MOTION_COMBO_ATTACK_1", MOTION_COMBO_ATTACK_1},
		{"MOTION_COMBO_ATTACK_2", MOTION_COMBO_ATTACK_2}, {"MOTION_COMBO_ATTACK_3", MOTION_COMBO_ATTACK_3},
		{"MOTION_COMBO_ATTACK_4", MOTION_COMBO_ATTACK_4}, {"MOTION_COMBO_ATTACK_5", MOTION_COMBO_ATTACK_5},
		{"MOTION_COMBO_ATTACK_6", MOTION_COMBO_ATTACK_6}, {"MOTION_COMBO_ATTACK_7", MOTION_COMBO_ATTACK_7},
		{"MOTION_COMBO_ATTACK_8", MOTION_COMBO_ATTACK_8}, {"MOTION_INTRO_WAIT", MOTION_INTRO_WAIT},
		{"MOTION_INTRO_SELECTED", MOTION_INTRO_SELECTED}, {"MOTION_INTRO_NOT_SELECTED", MOTION_INTRO_NOT_SELECTED},
		{"MOTION_SPAWN", MOTION_SPAWN}, {"MOTION_FISHING_THROW", MOTION_FISHING_THROW}, {"MOTION_FISHING_WAIT", MOTION_FISHING_WAIT},
		{"MOTION_FISHING_STOP", MOTION_FISHING_STOP}, {"MOTION_FISHING_REACT", MOTION_FISHING_REACT},
		{"MOTION_FISHING_CATCH", MOTION_FISHING_CATCH}, {"MOTION_FISHING_FAIL", MOTION_FISHING_FAIL}, {"MOTION_STOP", MOTION_STOP},
		{"MOTION_SKILL", MOTION_SKILL}, {"MOTION_CLAP", MOTION_CLAP}, {"MOTION_CHEERS_1", MOTION_CHEERS_1},
		{"MOTION_CHEERS_2", MOTION_CHEERS_2}, {"MOTION_KISS_WITH_WARRIOR", MOTION_KISS_WITH_WARRIOR},
		{"MOTION_KISS_WITH_ASSASSIN", MOTION_KISS_WITH_ASSASSIN}, {"MOTION_KISS_WITH_SURA", MOTION_KISS_WITH_SURA},
		{"MOTION_KISS_WITH_SHAMAN", MOTION_KISS_WITH_SHAMAN}, {"MOTION_FRENCH_KISS_WITH_WARRIOR", MOTION_FRENCH_KISS_WITH_WARRIOR},
		{"MOTION_FRENCH_KISS_WITH_ASSASSIN", MOTION_FRENCH_KISS_WITH_ASSASSIN}, {"MOTION_FRENCH_KISS_WITH_SURA", MOTION_FRENCH_KISS_WITH_SURA},
		{"MOTION_FRENCH_KISS_WITH_SHAMAN", MOTION_FRENCH_KISS_WITH_SHAMAN}, {"MOTION_SLAP_HIT_WITH_WARRIOR", MOTION_SLAP_HIT_WITH_WARRIOR},
		{"MOTION_SLAP_HIT_WITH_ASSASSIN", MOTION_SLAP_HIT_WITH_ASSASSIN}, {"MOTION_SLAP_HIT_WITH_SURA", MOTION_SLAP_HIT_WITH_SURA},
		{"MOTION_SLAP_HIT_WITH_SHAMAN", MOTION_SLAP_HIT_WITH_SHAMAN}, {"MOTION_SLAP_HURT_WITH_WARRIOR", MOTION_SLAP_HURT_WITH_WARRIOR},
		{"MOTION_SLAP_HURT_WITH_ASSASSIN", MOTION_SLAP_HURT_WITH_ASSASSIN}, {"MOTION_SLAP_HURT_WITH_SURA", MOTION_SLAP_HURT_WITH_SURA},
		{"MOTION_SLAP_HURT_WITH_SHAMAN", MOTION_SLAP_HURT_WITH_SHAMAN}, {"MOTION_DIG", MOTION_DIG}, {"MOTION_DANCE_1", MOTION_DANCE_1},
		{"MOTION_DANCE_2", MOTION_DANCE_2}, {"MOTION_DANCE_3", MOTION_DANCE_3}, {"MOTION_DANCE_4", MOTION_DANCE_4},
		{"MOTION_DANCE_5", MOTION_DANCE_5}, {"MOTION_DANCE_6", MOTION_DANCE_6}, {"MOTION_CONGRATULATION", MOTION_CONGRATULATION},
		{"MOTION_FORGIVE", MOTION_FORGIVE}, {"MOTION_ANGRY", MOTION_ANGRY}, {"MOTION_ATTRACTIVE", MOTION_ATTRACTIVE},
		{"MOTION_SAD", MOTION_SAD}, {"MOTION_SHY", MOTION_SHY}, {"MOTION_CHEERUP", MOTION_CHEERUP}, {"MOTION_BANTER", MOTION_BANTER},
		{"MOTION_JOY", MOTION_JOY},
		{"MOTION_MODE_RESERVED", MOTION_MODE_RESERVED}, {"MOTION_MODE_GENERAL", MOTION_MODE_GENERAL},
		{"MOTION_MODE_ONEHAND_SWORD", MOTION_MODE_ONEHAND_SWORD}, {"MOTION_MODE_TWOHAND_SWORD", MOTION_MODE_TWOHAND_SWORD},
		{"MOTION_MODE_DUALHAND_SWORD", MOTION_MODE_DUALHAND_SWORD}, {"MOTION_MODE_BOW", MOTION_MODE_BOW}, {"MOTION_MODE_FAN", MOTION_MODE_FAN},
		{"MOTION_MODE_BELL", MOTION_MODE_BELL}, {"MOTION_MODE_FISHING", MOTION_MODE_FISHING}, {"MOTION_MODE_HORSE", MOTION_MODE_HORSE},
		{"MOTION_MODE_HORSE_ONEHAND_SWORD", MOTION_MODE_HORSE_ONEHAND_SWORD}, {"MOTION_MODE_HORSE_TWOHAND_SWORD", MOTION_MODE_HORSE_TWOHAND_SWORD},
		{"MOTION_MODE_HORSE_DUALHAND_SWORD", MOTION_MODE_HORSE_DUALHAND_SWORD}, {"MOTION_MODE_HORSE_BOW", MOTION_MODE_HORSE_BOW},
		{"MOTION_MODE_HORSE_FAN", MOTION_MODE_HORSE_FAN}, {"MOTION_MODE_HORSE_BELL", MOTION_MODE_HORSE_BELL},
		{"MOTION_MODE_WEDDING_DRESS", MOTION_MODE_WEDDING_DRESS},
	};

	// The DIR_ values are indices into the rotation table of chrSetDirection, so their order is
	// tied to it. INSTANCE_TYPE_ values come from the actor's own types and match what
	// GetInstanceType answers.
	const SConstant c_akOthers[] = {
		{"DIR_NORTH", 0}, {"DIR_NORTHEAST", 1}, {"DIR_EAST", 2}, {"DIR_SOUTHEAST", 3}, {"DIR_SOUTH", 4}, {"DIR_SOUTHWEST", 5},
		{"DIR_WEST", 6}, {"DIR_NORTHWEST", 7},
		{"INSTANCE_TYPE_PLAYER", CActorInstance::TYPE_PC}, {"INSTANCE_TYPE_NPC", CActorInstance::TYPE_NPC},
		{"INSTANCE_TYPE_ENEMY", CActorInstance::TYPE_ENEMY}, {"INSTANCE_TYPE_BUILDING", CActorInstance::TYPE_BUILDING},
		{"INSTANCE_TYPE_OBJECT", CActorInstance::TYPE_OBJECT},
		{"PART_WEAPON", 1}, {"PART_HEAD", 2}, {"PART_WEAPON_LEFT", 3},
		{"AFFECT_POISON", 3}, {"AFFECT_SLOW", 4}, {"AFFECT_STUN", 5}, {"AFFECT_MOV_SPEED_POTION", 11}, {"AFFECT_ATT_SPEED_POTION", 12},
		{"AFFECT_FISH_MIND", 13}, {"AFFECT_JEONGWI", 14}, {"AFFECT_GEOMGYEONG", 15}, {"AFFECT_CHEONGEUN", 16}, {"AFFECT_GYEONGGONG", 17},
		{"AFFECT_EUNHYEONG", 18}, {"AFFECT_GWIGEOM", 19}, {"AFFECT_GONGPO", 20}, {"AFFECT_JUMAGAP", 21}, {"AFFECT_HOSIN", 22},
		{"AFFECT_BOHO", 23}, {"AFFECT_KWAESOK", 24}, {"AFFECT_HEUKSIN", 25}, {"AFFECT_MUYEONG", 26}, {"AFFECT_GICHEON", 29},
		{"AFFECT_JEUNGRYEOK", 30}, {"AFFECT_PABEOP", 32}, {"AFFECT_FALLEN_CHEONGEUN", 33}, {"AFFECT_CHINA_FIREWORK", 38},
		{"NEW_AFFECT_MALL", 510}, {"NEW_AFFECT_NO_DEATH_PENALTY", 511}, {"NEW_AFFECT_SKILL_BOOK_BONUS", 512},
		{"NEW_AFFECT_SKILL_BOOK_NO_DELAY", 513}, {"NEW_AFFECT_EXP_BONUS", 500}, {"NEW_AFFECT_EXP_BONUS_EURO_FREE", 516},
		{"NEW_AFFECT_EXP_BONUS_EURO_FREE_UNDER_15", 517}, {"NEW_AFFECT_ITEM_BONUS", 501}, {"NEW_AFFECT_SAFEBOX", 502},
		{"NEW_AFFECT_AUTOLOOT", 503}, {"NEW_AFFECT_FISH_MIND", 504}, {"NEW_AFFECT_MARRIAGE_FAST", 505}, {"NEW_AFFECT_GOLD_BONUS", 506},
		{"NEW_AFFECT_AUTO_HP_RECOVERY", 534}, {"NEW_AFFECT_AUTO_SP_RECOVERY", 535}, {"NEW_AFFECT_GREEN", 600}, {"NEW_AFFECT_BLUE", 601},
		{"NEW_AFFECT_RED", 602}, {"NEW_AFFECT_PURPLE", 603}, {"NEW_AFFECT_GREEN1", 604}, {"NEW_AFFECT_BLUE1", 605},
		{"NEW_AFFECT_RED1", 606}, {"NEW_AFFECT_PURPLE1", 607}, {"AFFECT_GREEN", 49}, {"AFFECT_BLUE", 50}, {"AFFECT_RED", 51},
		{"AFFECT_PURPLE", 52}, {"NEW_AFFECT_SOCK", 608}, {"NEW_AFFECT_CANDY", 609}, {"NEW_AFFECT_BELL", 610}, {"NEW_AFFECT_CAP", 611},
		{"NEW_AFFECT_SINGLE_LEVEL_ITEM", 900}, {"NEW_AFFECT_SINGLE_LEVEL_ITEM1", 901}, {"NEW_AFFECT_CHILD_SHOP", 902},
		{"NEW_AFFECT_MOV_SPEED", 200}, {"NEW_AFFECT_ATT_SPEED", 201}, {"NEW_AFFECT_PKING", 312}, {"NEW_AFFECT_PKING2", 313},
		{"NEW_AFFECT_P_LEADER", 323}, {"NEW_AFFECT_P_MEMBER", 324}, {"NEW_AFFECT_P_DEF", 325}, {"NEW_AFFECT_DRAGON_SOUL_QUALIFIED", 540},
		{"AFFECT_BOSS1", 53}, {"AFFECT_BOSS2", 54}, {"AFFECT_BOSS3", 55}, {"AFFECT_BOSS4", 56}, {"AFFECT_BOSS5", 57}, {"AFFECT_BOSS6", 58},
		{"AFFECT_ARENA", 59}, {"AFFECT_ARENA2", 60}, {"AFFECT_DBONE1", 39},
		// Seven registrations under one name: the last one (46) is what the scripts read.
		{"AFFECT_DBONE2", 40}, {"AFFECT_DBONE2", 41}, {"AFFECT_DBONE2", 42}, {"AFFECT_DBONE2", 43}, {"AFFECT_DBONE2", 44},
		{"AFFECT_DBONE2", 45}, {"AFFECT_DBONE2", 46},
		{"AFFECT_PKING", 47}, {"AFFECT_PKING2", 48}, {"AFFECT_P_LEADER", 69}, {"AFFECT_P_MEMBER", 70}, {"AFFECT_P_DEF", 71},
		{"NEW_AFFECT_POLYMORPH", 220}, {"NEW_AFFECT_DRAGON_SOUL_DECK1", 541}, {"NEW_AFFECT_DRAGON_SOUL_DECK2", 542},
	};

	// Adds one integer to the module. Failures are local: the constant is missing afterwards, but
	// the start-up goes on with the next one.
	void AddConstant(PyObject* poModule, const SConstant& c_rkConstant)
	{
		// A second registration of a name replaces the first (the module's dict keeps one entry).
		PyObject* poValue = PyLong_FromLong(c_rkConstant.lValue);
		// Covers both the failed creation of the number and the failed assignment. The error is
		// cleared so that it does not disturb the registrations that follow.
		if (!poValue || PyObject_SetAttrString(poModule, c_rkConstant.c_szName, poValue) < 0)
			PyErr_Clear();
		// Setting the attribute takes its own reference, so this one is released in every case;
		// the X form accepts the null left by a failed creation.
		Py_XDECREF(poValue);
	}
}

// The native counterpart of GetProjectPosition, which also reports the depth. The outputs are
// preset to the off-screen point and depth 1, the value ProjectInstance treats as outside the
// view, so the caller finds defined values on failure too.
void GetInstanceScreenPosition(int32_t iVID, int32_t iHeight, int32_t* piX, int32_t* piY, float* pfDepth)
{
	*piX     = -100;
	*piY     = -100;
	*pfDepth = 1.0f;
	float fX, fY, fDepth;
	if (!ProjectInstance(uint32_t(iVID), float(iHeight), &fX, &fY, &fDepth))
		return;
	*piX     = TruncateToInt(fX);
	*piY     = TruncateToInt(fY);
	*pfDepth = fDepth;
}

// Registers the module and its constants, and hands the window manager the function that turns a
// VID into a screen position. The window manager has to exist by this time, as the hand-over is
// not repeated here.
void InitCharacterModule()
{
	PyObject* poModule = K4Py_InitModule("chr", s_akMethods);
	// Done before the module pointer is checked, so the screen positions for windows work even if
	// the script module could not be created.
	if (UI::CWindowManager::IsInstance())
		UI::CWindowManager::Instance().SetWorldAnchorResolver(GetInstanceScreenPosition);
	if (!poModule)
		return;
	AddConstant(poModule, {"PLAYER_NAME_MAX_LEN", 12});
	// The motions go in first and the other constants after them. With AddConstant's replacing
	// rule, a name present in both tables would end up with the value from the second.
	for (const SConstant& c_rkConstant : c_akMotions)
		AddConstant(poModule, c_rkConstant);
	for (const SConstant& c_rkConstant : c_akOthers)
		AddConstant(poModule, c_rkConstant);
}
