// The `player` script module, in table order. Arguments are read by position; a missing or
// mistyped one makes a method return None with no error left pending, except where a method
// raises (its own text) or gives the bad-argument error. Bad slots, cells and indices answer 0,
// an empty text or a neutral tuple. Every method works on the CPythonPlayer singleton and answers
// as for an empty player without it.
#include "game/PythonPlayerModule.h"

#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "game/AbstractGuild.h"
#include "game/GameSwitches.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "script/PythonUtils.h"

namespace
{
	// Null while no player object exists. Callers test it themselves, and what they answer then
	// differs: mostly None, in some methods 0 or a neutral tuple.
	CPythonPlayer* Player() { return CPythonPlayer::InstancePtr(); }

	// Folds two cases into one null: no player object, and a player without a main instance. Code
	// that works on the main character can test this one pointer.
	CInstanceBase* Main() { CPythonPlayer* pk = Player(); return pk ? pk->GetMainInstancePtr() : nullptr; }

	// Script integers are signed and VIDs unsigned, so a negative number becomes a large VID and
	// goes through the same lookup as the others.
	CInstanceBase* FindInstance(int iVID)
	{
		if (!CPythonCharacterManager::IsInstance())
			return nullptr;
		return CPythonCharacterManager::Instance().GetInstancePtr(uint32_t(iVID));
	}

	PyObject* None() { return K4Py_BuildException(); }	// None, any pending argument error cleared
	// Passing a long long lets the full unsigned 32-bit range through as a positive number:
	// 0xFFFFFFFF reaches the script as 4294967295, not -1. Callers that want a signed reading cast
	// to int32_t first, as playerGetStatus does.
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }
	PyObject* Bool(bool b) { return K4Py_BuildValue("b", b ? 1 : 0); }
	PyObject* Float(float f) { return K4Py_BuildValue("f", double(f)); }
	// The length is passed along with the bytes, so the text is not measured by its terminator and
	// an empty string stays a text rather than becoming None.
	PyObject* Str(const std::string& c_rstr) { return K4Py_BuildValue("s#", c_rstr.data(), int(c_rstr.size())); }
	PyObject* Pair(long long a, long long b) { return K4Py_BuildValue("(LL)", a, b); }

	// Null or something other than a tuple counts as 0 arguments. The methods that choose their
	// form by size then take the short form, where reading the first argument decides about
	// failure.
	int ArgCount(PyObject* poArgs) { return poArgs && PyTuple_Check(poArgs) ? int(PyTuple_Size(poArgs)) : 0; }

	bool GetInt(PyObject* poArgs, int iPos, int* pi) { return __GetTupleIntArgument(poArgs, iPos, pi); }

	// An item position: (cell) in the inventory or (window, cell); iExtra values follow it. The
	// position's argument count is chosen by the tuple's size.
	bool GetItemPos(PyObject* poArgs, int iExtra, SItemPos* pkPos, int* piNext)
	{
		// The values that follow the position are subtracted before the form is chosen. With
		// iExtra 1, the arguments (5, 2) leave one and mean inventory cell 5 with the extra value
		// at index 1; (1, 5, 2) leave two and mean window 1, cell 5, with the extra value at index
		// 2.
		const int c_iCount = ArgCount(poArgs) - iExtra;
		if (c_iCount >= 2)
		{
			uint8_t byWindow = 0;
			uint16_t wCell = 0;
			if (!__GetTupleByteArgument(poArgs, 0, &byWindow) || !__GetTupleWordArgument(poArgs, 1, &wCell))
				return false;
			*pkPos  = SItemPos(byWindow, wCell);
			*piNext = 2;
			return true;
		}
		// Too few arguments end up here as well, since the count is then 0 or negative. An empty
		// tuple fails on reading the word, so the caller answers None.
		uint16_t wCell = 0;
		if (!__GetTupleWordArgument(poArgs, 0, &wCell))
			return false;
		*pkPos  = SItemPos(CPythonPlayer::WINDOW_INVENTORY, wCell);
		*piNext = 1;
		return true;
	}

	// A method of one int argument on the player: fn(player, value).
	template <typename TFunction>
	PyObject* WithInt(PyObject* poArgs, TFunction fn)
	{
		int i = 0;
		CPythonPlayer* pk = Player();
		// Both conditions are settled here, so fn gets a real player and a value that was read. A
		// missing argument and a missing player look the same to the script: None.
		if (!GetInt(poArgs, 0, &i) || !pk)
			return None();
		return fn(*pk, i);
	}

	// For methods that take nothing from the script. The arguments are not looked at, so surplus
	// ones cause no error, and without a player the answer is None.
	template <typename TFunction>
	PyObject* WithPlayer(TFunction fn)
	{
		CPythonPlayer* pk = Player();
		return pk ? fn(*pk) : None();
	}

	// Negative slots all become SKILL_SLOT_COUNT, the first number past the last slot, instead of
	// wrapping to a huge value: -1 and -200 give the same result. Numbers from 0 up pass through
	// unchanged, with no upper limit applied here.
	uint32_t Slot(int i) { return i < 0 ? uint32_t(CPythonPlayer::SKILL_SLOT_COUNT) : uint32_t(i); }

	// ---- ground items and the game window ----

	PyObject* playerGetItemTypeBySlot(PyObject*, PyObject* poArgs)
	{
		SItemPos kPos;
		int iNext = 0;
		CPythonPlayer* pk = Player();
		if (!GetItemPos(poArgs, 0, &kPos, &iNext) || !pk)
			return None();
		const uint32_t c_dwVnum = pk->GetItemIndex(kPos);
		// An invalid position and an empty cell both answer 0 quietly. The trace below is for a
		// cell that does hold a vnum for which no item data can be found.
		if (!CPythonPlayer::IsValidItemPosition(kPos) || !c_dwVnum)
			return Int(0);
		CItemData* pkItem = nullptr;
		if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(c_dwVnum, &pkItem))
		{
			TraceError("FAILED\t\tCPythonPlayer::GetItemTypeBySlot()\t\tCell(%d, %d) item is null", int(kPos.window_type), int(kPos.cell));
			return Int(0);
		}
		return Int(pkItem->GetType());
	}

	PyObject* playerGetRamadanItem(PyObject*, PyObject* poArgs)
	{
		int iVID = 0;
		if (!GetInt(poArgs, 0, &iVID))
			return None();
		CInstanceBase* pk = FindInstance(iVID);
		// The main character must exist too, although the affects are read from the instance of
		// the given VID alone.
		if (!Main() || !pk)
			return None();
		int iBits = 0;
		// Affects 72 to 85 become bits 0 to 13 of one number. An instance with affects 72 and 75
		// gives 1 + 8 = 9.
		for (int i = 0; i < 14; ++i)
			if (pk->IsAffect(uint32_t(72 + i)))
				iBits |= 1 << i;
		// No affect at all answers None, not 0, so a script has to test for None before it uses
		// the number as a bit mask.
		return iBits ? Int(iBits) : None();
	}

	PyObject* playerPickCloseItem(PyObject*, PyObject*)       { return WithPlayer([](CPythonPlayer& rk) { rk.PickCloseItem(); return None(); }); }
	// Unlike the single pick-up, this sends its request for a whole list of items at once. Neither
	// method tells the script whether something was found.
	PyObject* playerPickCloseItemVector(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.PickCloseItemVector(); return None(); }); }

	PyObject* playerSetGameWindow(PyObject*, PyObject* poArgs)
	{
		PyObject* poWindow = nullptr;
		// A missing window object is a bad-argument error here, where most methods of this module
		// would answer None.
		if (!__GetTupleObjectArgument(poArgs, 0, &poWindow))
			return K4Py_BadArgument();
		// Python's None is translated to a null pointer, which is how a script takes its window
		// away again. Without the translation the None object itself would be stored as the
		// window.
		if (CPythonPlayer* pk = Player())
			pk->SetGameWindow(poWindow == Py_None ? nullptr : poWindow);
		return K4Py_BuildNone();
	}

	PyObject* RegisterEffectCommon(PyObject* poArgs, bool bCache)
	{
		int iIndex = 0;
		const char* c_szFile = nullptr;
		if (!GetInt(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szFile))
			return None();
		CPythonPlayer* pk = Player();
		// EFFECT_PICK is the one index accepted. The test stands before the one for the player, so
		// another index raises its text even while no player exists.
		if (iIndex != CPythonPlayer::EFFECT_PICK)
			return K4Py_BuildException("CPythonPlayer::RegisterEffect(eEft=%d, szFileName=%s", iIndex, c_szFile);
		if (pk)
			pk->RegisterEffect(uint32_t(iIndex), c_szFile, bCache);
		return K4Py_BuildNone();
	}

	// Both registrations share the argument reading and the index test and differ in the cache
	// flag handed to the player.
	PyObject* playerRegisterEffect(PyObject*, PyObject* poArgs)      { return RegisterEffectCommon(poArgs, false); }
	PyObject* playerRegisterCacheEffect(PyObject*, PyObject* poArgs) { return RegisterEffectCommon(poArgs, true); }

	// ---- mouse ----

	PyObject* playerSetMouseState(PyObject*, PyObject* poArgs)
	{
		int iButton = 0, iState = 0;
		CPythonPlayer* pk = Player();
		// Both values are read before the player is touched, so a call with just a button changes
		// nothing.
		if (!GetInt(poArgs, 0, &iButton) || !GetInt(poArgs, 1, &iState) || !pk)
			return None();
		pk->SetMouseState(iButton, iState);
		return K4Py_BuildNone();
	}

	PyObject* playerSetMouseFunc(PyObject*, PyObject* poArgs)
	{
		int iButton = 0, iFunction = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iButton) || !GetInt(poArgs, 1, &iFunction) || !pk)
			return None();
		pk->SetMouseFunc(iButton, iFunction);
		return K4Py_BuildNone();
	}

	PyObject* playerGetMouseFunc(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.GetMouseFunc(i)); });
	}

	PyObject* playerSetMouseMiddleButtonState(PyObject*, PyObject* poArgs)
	{
		// The state is handed on as given. playerSetQuickCameraMode reaches the same player
		// method, but lets just the value 0 through.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.NEW_SetMouseCameraState(i); return None(); });
	}

	// ---- the main character ----

	PyObject* playerSetMainCharacterIndex(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.SetMainCharacterIndex(uint32_t(i)); return None(); });
	}

	PyObject* playerGetMainCharacterIndex(PyObject*, PyObject*)
	{
		return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetMainCharacterIndex()); });
	}

	PyObject* playerGetMainCharacterName(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Str(rk.GetName()); }); }

	PyObject* playerGetMainCharacterPosition(PyObject*, PyObject*)
	{
		// The zeros are the answer when there is no player: the script then gets (0.0, 0.0, 0.0)
		// and can unpack three numbers in either case.
		float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
		if (CPythonPlayer* pk = Player())
			pk->GetMainCharacterPosition(&fX, &fY, &fZ);
		return K4Py_BuildValue("(fff)", double(fX), double(fY), double(fZ));
	}

	PyObject* playerIsMainCharacterIndex(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsMainCharacterIndex(uint32_t(i)) ? 1 : 0); });
	}

	// The instance of a VID and the main instance, or null for either missing.
	template <typename TFunction>
	PyObject* WithMainAnd(PyObject* poArgs, long long llMissing, TFunction fn)
	{
		int iVID = 0;
		if (!GetInt(poArgs, 0, &iVID))
			return None();
		CPythonPlayer* pk = Player();
		CInstanceBase* pkMain = Main();
		CInstanceBase* pkOther = FindInstance(iVID);
		// A missing argument gave None above; a missing player, main character or other instance
		// gives llMissing. The methods built on this pass 0, so a VID that has gone out of view
		// reads as "no" rather than as an error.
		if (!pk || !pkMain || !pkOther)
			return Int(llMissing);
		// From here on the three objects are handed over as references, so the functions passed in
		// need no null tests of their own.
		return fn(*pk, *pkMain, *pkOther);
	}

	PyObject* playerCanAttackInstance(PyObject*, PyObject* poArgs)
	{
		return WithMainAnd(poArgs, 0, [](CPythonPlayer& rk, CInstanceBase& rkMain, CInstanceBase& rkOther) { return Int(rk.IsAttackableInstance(rkMain, rkOther) ? 1 : 0); });
	}

	PyObject* playerIsPVPInstance(PyObject*, PyObject* poArgs)
	{
		return WithMainAnd(poArgs, 0, [](CPythonPlayer& rk, CInstanceBase& rkMain, CInstanceBase& rkOther) { return Int(rk.IsPVPInstance(rkMain, rkOther) ? 1 : 0); });
	}

	PyObject* playerIsSameEmpire(PyObject*, PyObject* poArgs)
	{
		// The player is not used in the comparison, but the helper still requires it, so the
		// answer is 0 without one.
		return WithMainAnd(poArgs, 0, [](CPythonPlayer&, CInstanceBase& rkMain, CInstanceBase& rkOther) { return Int(rkMain.IsSameEmpire(rkOther) ? 1 : 0); });
	}

	PyObject* playerIsChallengeInstance(PyObject*, PyObject* poArgs)
	{
		// This test and the two after it pass the bare VID to the player and do no instance lookup
		// here. The methods built on WithMainAnd differ: they answer 0 themselves when an instance
		// is missing.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsChallengeInstance(uint32_t(i)) ? 1 : 0); });
	}

	PyObject* playerIsRevengeInstance(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsRevengeInstance(uint32_t(i)) ? 1 : 0); });
	}

	PyObject* playerIsCantFightInstance(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsCantFightInstance(uint32_t(i)) ? 1 : 0); });
	}

	PyObject* playerGetCharacterDistance(PyObject*, PyObject* poArgs)
	{
		int iVID = 0;
		if (!GetInt(poArgs, 0, &iVID))
			return None();
		CPythonPlayer* pk = Player();
		// Without a player the distance is -1, a value no real distance can have, so a script can
		// tell it from standing on the spot.
		return Float(pk ? pk->GetCharacterDistance(uint32_t(iVID)) : -1.0f);
	}

	// This method and the next answer 0 when there is no main character. The mode tests below go
	// through WithPlayer and answer None without a player, though a player without a main instance
	// still gets asked.
	PyObject* playerIsInSafeArea(PyObject*, PyObject*)     { CInstanceBase* pk = Main(); return Int(pk && pk->IsInSafe() ? 1 : 0); }
	PyObject* playerIsMountingHorse(PyObject*, PyObject*)  { CInstanceBase* pk = Main(); return Int(pk && pk->IsMountingHorse() ? 1 : 0); }
	PyObject* playerIsObserverMode(PyObject*, PyObject*)   { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.IsObserverMode() ? 1 : 0); }); }
	PyObject* playerIsSanalEvrenMode(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.IsSanalEvrenMode() ? 1 : 0); }); }
	PyObject* playerIsDiceMode(PyObject*, PyObject*)       { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.IsDiceMode() ? 1 : 0); }); }

	// Show and Hide act on the main character's actor directly, not through a player method.
	// Without a main character they do nothing, and the answer is None either way.
	PyObject* playerShowPlayer(PyObject*, PyObject*) { if (CInstanceBase* pk = Main()) pk->GetActorInstanceRef().Show(); return None(); }
	PyObject* playerHidePlayer(PyObject*, PyObject*) { if (CInstanceBase* pk = Main()) pk->GetActorInstanceRef().Hide(); return None(); }
	PyObject* playerComboAttack(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.NEW_Attack(); return None(); }); }

	PyObject* playerRequestLevel(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		uint8_t byValue = 0;
		// The two arguments fail differently: a missing name is a bad-argument error, a missing or
		// mistyped value just gives None.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return K4Py_BadArgument();
		if (!__GetTupleByteArgument(poArgs, 1, &byValue))
			return None();
		// The request goes to the network stream itself, so it needs no player object. Without a
		// stream it is dropped and the script still gets None.
		if (IAbstractGameStream::IsInstance())
			IAbstractGameStream::Instance().SendRequestLevelPacket(c_szName, byValue);
		return K4Py_BuildNone();
	}

	PyObject* playerSetAutoCameraRotationSpeed(PyObject*, PyObject* poArgs)
	{
		float f = 0.0f;
		CPythonPlayer* pk = Player();
		// A float is read and handed on as it is; no range or sign is tested here, so -5.0 reaches
		// the player unchanged.
		if (!__GetTupleFloatArgument(poArgs, 0, &f) || !pk)
			return None();
		pk->SetAutoCameraRotationSpeed(f);
		return K4Py_BuildNone();
	}

	PyObject* playerSetAttackKeyState(PyObject*, PyObject* poArgs)
	{
		int i = 0;
		// One of the few methods that raise a text of their own, so a call without the argument
		// shows up in the script instead of passing as None.
		if (!GetInt(poArgs, 0, &i))
			return K4Py_BuildException("playerSetAttackKeyState(isPressed) - There is no first argument");
		// Any non-zero number counts as pressed: 1, 2 and -1 all set the key down, 0 releases it.
		if (CPythonPlayer* pk = Player())
			pk->SetAttackKeyState(i != 0);
		return K4Py_BuildNone();
	}

	PyObject* playerSetSingleDIKKeyState(PyObject*, PyObject* poArgs)
	{
		int iKey = 0, iPressed = 0;
		// The arguments are read one after the other so that the raised text can say which one is
		// missing. Nothing reaches the player until both have been read.
		if (!GetInt(poArgs, 0, &iKey))
			return K4Py_BuildException("playerSetSingleDIKKeyState(eDIK, isPressed) - There is no first argument");
		if (!GetInt(poArgs, 1, &iPressed))
			return K4Py_BuildException("playerSetSingleDIKKeyState(eDIK, isPressed) - There is no second argument");
		if (CPythonPlayer* pk = Player())
			pk->SetSingleDIKKeyState(iKey, iPressed != 0);
		return K4Py_BuildNone();
	}

	PyObject* playerEndKeyWalkingImmediately(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.EndKeyWalkingImmediately(); return None(); }); }
	// Stands behind the script names StartMouseWalking, EndMouseWalking and Render in the table.
	// Scripts can go on calling them; the arguments are not looked at and the answer is None.
	PyObject* playerNothing(PyObject*, PyObject*)                  { return K4Py_BuildNone(); }
	PyObject* playerResetCameraRotation(PyObject*, PyObject*)      { return WithPlayer([](CPythonPlayer& rk) { rk.ResetCameraRotation(); return None(); }); }

	PyObject* playerSetQuickCameraMode(PyObject*, PyObject* poArgs)
	{
		// Only 0 has an effect, and it sets the mouse camera state to 0. Calling this with 1
		// changes nothing, and the script cannot tell the two cases apart by the answer.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { if (i == 0) rk.NEW_SetMouseCameraState(0); return None(); });
	}

	// ---- skills ----

	PyObject* playerSetSkill(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iSkill = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iSlot) || !GetInt(poArgs, 1, &iSkill) || !pk)
			return None();
		// The slot goes through Slot, so a negative one turns into the number past the last slot.
		// The skill number is cast as it stands.
		pk->SetSkill(Slot(iSlot), uint32_t(iSkill));
		return K4Py_BuildNone();
	}

	// Slot to skill. playerGetSkillSlotIndex goes the other way, and the two report a miss
	// differently: that one answers None, this one hands on the number the player returns.
	PyObject* playerGetSkillIndex(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.__GetSkillIndex(Slot(i))); }); }

	PyObject* playerGetSkillSlotIndex(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			uint32_t dwSlot = 0;
			// A skill that sits in no slot answers None. The number 0 would read as a slot, so
			// scripts have to test for None first.
			if (!rk.GetSkillSlotIndex(uint32_t(i), &dwSlot))
				return None();
			return Int(dwSlot);
		});
	}

	PyObject* playerGetSkillGrade(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.__GetSkillGrade(Slot(i))); }); }
	PyObject* playerGetSkillLevel(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.__GetSkillLevel(Slot(i))); }); }
	PyObject* playerGetSkillCurrentEfficientPercentage(PyObject*, PyObject* poArgs)
	{
		// The slot is converted as in the other skill methods and the player's float is returned
		// as it is, with no scaling to whole percent here.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Float(rk.GetSkillCurrentEfficientPercentage(Slot(i))); });
	}
	PyObject* playerGetSkillNextEfficientPercentage(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Float(rk.GetSkillNextEfficientPercentage(Slot(i))); });
	}
	// Clicking a slot gives the script no result, so it cannot tell from the answer whether the
	// skill was used.
	PyObject* playerClickSkillSlot(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.ClickSkillSlot(Slot(i)); return None(); }); }
	PyObject* playerChangeCurrentSkillNumberOnly(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.ChangeCurrentSkillNumberOnly(Slot(i)); return None(); });
	}
	PyObject* playerClearSkillDict(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.ClearSkillDict(); return None(); }); }
	PyObject* playerDisableToggleSkill(PyObject*, PyObject* poArgs)
	{
		// The argument is a slot like in the methods above, not a skill number, and it goes
		// through the same conversion of negative values.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.DisableToggleSkills(Slot(i)); return None(); });
	}

	// ---- item cells ----

	template <typename TFunction>
	PyObject* WithItemPos(PyObject* poArgs, int iExtra, TFunction fn)
	{
		SItemPos kPos;
		int iNext = 0;
		CPythonPlayer* pk = Player();
		// fn gets the position and also iNext, the index of the first argument behind it.
		// Functions that read further values must start there, because the position takes one or
		// two arguments depending on the form used.
		if (!GetItemPos(poArgs, iExtra, &kPos, &iNext) || !pk)
			return None();
		return fn(*pk, kPos, iNext);
	}

	// This and the next three accept (cell) for the inventory or (window, cell), so (5) and
	// (WINDOW_INVENTORY, 5) ask about the same cell. With iExtra 0, two or more arguments select
	// the window form.
	PyObject* playerGetItemIndex(PyObject*, PyObject* poArgs) { return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return Int(rk.GetItemIndex(c_rk)); }); }
	PyObject* playerGetItemFlags(PyObject*, PyObject* poArgs) { return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return Int(rk.GetItemFlags(c_rk)); }); }
	PyObject* playerGetItemCount(PyObject*, PyObject* poArgs) { return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return Int(rk.GetItemCount(c_rk)); }); }
	PyObject* playerGetItemBind(PyObject*, PyObject* poArgs)  { return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return Int(rk.GetItemBind(c_rk)); }); }

	PyObject* playerGetItemCountByVnum(PyObject*, PyObject* poArgs)
	{
		// The argument is an item vnum here, not a cell. A window cannot be given, so which cells
		// are counted is up to the player method.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.GetItemCountByVnum(uint32_t(i))); });
	}

	// (cell, index) or (window, cell, index): the cell and the index.
	template <typename TFunction>
	PyObject* WithItemIndex(PyObject* poArgs, TFunction fn)
	{
		// Capturing by reference works because WithItemPos calls the function before it returns,
		// while poArgs and fn are still alive. The 1 tells it that one value, the index, follows
		// the position.
		return WithItemPos(poArgs, 1, [&](CPythonPlayer& rk, const SItemPos& c_rk, int iNext)
		{
			int iIndex = 0;
			if (!GetInt(poArgs, iNext, &iIndex))
				return None();
			return fn(rk, c_rk, iIndex);
		});
	}

	PyObject* playerGetItemRuvakSocket(PyObject*, PyObject* poArgs)
	{
		// A negative index answers 0 here, since the cast to unsigned would turn -1 into
		// 4294967295. The upper end is not tested in this method.
		return WithItemIndex(poArgs, [](CPythonPlayer& rk, const SItemPos& c_rk, int i) { return Int(i < 0 ? 0 : rk.GetItemRuvakSocket(c_rk, uint32_t(i))); });
	}

	PyObject* playerGetItemRuvakSocketEx(PyObject*, PyObject* poArgs)
	{
		// Same argument forms and the same treatment of a negative index as the method above; the
		// two differ in the player method they ask.
		return WithItemIndex(poArgs, [](CPythonPlayer& rk, const SItemPos& c_rk, int i) { return Int(i < 0 ? 0 : rk.GetItemRuvakSocketEx(c_rk, uint32_t(i))); });
	}

	PyObject* playerGetItemAttribute(PyObject*, PyObject* poArgs)
	{
		return WithItemIndex(poArgs, [](CPythonPlayer& rk, const SItemPos& c_rk, int i)
		{
			const SItemCell* c_pk = rk.GetItemDataPtr(c_rk);
			// The cell's array is indexed directly below, so the range is tested here: 0 to 6 are
			// read. An empty position or an index outside gives (0, 0), which looks the same as an
			// attribute that is not set.
			if (!c_pk || i < 0 || i >= 7)
				return Pair(0, 0);
			return Pair(c_pk->aAttr[i].bType, c_pk->aAttr[i].sValue);
		});
	}

	PyObject* playerGetItemBlood(PyObject*, PyObject* poArgs)
	{
		return WithItemIndex(poArgs, [](CPythonPlayer& rk, const SItemPos& c_rk, int i)
		{
			const SItemCell* c_pk = rk.GetItemDataPtr(c_rk);
			// Here the array has two entries, so indexes 0 and 1 are read and others give (0, 0).
			// A script can unpack two values in every case where its arguments could be read.
			if (!c_pk || i < 0 || i >= 2)
				return Pair(0, 0);
			return Pair(c_pk->aBlood[i].bType, c_pk->aBlood[i].lValue);
		});
	}

	PyObject* playerMoveItem(PyObject*, PyObject* poArgs)
	{
		int a = 0, b = 0, c = 0, d = 0;
		CPythonPlayer* pk = Player();
		// The number of arguments picks the form before any is read. Three arguments still count
		// as the short form, and the third is ignored.
		if (ArgCount(poArgs) >= 4)
		{
			// The window form is read and does nothing: moves between windows are the server's.
			(void)(GetInt(poArgs, 0, &a) && GetInt(poArgs, 1, &b) && GetInt(poArgs, 2, &c) && GetInt(poArgs, 3, &d));
			return None();
		}
		// Both cells are tested against 0 to 65535 before the cast to 16 bits. Without that, 65541
		// would turn into cell 5 and move the wrong item.
		if (!GetInt(poArgs, 0, &a) || !GetInt(poArgs, 1, &b) || !pk || a < 0 || b < 0 || a > 65535 || b > 65535)
			return None();
		pk->MoveItemData(uint16_t(a), uint16_t(b));
		return K4Py_BuildNone();
	}

	PyObject* playerSendClickItemPacket(PyObject*, PyObject* poArgs)
	{
		// The number is the ground item's id. The observer and ownership tests happen in the
		// player method, and the script gets None whether or not a packet was sent.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.SendClickItemPacket(uint32_t(i)); return None(); });
	}

	// Passing null for the arguments is fine, because the method called does not look at them.
	// GetName and GetMainCharacterName therefore give the same text.
	PyObject* playerGetName(PyObject*, PyObject*)  { return playerGetMainCharacterName(nullptr, nullptr); }
	// Races four apart share a job: race 1 and race 5 both give 1, as 5 % 4 is 1.
	PyObject* playerGetJob(PyObject*, PyObject*)   { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetRace() % 4); }); }
	// Here races 0 to 7 stay distinct and larger numbers fall back to 0. Race 5 gives 5 where
	// playerGetJob gives 1; race 9 gives 0 here and 1 there.
	PyObject* playerGetJob2(PyObject*, PyObject*)  { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetRace() < 8 ? rk.GetRace() : 0); }); }
	PyObject* playerGetRace(PyObject*, PyObject*)  { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetRace()); }); }
	PyObject* playerGetPlayTime(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetPlayTime()); }); }
	PyObject* playerSetPlayTime(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.SetPlayTime(uint32_t(i)); return None(); }); }

	PyObject* playerIsSkillCoolTime(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsSkillCoolTime(Slot(i)) ? 1 : 0); }); }

	PyObject* playerGetSkillCoolTime(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			// The two floats start at zero, so the tuple holds defined values even when the player
			// method leaves them alone. The order for the script is total length first, elapsed
			// time second.
			float fLength = 0.0f, fElapsed = 0.0f;
			rk.GetSkillCoolTime(Slot(i), &fLength, &fElapsed);
			return K4Py_BuildValue("(ff)", double(fLength), double(fElapsed));
		});
	}

	PyObject* playerIsSkillActive(PyObject*, PyObject* poArgs)  { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.__IsSkillActive(Slot(i)) ? 1 : 0); }); }
	// The argument is converted with Slot, so this expects a skill slot and not the vnum of a
	// skill. None is answered without regard to the outcome.
	PyObject* playerUseGuildSkill(PyObject*, PyObject* poArgs)  { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.UseGuildSkill(Slot(i)); return None(); }); }

	PyObject* playerAffectIndexToSkillIndex(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			uint32_t dwSkill = 0;
			// A negative index is refused before the cast and the lookup. Both that and an affect
			// with no skill behind it answer 0, so a script cannot tell the two apart.
			return Int(i >= 0 && rk.AffectIndexToSkillIndex(uint32_t(i), &dwSkill) ? dwSkill : 0);
		});
	}

	// ---- points ----

	PyObject* playerGetEXP(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return K4Py_BuildValue("l", int(int32_t(rk.GetStatus(CPythonPlayer::POINT_EXP)))); }); }

	PyObject* playerGetStatus(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			// A negative type asks for POINT_MAX_NUM, the bound of the point numbers, instead of
			// letting the cast produce a huge index.
			if (i < 0)
				return Int(rk.GetStatus(uint32_t(CPythonPlayer::POINT_MAX_NUM)));
			// Points are stored unsigned but meant as signed here: a stored 0xFFFFFFFF reaches the
			// script as -1.
			long long llValue = int32_t(rk.GetStatus(uint32_t(i)));
			// For weapon subtypes 3 and 12 the attack speed is reported lower than it is stored.
			// If the decrease were 10, a stored 120 would come back as 110. The stored point does
			// not change, so reading it through another path gives the higher number.
			if (i == CPythonPlayer::POINT_ATT_SPEED && rk.GetMainInstancePtr())
			{
				const int c_iWeapon = rk.__GetWeaponSubType();
				if (c_iWeapon == 3 || c_iWeapon == 12)
					llValue -= GetTwoHandedWeaponAttSpeedDecreaseValue();
			}
			return Int(llValue);
		});
	}

	PyObject* playerSetStatus(PyObject*, PyObject* poArgs)
	{
		int iType = 0, iValue = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iType) || !GetInt(poArgs, 1, &iValue) || !pk)
			return None();
		// Negative types are mapped as in playerGetStatus. No weapon adjustment is undone here:
		// the value is stored as given, so writing back an attack speed read with such a weapon
		// would lower it.
		pk->SetStatus(iType < 0 ? uint32_t(CPythonPlayer::POINT_MAX_NUM) : uint32_t(iType), iValue);
		return K4Py_BuildNone();
	}

	// Registered twice in the method table, as GetElk and as GetMoney, so a change here affects
	// both script names.
	PyObject* playerGetElk(PyObject*, PyObject*)    { return WithPlayer([](CPythonPlayer& rk) { return Int(int32_t(rk.GetStatus(CPythonPlayer::POINT_ELK))); }); }
	PyObject* playerGetExtendInvenStage(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(int32_t(rk.GetStatus(CPythonPlayer::POINT_EXTEND_INVEN))); }); }
	// Compares the number with two vnums and needs neither a player nor item data, so it works at
	// any time. Without an argument the answer is None, not 0.
	PyObject* playerIsExtendInvenKey(PyObject*, PyObject* poArgs) { int i = 0; if (!GetInt(poArgs, 0, &i)) return None(); return Int(i == 72319 || i == 72320 ? 1 : 0); }

	// Guild 0 is also the value the neighbouring code takes as "no guild", so a missing main
	// character and one without a guild look the same to the script.
	PyObject* playerGetGuildID(PyObject*, PyObject*) { CInstanceBase* pk = Main(); return Int(pk ? pk->GetGuildID() : 0); }

	PyObject* playerGetGuildName(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Main();
		std::string strName;
		// The text is cleared on every miss, so nothing a failed lookup may have written gets out.
		// The script sees an empty text here, not the "Noname" that the pick-up code uses for the
		// same cases.
		if (!pk || !pk->GetGuildID() || !AbstractGuild().GetGuildName(pk->GetGuildID(), &strName))
			strName.clear();
		return Str(strName);
	}

	PyObject* playerGetAlignmentData(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Main();
		// The neutral tuple has 4 in the middle, not 0, because the second value is the grade.
		// Scripts that index a table by the grade get 4 when there is no main character.
		if (!pk)
			return K4Py_BuildValue("(iii)", 0, 4, 0);
		return K4Py_BuildValue("(iii)", int(pk->GetAlignment()), int(pk->GetAlignmentGrade()), int(pk->GetRankPoints()));
	}

	// Without a main character this and the next method answer a plain 0 rather than None.
	PyObject* playerGetCvi(PyObject*, PyObject*) { CInstanceBase* pk = Main(); return Bool(pk && pk->GetCvi()); }
	PyObject* playerGetHvi(PyObject*, PyObject*) { CInstanceBase* pk = Main(); return Bool(pk && pk->GetHvi()); }

	// ---- quick slots ----

	PyObject* playerRequestAddLocalQuickSlot(PyObject*, PyObject* poArgs)
	{
		int iLocal = 0, iType = 0, iPosition = 0;
		CPythonPlayer* pk = Player();
		// The negative test on the local slot comes before the cast to unsigned. Type and position
		// are not tested here; they are narrowed to 8 and 16 bits for the player.
		if (!GetInt(poArgs, 0, &iLocal) || !GetInt(poArgs, 1, &iType) || !GetInt(poArgs, 2, &iPosition) || !pk || iLocal < 0)
			return None();
		pk->RequestAddLocalQuickSlot(uint32_t(iLocal), uint8_t(iType), uint16_t(iPosition));
		return K4Py_BuildNone();
	}

	PyObject* playerRequestAddToEmptyLocalQuickSlot(PyObject*, PyObject* poArgs)
	{
		int iType = 0, iPosition = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iType) || !GetInt(poArgs, 1, &iPosition) || !pk)
			return None();
		// The script gives no slot here; finding an empty one is left to the player method. The
		// script is not told which slot was chosen or whether there was one.
		pk->RequestAddToEmptyLocalQuickSlot(uint8_t(iType), uint16_t(iPosition));
		return K4Py_BuildNone();
	}

	PyObject* playerRequestDeleteGlobalQuickSlot(PyObject*, PyObject* poArgs)
	{
		// This index is passed on signed, so a negative one reaches the player method as it is.
		// The move and use methods below stop negative indexes themselves.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.RequestDeleteGlobalQuickSlot(i); return None(); });
	}

	PyObject* playerRequestMoveGlobalQuickSlotToLocalQuickSlot(PyObject*, PyObject* poArgs)
	{
		int iGlobal = 0, iLocal = 0;
		CPythonPlayer* pk = Player();
		// Both indexes must be 0 or more. The first counts over all pages, the second within the
		// page that is shown, so they are not interchangeable.
		if (!GetInt(poArgs, 0, &iGlobal) || !GetInt(poArgs, 1, &iLocal) || !pk || iGlobal < 0 || iLocal < 0)
			return None();
		pk->RequestMoveGlobalQuickSlotToLocalQuickSlot(uint32_t(iGlobal), uint32_t(iLocal));
		return K4Py_BuildNone();
	}

	PyObject* playerRequestUseLocalQuickSlot(PyObject*, PyObject* poArgs)
	{
		// A negative index is ignored without a sign to the script, which gets None in both cases.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { if (i >= 0) rk.RequestUseLocalQuickSlot(uint32_t(i)); return None(); });
	}

	PyObject* playerLocalQuickSlotIndexToGlobalQuickSlotIndex(PyObject*, PyObject* poArgs)
	{
		// The page's first slot plus the local index. With lines of 8 slots, local slot 3 on page
		// 2 is 2 * 8 + 3 = 19. The local index is not limited, so a larger one runs on into the
		// next page.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(int(rk.GetQuickPageIndex()) * CPythonPlayer::QUICKSLOT_MAX_LINE + i); });
	}

	PyObject* playerGetQuickPage(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetQuickPageIndex()); }); }
	PyObject* playerSetQuickPage(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.SetQuickPageIndex(i); return None(); }); }

	PyObject* playerGetLocalQuickSlot(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			// Computed in 64 bits so that a very large local index cannot overflow the sum. A
			// negative sum is replaced on the next line by QUICKSLOT_MAX_NUM, the count of slots
			// and so an index just past the last one.
			const long long c_llGlobal = (long long)(rk.GetQuickPageIndex()) * CPythonPlayer::QUICKSLOT_MAX_LINE + i;
			const CPythonPlayer::SQuickSlot& c_rk = rk.GetGlobalQuickSlot(c_llGlobal < 0 ? uint32_t(CPythonPlayer::QUICKSLOT_MAX_NUM) : uint32_t(c_llGlobal));
			return Pair(c_rk.Type, c_rk.Position);
		});
	}

	PyObject* playerGetGlobalQuickSlot(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			// Negative indexes are mapped to the number past the last slot, as in the local
			// version. The two methods differ only in whether the page is added.
			const CPythonPlayer::SQuickSlot& c_rk = rk.GetGlobalQuickSlot(i < 0 ? uint32_t(CPythonPlayer::QUICKSLOT_MAX_NUM) : uint32_t(i));
			return Pair(c_rk.Type, c_rk.Position);
		});
	}

	PyObject* playerRemoveQuickSlotByValue(PyObject*, PyObject* poArgs)
	{
		int iType = 0, iPosition = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iType) || !GetInt(poArgs, 1, &iPosition) || !pk)
			return None();
		// Slots are matched by their content, type and position, instead of by index, so the
		// script need not know where the entry sits.
		pk->RemoveQuickSlotByValue(uint8_t(iType), uint16_t(iPosition));
		return K4Py_BuildNone();
	}

	// ---- cell tests ----

	PyObject* playerIsItem(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			// The range is tested first because the cast to 16 bits would turn 65536 into cell 0
			// and report whatever lies there. Only the inventory window is asked, and an index of
			// 0 means an empty cell.
			return Int(i >= 0 && i < 65536 && rk.GetItemIndex(SItemPos(CPythonPlayer::WINDOW_INVENTORY, uint16_t(i))) != 0 ? 1 : 0);
		});
	}

	// The slot tests compare numbers alone, so they work without a player and say nothing about
	// what a cell holds. 270 to 314 contains the costume cells 289 to 292 and also the cells 302
	// to 314 tested in playerIsDSEquipmentSlot.
	PyObject* playerIsEquipmentSlot(PyObject*, PyObject* poArgs) { int i = 0; if (!GetInt(poArgs, 0, &i)) return None(); return Int(i >= 270 && i <= 314 ? 1 : 0); }
	PyObject* playerIsCostumeSlot(PyObject*, PyObject* poArgs)    { int i = 0; if (!GetInt(poArgs, 0, &i)) return None(); return Int(i >= 289 && i <= 292 ? 1 : 0); }
	// The range holds 16 cells, 332 to 347, and lies outside the one playerIsEquipmentSlot
	// accepts. Whether the worn belt opens a cell is a separate question, answered by
	// playerIsAvailableBeltInventoryCell.
	PyObject* playerIsBeltInventorySlot(PyObject*, PyObject* poArgs) { int i = 0; if (!GetInt(poArgs, 0, &i)) return None(); return Int(i >= 332 && i <= 347 ? 1 : 0); }

	PyObject* playerIsDSEquipmentSlot(PyObject*, PyObject* poArgs)
	{
		int iWindow = 0, iCell = 0;
		if (!GetInt(poArgs, 0, &iWindow) || !GetInt(poArgs, 1, &iCell))
			return None();
		// The window must match as well: cell 305 in window 1 answers 1, the same cell number in
		// window 2 answers 0.
		return Int(iWindow == 1 && iCell >= 302 && iCell <= 314 ? 1 : 0);
	}

	PyObject* playerIsOpenPrivateShop(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.IsOpenPrivateShop() ? 1 : 0); }); }

	PyObject* playerIsEquippingBelt(PyObject*, PyObject*)
	{
		// Count and vnum must both be non-zero, the same pair of conditions
		// IsAvailableBeltInventoryCell sets for the belt. A cell with a vnum but a count of 0 is
		// treated as empty.
		return WithPlayer([](CPythonPlayer& rk) { return Bool(rk.GetItemCount(SItemPos(CPythonPlayer::WINDOW_EQUIPMENT, 294)) != 0 && rk.GetItemIndex(SItemPos(CPythonPlayer::WINDOW_EQUIPMENT, 294)) != 0); });
	}

	// Gives None for every argument, so a script that tests the result takes the "no" branch.
	PyObject* playerIsRefineGradeScroll(PyObject*, PyObject*) { return K4Py_BuildNone(); }

	// ---- target and party ----

	PyObject* playerClearTarget(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.SetTarget(0, true); return None(); }); }
	PyObject* playerSetTarget(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.SetTarget(uint32_t(i), true); return None(); }); }
	PyObject* playerOpenCharacterMenu(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.SetPCTargetBoard(uint32_t(i)); return None(); }); }
	PyObject* playerUpdate(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.Update(); return None(); }); }
	PyObject* playerClear(PyObject*, PyObject*)  { return WithPlayer([](CPythonPlayer& rk) { rk.Clear(); return None(); }); }

	PyObject* playerIsPartyMember(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsPartyMemberByVID(uint32_t(i)) ? 1 : 0); }); }

	PyObject* playerIsPartyLeader(PyObject*, PyObject* poArgs)
	{
		return WithInt(poArgs, [](CPythonPlayer& rk, int i)
		{
			uint32_t dwPID = 0;
			// Leadership is known by PID, so the VID is translated first. The order matters: dwPID
			// is filled by the first call, and the second is not made when the translation fails.
			// The answer is then 0.
			return Int(rk.PartyMemberVIDToPID(uint32_t(i), &dwPID) && rk.IsPartyLeaderByPID(dwPID) ? 1 : 0);
		});
	}

	// Takes the PID directly. Passing a VID here would compare the wrong kind of number;
	// playerIsPartyLeader is the one that translates.
	PyObject* playerIsPartyLeaderByPID(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Int(rk.IsPartyLeaderByPID(uint32_t(i)) ? 1 : 0); }); }

	template <typename TFunction>
	PyObject* WithPartyMember(PyObject* poArgs, TFunction fn)
	{
		return WithInt(poArgs, [&](CPythonPlayer& rk, int i)
		{
			const CPythonPlayer::SPartyMemberInfo* c_pk = nullptr;
			// An unknown member answers the integer 0 for all methods built on this. For the
			// percentage and the state, that is the same value a member with 0 would give.
			if (!rk.GetPartyMemberPtr(uint32_t(i), &c_pk))
				return Int(0);
			return fn(*c_pk);
		});
	}

	PyObject* playerGetPartyMemberHPPercentage(PyObject*, PyObject* poArgs)
	{
		return WithPartyMember(poArgs, [](const CPythonPlayer::SPartyMemberInfo& c_rk) { return Int(c_rk.byHPPercentage); });
	}

	PyObject* playerGetPartyMemberState(PyObject*, PyObject* poArgs)
	{
		return WithPartyMember(poArgs, [](const CPythonPlayer::SPartyMemberInfo& c_rk) { return Int(c_rk.byState); });
	}

	PyObject* playerGetPartyMemberAffects(PyObject*, PyObject* poArgs)
	{
		return WithPartyMember(poArgs, [](const CPythonPlayer::SPartyMemberInfo& c_rk)
		{
			// Seven affect values are returned in their array order. For an unknown member the
			// helper answers the integer 0 instead of a tuple, so a script should make sure the
			// member exists before it unpacks.
			const int16_t* s = c_rk.sAffects;
			return K4Py_BuildValue("(iiiiiii)", int(s[0]), int(s[1]), int(s[2]), int(s[3]), int(s[4]), int(s[5]), int(s[6]));
		});
	}

	// Removes the entry from the player's own list of members. The script gets None whether or not
	// the member was there.
	PyObject* playerRemovePartyMember(PyObject*, PyObject* poArgs) { return WithInt(poArgs, [](CPythonPlayer& rk, int i) { rk.RemovePartyMember(uint32_t(i)); return None(); }); }
	PyObject* playerExitParty(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { rk.ExitParty(); return None(); }); }
	PyObject* playerGetPKMode(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetPKMode()); }); }

	PyObject* playerGetPKModeTarget(PyObject*, PyObject* poArgs)
	{
		int iVID = 0;
		if (!GetInt(poArgs, 0, &iVID))
			return None();
		CInstanceBase* pk = FindInstance(iVID);
		// Read from the instance of the given VID, while playerGetPKMode asks the player object.
		// An instance that is not found answers 0.
		return Int(pk ? pk->GetPKMode() : 0);
	}

	PyObject* playerHasMobilePhoneNumber(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetMobileFlag()); }); }
	// The argument is read and dropped. A failed read does not matter, because None clears the
	// pending error.
	PyObject* playerSetWeaponAttackBonusFlag(PyObject*, PyObject* poArgs) { int i = 0; (void)GetInt(poArgs, 0, &i); return None(); }
	PyObject* playerToggleCoolTime(PyObject*, PyObject*)   { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.ToggleCoolTime()); }); }
	PyObject* playerToggleLevelLimit(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.ToggleLevelLimit()); }); }
	PyObject* playerGetTargetVID(PyObject*, PyObject*)     { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetTargetVID()); }); }

	// ---- item cell setters ----

	PyObject* playerSetItemData(PyObject*, PyObject* poArgs)
	{
		int iCell = 0, iVnum = 0, iCount = 0;
		CPythonPlayer* pk = Player();
		// The cell must fit 16 bits before it is cast. The window cannot be given, so the item
		// goes into the inventory.
		if (!GetInt(poArgs, 0, &iCell) || !GetInt(poArgs, 1, &iVnum) || !GetInt(poArgs, 2, &iCount) || !pk || iCell < 0 || iCell > 65535)
			return None();
		// The cell starts zeroed, and this whole record is what the player gets. Flags, sockets
		// and attributes are therefore 0 for the new item and have to be set afterwards with the
		// setters below.
		SItemCell kCell = {};
		kCell.vnum  = uint32_t(iVnum);
		kCell.count = uint8_t(iCount);
		pk->SetItemData(SItemPos(CPythonPlayer::WINDOW_INVENTORY, uint16_t(iCell)), kCell);
		return K4Py_BuildNone();
	}

	PyObject* playerSetItemRuvakSocket(PyObject*, PyObject* poArgs)
	{
		// Two values follow the position, so three arguments mean (cell, index, value) and four
		// mean (window, cell, index, value). With (5, 0, 1) one argument is left for the position
		// and the values are read from index 1.
		return WithItemPos(poArgs, 2, [&](CPythonPlayer& rk, const SItemPos& c_rk, int iNext)
		{
			int iIndex = 0, iValue = 0;
			if (!GetInt(poArgs, iNext, &iIndex) || !GetInt(poArgs, iNext + 1, &iValue))
				return None();
			// A negative index is dropped before the cast to unsigned. The script is not told, as
			// None is also the answer to a successful call.
			if (iIndex >= 0)
				rk.SetItemRuvakSocket(c_rk, uint32_t(iIndex), iValue);
			return None();
		});
	}

	PyObject* playerSetItemAttribute(PyObject*, PyObject* poArgs)
	{
		// Three values follow the position, so four arguments use the inventory form and five name
		// a window. The index, type and value are then at 1, 2, 3 or at 2, 3, 4.
		return WithItemPos(poArgs, 3, [&](CPythonPlayer& rk, const SItemPos& c_rk, int iNext)
		{
			int iIndex = 0, iType = 0, iValue = 0;
			// All three values must be readable before the cell is touched, so a call that is too
			// short leaves the old attribute as it was.
			if (!GetInt(poArgs, iNext, &iIndex) || !GetInt(poArgs, iNext + 1, &iType) || !GetInt(poArgs, iNext + 2, &iValue))
				return None();
			if (iIndex >= 0)
				rk.SetItemAttribute(c_rk, uint32_t(iIndex), uint8_t(iType), int16_t(iValue));
			return None();
		});
	}

	PyObject* playerSetItemBlood(PyObject*, PyObject* poArgs)
	{
		// The arguments are laid out as for playerSetItemAttribute. The value is passed as a full
		// int here, where the attribute's value is narrowed to 16 bits.
		return WithItemPos(poArgs, 3, [&](CPythonPlayer& rk, const SItemPos& c_rk, int iNext)
		{
			int iIndex = 0, iType = 0, iValue = 0;
			if (!GetInt(poArgs, iNext, &iIndex) || !GetInt(poArgs, iNext + 1, &iType) || !GetInt(poArgs, iNext + 2, &iValue))
				return None();
			if (iIndex >= 0)
				rk.SetItemBlood(c_rk, uint32_t(iIndex), uint8_t(iType), iValue);
			return None();
		});
	}

	PyObject* playerSetItemCount(PyObject*, PyObject* poArgs)
	{
		// Taken from the argument count, before the position is parsed, because the function below
		// sees just the finished position and can no longer tell which form was used.
		const bool c_bShort = ArgCount(poArgs) < 3;
		return WithItemPos(poArgs, 1, [&](CPythonPlayer& rk, const SItemPos& c_rk, int iNext)
		{
			int iCount = 0;
			if (!GetInt(poArgs, iNext, &iCount))
				return None();
			// The (cell, count) form accepts 1 to 255, so it cannot empty a cell by setting 0. The
			// (window, cell, count) form has no such limit, and a 0 reaches the player.
			if (c_bShort && (iCount < 1 || iCount > 255))
				return None();
			rk.SetItemCount(c_rk, uint8_t(iCount));
			return None();
		});
	}

	PyObject* playerSlotTypeToInvenType(PyObject*, PyObject* poArgs)
	{
		int i = 0;
		if (!GetInt(poArgs, 0, &i))
			return None();
		// Translates the slot type used by the interface into the window type used in item
		// positions. Types outside this list answer 0, so a new slot type needs a case here before
		// its cells can be addressed.
		switch (i)
		{
			case 1:  return Int(CPythonPlayer::WINDOW_INVENTORY);
			case 11: return Int(CPythonPlayer::WINDOW_DRAGON_SOUL);
			case 12: return Int(CPythonPlayer::WINDOW_CHANGE_EQUIP);
			case 13: return Int(CPythonPlayer::WINDOW_SWITCHBOT);
			default: return Int(0);
		}
	}

	PyObject* playerGetChangeLookVnum(PyObject*, PyObject* poArgs)
	{
		return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int)
		{
			const SItemCell* c_pk = rk.GetItemDataPtr(c_rk);
			// 0 stands for an item whose look was not changed as well as for a position without a
			// cell record.
			return Int(c_pk ? c_pk->dwChangeLookVnum : 0);
		});
	}

	PyObject* playerGetCheque(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return K4Py_BuildValue("b", int(int32_t(rk.GetStatus(CPythonPlayer::POINT_CHEQUE)))); }); }
	PyObject* playerGetCameraMode(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetCameraMode() ? 1 : 0); }); }

	PyObject* playerSetCameraMode(PyObject*, PyObject* poArgs)
	{
		bool b = false;
		CPythonPlayer* pk = Player();
		// Reads a bool argument, unlike the key and potion methods, which read an int and compare
		// it with 0.
		if (!__GetTupleBoolArgument(poArgs, 0, &b) || !pk)
			return None();
		pk->SetCameraMode(b);
		return K4Py_BuildNone();
	}

	// ---- inventory queries, links, transmutation, emotions ----

	// A check's answer: its integer, or its error raised.
	PyObject* CheckAnswer(const CPythonPlayer::SItemCheck& c_rk)
	{
		// The text is passed as an argument to "%s" rather than as the format itself, so a percent
		// sign in it could not be taken for a conversion. The error is tested first because the
		// result has no meaning when one is set.
		if (c_rk.c_szError)
			return K4Py_BuildException("%s", c_rk.c_szError);
		return Int(c_rk.iResult);
	}

	// (vnum, cell) or (vnum, window, cell): the vnum and the position behind it.
	template <typename TFunction>
	PyObject* WithVnumAndItemPos(PyObject* poArgs, TFunction fn)
	{
		int iVnum = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iVnum) || !pk)
			return None();
		SItemPos kPos;
		// The vnum comes first, so the position's form is chosen from three arguments on: (100, 5)
		// means inventory cell 5, (100, 1, 5) means window 1, cell 5. GetItemPos cannot be used
		// for this, as it reads the position from index 0.
		if (ArgCount(poArgs) >= 3)
		{
			uint8_t byWindow = 0;
			uint16_t wCell = 0;
			if (!__GetTupleByteArgument(poArgs, 1, &byWindow) || !__GetTupleWordArgument(poArgs, 2, &wCell))
				return None();
			kPos = SItemPos(byWindow, wCell);
		}
		else
		{
			uint16_t wCell = 0;
			if (!__GetTupleWordArgument(poArgs, 1, &wCell))
				return None();
			kPos = SItemPos(CPythonPlayer::WINDOW_INVENTORY, wCell);
		}
		return fn(*pk, uint32_t(iVnum), kPos);
	}

	PyObject* playerGetAutoPotionInfo(PyObject*, PyObject* poArgs)
	{
		int iType = 0;
		CPythonPlayer::SAutoPotionInfo kInfo;
		CPythonPlayer* pk = Player();
		// Three failures share the bad-argument error: no type given, no player, and a type
		// outside the range. The last test also keeps kInfo from being read when the player has
		// not filled it.
		if (!GetInt(poArgs, 0, &iType) || !pk || !pk->GetAutoPotionInfo(iType, &kInfo))
			return K4Py_BadArgument();
		// The tuple is (active, value 0, value 1, value 2), the same order in which
		// playerSetAutoPotionInfo takes its arguments after the type.
		return K4Py_BuildValue("(biii)", int(kInfo.bActivated), int(kInfo.alValues[0]), int(kInfo.alValues[1]), int(kInfo.alValues[2]));
	}

	PyObject* playerSetAutoPotionInfo(PyObject*, PyObject* poArgs)
	{
		int iType = 0, iOn = 0, a = 0, b = 0, c = 0;
		CPythonPlayer* pk = Player();
		// All five numbers are required. The record is built completely before it is handed over,
		// so a short call cannot leave a setting half changed.
		if (!GetInt(poArgs, 0, &iType) || !GetInt(poArgs, 1, &iOn) || !GetInt(poArgs, 2, &a) || !GetInt(poArgs, 3, &b) ||
		    !GetInt(poArgs, 4, &c) || !pk)
			return K4Py_BadArgument();
		CPythonPlayer::SAutoPotionInfo kInfo;
		// Brought down to 1 or 0, so a script that passes 5 reads back 1.
		kInfo.bActivated  = iOn ? 1 : 0;
		kInfo.alValues[0] = a;
		kInfo.alValues[1] = b;
		kInfo.alValues[2] = c;
		// The range of the type is tested by the player, not here. Its refusal becomes the same
		// bad-argument error as a missing number.
		if (!pk->SetAutoPotionInfo(iType, kInfo))
			return K4Py_BadArgument();
		return K4Py_BuildNone();
	}

	// 1 while the main actor's current motion is an emotion (clap to the sixth dance, congratulation
	// to joy), 0 otherwise and without a main character.
	PyObject* playerIsActingEmotion(PyObject*, PyObject*)
	{
		CInstanceBase* pk = Main();
		if (!pk)
			return Int(0);
		const uint16_t c_wMotion = pk->GetActorInstanceRef().GetCurrentMotionIndex();
		// Two separate ranges, both with their ends included. The test relies on the order of the
		// motion constants: a motion inserted between the two ends of a range would count as an
		// emotion, one added after MOTION_JOY would not.
		const bool     c_bEmotion = (c_wMotion >= MOTION_CLAP && c_wMotion <= MOTION_DANCE_6) ||
		                            (c_wMotion >= MOTION_CONGRATULATION && c_wMotion <= MOTION_JOY);
		return Int(c_bEmotion ? 1 : 0);
	}

	PyObject* playerActEmotion(PyObject*, PyObject* poArgs)
	{
		int iEmotion = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iEmotion) || !pk)
			return None();
		CInstanceBase* pkTarget = pk->__GetAliveTargetInstancePtr();
		// The target must exist and be alive. Otherwise the game window is told NEED_TARGET
		// together with the main character's index, and nothing is sent. The script gets None in
		// both cases, so the window call is what reports the failure.
		if (!pkTarget)
		{
			pk->__NotifyGameWindow("OnCannotShotError", "(is)", int(pk->GetMainCharacterIndex()), "NEED_TARGET");
			return K4Py_BuildNone();
		}
		// The request travels as a chat line with the target's name at the end, built from the
		// current target and not from a script argument.
		const std::string c_strCommand = "/kiss " + pkTarget->GetNameString();
		if (IAbstractGameStream::IsInstance())
			IAbstractGameStream::Instance().SendChatPacket(c_strCommand.c_str(), 0);
		return K4Py_BuildNone();
	}

	PyObject* playerGetISellItemPrice(PyObject*, PyObject* poArgs)
	{
		// The price is for the whole stack in the cell, already reduced to a fifth. An empty cell
		// answers 0, as does a stack whose share rounds down to nothing.
		return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return Int(rk.GetISellItemPrice(c_rk)); });
	}

	PyObject* playerIsValuableItem(PyObject*, PyObject* poArgs)
	{
		// An item without item data raises an error through CheckAnswer, while an empty cell
		// answers 0. Scripts that scan many cells need to expect both.
		return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return CheckAnswer(rk.IsValuableItem(c_rk)); });
	}

	PyObject* playerIsAvailableBeltInventoryCell(PyObject*, PyObject* poArgs)
	{
		// Cells outside the belt range answer 0 just like belt cells the worn belt does not open.
		return WithInt(poArgs, [](CPythonPlayer& rk, int i) { return Bool(rk.IsAvailableBeltInventoryCell(i)); });
	}

	PyObject* playerGetItemGrade(PyObject*, PyObject* poArgs)
	{
		return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return CheckAnswer(rk.GetItemGrade(c_rk)); });
	}

	PyObject* playerCanRefine(PyObject*, PyObject* poArgs)
	{
		// In the four Can... methods the first argument is the vnum of the item being used and the
		// position is the item it is used on. This one has no error case: an unknown scroll or
		// target answers REFINE_CANT.
		return WithVnumAndItemPos(poArgs, [](CPythonPlayer& rk, uint32_t dw, const SItemPos& c_rk) { return CheckAnswer(rk.CanRefine(dw, c_rk)); });
	}

	PyObject* playerCanDetach(PyObject*, PyObject* poArgs)
	{
		// Unlike CanRefine, this raises an error when the scroll or the target has no item data.
		return WithVnumAndItemPos(poArgs, [](CPythonPlayer& rk, uint32_t dw, const SItemPos& c_rk) { return CheckAnswer(rk.CanDetach(dw, c_rk)); });
	}

	PyObject* playerCanUnlock(PyObject*, PyObject* poArgs)
	{
		// The vnum is the key and the position the box. The answer is 1 or 0, not one of a set of
		// named results.
		return WithVnumAndItemPos(poArgs, [](CPythonPlayer& rk, uint32_t dw, const SItemPos& c_rk) { return CheckAnswer(rk.CanUnlock(dw, c_rk)); });
	}

	PyObject* playerCanAttachRuvak(PyObject*, PyObject* poArgs)
	{
		// The vnum is the stone. The answer separates a worn target, a wrong kind of item, a
		// missing gold socket and no fitting socket, so the interface can explain the refusal.
		return WithVnumAndItemPos(poArgs, [](CPythonPlayer& rk, uint32_t dw, const SItemPos& c_rk) { return CheckAnswer(rk.CanAttachRuvak(dw, c_rk)); });
	}

	PyObject* playerRegisterEmotionIcon(PyObject*, PyObject* poArgs)
	{
		int iEmotion = 0;
		const char* c_szFile = nullptr;
		if (!GetInt(poArgs, 0, &iEmotion) || !__GetTupleStringArgument(poArgs, 1, &c_szFile))
			return None();
		// A static method, so icons can be registered before a player object exists. The script
		// gets None even when the image is not found; a handle of 0 later shows that.
		CPythonPlayer::RegisterEmotionIcon(uint32_t(iEmotion), c_szFile);
		return K4Py_BuildNone();
	}

	PyObject* playerGetEmotionIconImage(PyObject*, PyObject* poArgs)
	{
		int iEmotion = 0;
		if (!GetInt(poArgs, 0, &iEmotion))
			return None();
		// The handle is returned as a number, and 0 means that no icon was registered for this
		// emotion. It stays usable until ClearEmotionIcons releases it.
		return Int((long long)CPythonPlayer::GetEmotionIconImage(uint32_t(iEmotion)));
	}

	PyObject* playerGetItemLink(PyObject*, PyObject* poArgs)
	{
		// An empty cell or an item without data gives an empty text, so a script can test the
		// result before it puts it into a chat line.
		return WithItemPos(poArgs, 0, [](CPythonPlayer& rk, const SItemPos& c_rk, int) { return Str(rk.GetItemLink(c_rk)); });
	}

	// Reads one mapping entry: number 0..14 to (window, cell).
	bool ReadRefinePosition(PyObject* poKey, PyObject* poValue, SItemPos* pkPositions)
	{
		// The types are tested first, because reading a long or a tuple size from another kind of
		// object would leave an error pending or fail.
		if (!PyLong_Check(poKey) || !PyTuple_Check(poValue) || PyTuple_Size(poValue) != 2)
			return false;
		const long c_lKey = PyLong_AsLong(poKey);
		uint8_t byWindow = 0;
		uint16_t wCell = 0;
		// A key too large for a long makes PyLong_AsLong return -1 and set an error, which the
		// first test catches. The range test then keeps the write below inside the caller's array;
		// a key of 15 or -1 is refused.
		if (PyErr_Occurred() || c_lKey < 0 || c_lKey >= CPythonPlayer::DRAGON_SOUL_REFINE_GRID_SIZE ||
		    !__GetTupleByteArgument(poValue, 0, &byWindow) || !__GetTupleWordArgument(poValue, 1, &wCell))
			return false;
		pkPositions[c_lKey] = SItemPos(byWindow, wCell);
		return true;
	}

	PyObject* playerSendDragonSoulRefine(PyObject*, PyObject* poArgs)
	{
		int iSubHeader = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iSubHeader) || !pk)
			return None();
		SItemPos akPositions[CPythonPlayer::DRAGON_SOUL_REFINE_GRID_SIZE];
		// Each place starts as empty, marked by cell 65535. The mapping may then name just the
		// places in use: {0: (1, 5)} fills the first and leaves the other fourteen empty.
		for (SItemPos& rk : akPositions)
			rk = SItemPos(CPythonPlayer::WINDOW_INVENTORY, 65535);
		// Only the sub-headers 2 to 4 carry a mapping. For others a second argument is not looked
		// at and the grid goes out empty.
		if (iSubHeader >= 2 && iSubHeader <= 4)
		{
			PyObject* poMap = nullptr;
			if (!__GetTupleObjectArgument(poArgs, 1, &poMap) || !PyDict_Check(poMap))
				return None();
			PyObject* poKey = nullptr;
			PyObject* poValue = nullptr;
			Py_ssize_t iPos = 0;
			// PyDict_Next hands out borrowed references, so nothing is released here, and the
			// mapping must not change during the loop. One entry that cannot be read ends the call
			// before anything is sent, so a partly filled grid does not go out.
			while (PyDict_Next(poMap, &iPos, &poKey, &poValue))
				if (!ReadRefinePosition(poKey, poValue, akPositions))
					return None();
		}
		pk->SendDragonSoulRefine(uint8_t(iSubHeader), akPositions);
		return K4Py_BuildNone();
	}

	PyObject* playerSetChangeLookWindow(PyObject*, PyObject* poArgs)
	{
		bool b = false;
		CPythonPlayer* pk = Player();
		if (!__GetTupleBoolArgument(poArgs, 0, &b) || !pk)
			return None();
		// Both opening and closing empty the entries, so a script has to open the window first and
		// place the items after that.
		pk->SetChangeLookWindow(b);
		return K4Py_BuildNone();
	}

	PyObject* playerGetChangeLookWindowOpen(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Bool(rk.GetChangeLookWindowOpen()); }); }

	PyObject* playerSetChangeLookWindowType(PyObject*, PyObject* poArgs)
	{
		bool b = false;
		CPythonPlayer* pk = Player();
		if (!__GetTupleBoolArgument(poArgs, 0, &b) || !pk)
			return None();
		// The script gives a bool and the player takes a number, so just the types 0 and 1 can be
		// chosen from here.
		pk->SetChangeLookWindowType(b ? 1 : 0);
		return K4Py_BuildNone();
	}

	// The cell of a transmutation entry (0 or 1 from the argument, 2 for the free-cost item).
	template <typename TFunction>
	PyObject* WithChangeLookEntry(CPythonPlayer& rk, uint32_t dwEntry, TFunction fn)
	{
		CPythonPlayer::SChangeLookEntry kEntry;
		rk.GetChangeLookEntry(dwEntry, &kEntry);
		// The entry's cell is looked up in the inventory window; its stored window byte is not
		// read here. The item is fetched anew on each call, so the answer follows what lies in the
		// cell now and not what lay there when the entry was set.
		const SItemPos c_kPos(CPythonPlayer::WINDOW_INVENTORY, kEntry.wCell);
		return fn(rk, c_kPos, rk.GetItemDataPtr(c_kPos));
	}

	template <typename TFunction>
	PyObject* WithChangeLookArgument(PyObject* poArgs, TFunction fn)
	{
		int iEntry = 0;
		CPythonPlayer* pk = Player();
		// Entries 0 and 1 can be asked for by number; 2 is a bad argument here and is reached
		// through the two FreeYang methods. The range is tested before the player, so a wrong
		// entry is an error even without one.
		if (!GetInt(poArgs, 0, &iEntry) || iEntry < 0 || iEntry > 1)
			return K4Py_BadArgument();
		if (!pk)
			return None();
		return WithChangeLookEntry(*pk, uint32_t(iEntry), fn);
	}

	PyObject* playerGetChangeLookItemID(PyObject*, PyObject* poArgs)
	{
		// The vnum of the item now in the entry's cell, or 0 when the position has no cell record.
		return WithChangeLookArgument(poArgs, [](CPythonPlayer&, const SItemPos&, const SItemCell* c_pk) { return Int(c_pk ? c_pk->vnum : 0); });
	}

	PyObject* playerGetChangeLookItemInvenSlot(PyObject*, PyObject* poArgs)
	{
		// Gives the stored cell number without looking at the item, so a number here does not mean
		// that something lies in the cell.
		return WithChangeLookArgument(poArgs, [](CPythonPlayer&, const SItemPos& c_rkPos, const SItemCell*) { return Int(c_rkPos.cell); });
	}

	PyObject* playerGetChangeLookFreeYangItemID(PyObject*, PyObject*)
	{
		return WithPlayer([](CPythonPlayer& rk)
		{
			// Entry 2 is fixed, so the script passes nothing. The result is read the same way as
			// for entries 0 and 1.
			return WithChangeLookEntry(rk, 2, [](CPythonPlayer&, const SItemPos&, const SItemCell* c_pk) { return Int(c_pk ? c_pk->vnum : 0); });
		});
	}

	PyObject* playerGetChangeLookFreeYangInvenSlotPos(PyObject*, PyObject*)
	{
		return WithPlayer([](CPythonPlayer& rk)
		{
			// The cell of entry 2, again given whether or not an item lies there. To learn that, a
			// script needs the item id from the method above.
			return WithChangeLookEntry(rk, 2, [](CPythonPlayer&, const SItemPos& c_rkPos, const SItemCell*) { return Int(c_rkPos.cell); });
		});
	}

	PyObject* playerCanChangeLookClearItem(PyObject*, PyObject* poArgs)
	{
		int iVnum = 0;
		uint8_t byWindow = 0;
		uint16_t wCell = 0;
		CPythonPlayer* pk = Player();
		if (!GetInt(poArgs, 0, &iVnum) || !__GetTupleByteArgument(poArgs, 1, &byWindow) || !__GetTupleWordArgument(poArgs, 2, &wCell) || !pk)
			return None();
		CItemData* pkData = nullptr;
		// The record is not used further; the lookup just makes an unknown vnum raise an error
		// instead of passing as a plain "no".
		if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(uint32_t(iVnum), &pkData))
			return K4Py_BuildException("Can't find select item data");
		const SItemCell* c_pk = pk->GetItemDataPtr(SItemPos(byWindow, wCell));
		// The answer depends on the cell alone: it is yes when the item there has a changed look.
		// The vnum given by the script is not compared with the one in the cell.
		return Bool(c_pk && c_pk->dwChangeLookVnum != 0);
	}

	PyObject* playerGetChangeWIndowChangeLookVnum(PyObject*, PyObject* poArgs)
	{
		// This is the look placed on the item in the entry, where playerGetChangeLookItemID gives
		// the item's own vnum. 0 means no changed look or no item.
		return WithChangeLookArgument(poArgs, [](CPythonPlayer&, const SItemPos&, const SItemCell* c_pk) { return Int(c_pk ? c_pk->dwChangeLookVnum : 0); });
	}

	// The price follows from the transmutation type alone, not from the items placed, so it can be
	// asked while the entries are still empty.
	PyObject* playerGetChangeChangeLookPrice(PyObject*, PyObject*) { return WithPlayer([](CPythonPlayer& rk) { return Int(rk.GetChangeChangeLookPrice()); }); }

	// Maps script names to functions. The names are what scripts call, so renaming one breaks its
	// callers, while the C++ name can change freely. Python keeps pointers into this table, which
	// is why it has to live as long as the module, and it reads up to the entry with the null
	// name, which must stay last.
	PyMethodDef s_akMethods[] = {
		{"GetAutoPotionInfo",                          playerGetAutoPotionInfo,                           METH_VARARGS, nullptr},
		{"SetAutoPotionInfo",                          playerSetAutoPotionInfo,                           METH_VARARGS, nullptr},
		{"GetItemTypeBySlot",                          playerGetItemTypeBySlot,                          METH_VARARGS, nullptr},
		{"GetRamadanItem",                             playerGetRamadanItem,                             METH_VARARGS, nullptr},
		{"PickCloseItem",                              playerPickCloseItem,                              METH_VARARGS, nullptr},
		{"PickCloseItemVector",                        playerPickCloseItemVector,                        METH_VARARGS, nullptr},
		{"SetGameWindow",                              playerSetGameWindow,                              METH_VARARGS, nullptr},
		{"RegisterEffect",                             playerRegisterEffect,                             METH_VARARGS, nullptr},
		{"RegisterCacheEffect",                        playerRegisterCacheEffect,                        METH_VARARGS, nullptr},
		{"SetMouseState",                              playerSetMouseState,                              METH_VARARGS, nullptr},
		{"SetMouseFunc",                               playerSetMouseFunc,                               METH_VARARGS, nullptr},
		{"GetMouseFunc",                               playerGetMouseFunc,                               METH_VARARGS, nullptr},
		{"SetMouseMiddleButtonState",                  playerSetMouseMiddleButtonState,                  METH_VARARGS, nullptr},
		{"SetMainCharacterIndex",                      playerSetMainCharacterIndex,                      METH_VARARGS, nullptr},
		{"GetMainCharacterIndex",                      playerGetMainCharacterIndex,                      METH_VARARGS, nullptr},
		{"GetMainCharacterName",                       playerGetMainCharacterName,                       METH_VARARGS, nullptr},
		{"GetMainCharacterPosition",                   playerGetMainCharacterPosition,                   METH_VARARGS, nullptr},
		{"IsMainCharacterIndex",                       playerIsMainCharacterIndex,                       METH_VARARGS, nullptr},
		{"CanAttackInstance",                          playerCanAttackInstance,                          METH_VARARGS, nullptr},
		{"IsActingEmotion",                            playerIsActingEmotion,                             METH_VARARGS, nullptr},
		{"IsPVPInstance",                              playerIsPVPInstance,                              METH_VARARGS, nullptr},
		{"IsSameEmpire",                               playerIsSameEmpire,                               METH_VARARGS, nullptr},
		{"IsChallengeInstance",                        playerIsChallengeInstance,                        METH_VARARGS, nullptr},
		{"IsRevengeInstance",                          playerIsRevengeInstance,                          METH_VARARGS, nullptr},
		{"IsCantFightInstance",                        playerIsCantFightInstance,                        METH_VARARGS, nullptr},
		{"GetCharacterDistance",                       playerGetCharacterDistance,                       METH_VARARGS, nullptr},
		{"IsInSafeArea",                               playerIsInSafeArea,                               METH_VARARGS, nullptr},
		{"IsMountingHorse",                            playerIsMountingHorse,                            METH_VARARGS, nullptr},
		{"IsObserverMode",                             playerIsObserverMode,                             METH_VARARGS, nullptr},
		{"IsSanalEvrenMode",                           playerIsSanalEvrenMode,                           METH_VARARGS, nullptr},
		{"IsDiceMode",                                 playerIsDiceMode,                                 METH_VARARGS, nullptr},
		{"ActEmotion",                                 playerActEmotion,                                  METH_VARARGS, nullptr},
		{"ShowPlayer",                                 playerShowPlayer,                                 METH_VARARGS, nullptr},
		{"HidePlayer",                                 playerHidePlayer,                                 METH_VARARGS, nullptr},
		{"ComboAttack",                                playerComboAttack,                                METH_VARARGS, nullptr},
		{"RequestLevel",                               playerRequestLevel,                               METH_VARARGS, nullptr},
		{"SetAutoCameraRotationSpeed",                 playerSetAutoCameraRotationSpeed,                 METH_VARARGS, nullptr},
		{"SetAttackKeyState",                          playerSetAttackKeyState,                          METH_VARARGS, nullptr},
		{"SetSingleDIKKeyState",                       playerSetSingleDIKKeyState,                       METH_VARARGS, nullptr},
		{"EndKeyWalkingImmediately",                   playerEndKeyWalkingImmediately,                   METH_VARARGS, nullptr},
		{"StartMouseWalking",                          playerNothing,                                    METH_VARARGS, nullptr},
		{"EndMouseWalking",                            playerNothing,                                    METH_VARARGS, nullptr},
		{"ResetCameraRotation",                        playerResetCameraRotation,                        METH_VARARGS, nullptr},
		{"SetQuickCameraMode",                         playerSetQuickCameraMode,                         METH_VARARGS, nullptr},
		{"SetSkill",                                   playerSetSkill,                                   METH_VARARGS, nullptr},
		{"GetSkillIndex",                              playerGetSkillIndex,                              METH_VARARGS, nullptr},
		{"GetSkillSlotIndex",                          playerGetSkillSlotIndex,                          METH_VARARGS, nullptr},
		{"GetSkillGrade",                              playerGetSkillGrade,                              METH_VARARGS, nullptr},
		{"GetSkillLevel",                              playerGetSkillLevel,                              METH_VARARGS, nullptr},
		{"GetSkillCurrentEfficientPercentage",         playerGetSkillCurrentEfficientPercentage,         METH_VARARGS, nullptr},
		{"GetSkillNextEfficientPercentage",            playerGetSkillNextEfficientPercentage,            METH_VARARGS, nullptr},
		{"ClickSkillSlot",                             playerClickSkillSlot,                             METH_VARARGS, nullptr},
		{"ChangeCurrentSkillNumberOnly",               playerChangeCurrentSkillNumberOnly,               METH_VARARGS, nullptr},
		{"ClearSkillDict",                             playerClearSkillDict,                             METH_VARARGS, nullptr},
		{"DisableToggleSkill",                         playerDisableToggleSkill,                         METH_VARARGS, nullptr},
		{"GetItemIndex",                               playerGetItemIndex,                               METH_VARARGS, nullptr},
		{"GetItemFlags",                               playerGetItemFlags,                               METH_VARARGS, nullptr},
		{"GetItemCount",                               playerGetItemCount,                               METH_VARARGS, nullptr},
		{"GetItemCountByVnum",                         playerGetItemCountByVnum,                         METH_VARARGS, nullptr},
		{"GetItemRuvakSocket",                         playerGetItemRuvakSocket,                         METH_VARARGS, nullptr},
		{"GetItemRuvakSocket_ex",                      playerGetItemRuvakSocketEx,                       METH_VARARGS, nullptr},
		{"GetItemAttribute",                           playerGetItemAttribute,                           METH_VARARGS, nullptr},
		{"GetItemBlood",                               playerGetItemBlood,                               METH_VARARGS, nullptr},
		{"GetItemBind",                                playerGetItemBind,                                METH_VARARGS, nullptr},
		{"GetISellItemPrice",                          playerGetISellItemPrice,                           METH_VARARGS, nullptr},
		{"MoveItem",                                   playerMoveItem,                                   METH_VARARGS, nullptr},
		{"SendClickItemPacket",                        playerSendClickItemPacket,                        METH_VARARGS, nullptr},
		{"GetName",                                    playerGetName,                                    METH_VARARGS, nullptr},
		{"GetJob",                                     playerGetJob,                                     METH_VARARGS, nullptr},
		{"GetJob2",                                    playerGetJob2,                                    METH_VARARGS, nullptr},
		{"GetRace",                                    playerGetRace,                                    METH_VARARGS, nullptr},
		{"GetPlayTime",                                playerGetPlayTime,                                METH_VARARGS, nullptr},
		{"SetPlayTime",                                playerSetPlayTime,                                METH_VARARGS, nullptr},
		{"IsSkillCoolTime",                            playerIsSkillCoolTime,                            METH_VARARGS, nullptr},
		{"GetSkillCoolTime",                           playerGetSkillCoolTime,                           METH_VARARGS, nullptr},
		{"IsSkillActive",                              playerIsSkillActive,                              METH_VARARGS, nullptr},
		{"UseGuildSkill",                              playerUseGuildSkill,                              METH_VARARGS, nullptr},
		{"AffectIndexToSkillIndex",                    playerAffectIndexToSkillIndex,                    METH_VARARGS, nullptr},
		{"GetEXP",                                     playerGetEXP,                                     METH_VARARGS, nullptr},
		{"GetStatus",                                  playerGetStatus,                                  METH_VARARGS, nullptr},
		{"SetStatus",                                  playerSetStatus,                                  METH_VARARGS, nullptr},
		{"GetElk",                                     playerGetElk,                                     METH_VARARGS, nullptr},
		{"GetMoney",                                   playerGetElk,                                     METH_VARARGS, nullptr},
		{"GetExtendInvenStage",                        playerGetExtendInvenStage,                        METH_VARARGS, nullptr},
		{"IsExtendInvenKey",                           playerIsExtendInvenKey,                           METH_VARARGS, nullptr},
		{"GetGuildID",                                 playerGetGuildID,                                 METH_VARARGS, nullptr},
		{"GetGuildName",                               playerGetGuildName,                               METH_VARARGS, nullptr},
		{"GetAlignmentData",                           playerGetAlignmentData,                           METH_VARARGS, nullptr},
		{"GetCvi",                                     playerGetCvi,                                     METH_VARARGS, nullptr},
		{"GetHvi",                                     playerGetHvi,                                     METH_VARARGS, nullptr},
		{"RequestAddLocalQuickSlot",                   playerRequestAddLocalQuickSlot,                   METH_VARARGS, nullptr},
		{"RequestAddToEmptyLocalQuickSlot",            playerRequestAddToEmptyLocalQuickSlot,            METH_VARARGS, nullptr},
		{"RequestDeleteGlobalQuickSlot",               playerRequestDeleteGlobalQuickSlot,               METH_VARARGS, nullptr},
		{"RequestMoveGlobalQuickSlotToLocalQuickSlot", playerRequestMoveGlobalQuickSlotToLocalQuickSlot, METH_VARARGS, nullptr},
		{"RequestUseLocalQuickSlot",                   playerRequestUseLocalQuickSlot,                   METH_VARARGS, nullptr},
		{"LocalQuickSlotIndexToGlobalQuickSlotIndex",  playerLocalQuickSlotIndexToGlobalQuickSlotIndex,  METH_VARARGS, nullptr},
		{"GetQuickPage",                               playerGetQuickPage,                               METH_VARARGS, nullptr},
		{"SetQuickPage",                               playerSetQuickPage,                               METH_VARARGS, nullptr},
		{"GetLocalQuickSlot",                          playerGetLocalQuickSlot,                          METH_VARARGS, nullptr},
		{"GetGlobalQuickSlot",                         playerGetGlobalQuickSlot,                         METH_VARARGS, nullptr},
		{"RemoveQuickSlotByValue",                     playerRemoveQuickSlotByValue,                     METH_VARARGS, nullptr},
		{"isItem",                                     playerIsItem,                                     METH_VARARGS, nullptr},
		{"IsEquipmentSlot",                            playerIsEquipmentSlot,                            METH_VARARGS, nullptr},
		{"IsDSEquipmentSlot",                          playerIsDSEquipmentSlot,                          METH_VARARGS, nullptr},
		{"IsCostumeSlot",                              playerIsCostumeSlot,                              METH_VARARGS, nullptr},
		{"IsValuableItem",                             playerIsValuableItem,                              METH_VARARGS, nullptr},
		{"IsOpenPrivateShop",                          playerIsOpenPrivateShop,                          METH_VARARGS, nullptr},
		{"IsBeltInventorySlot",                        playerIsBeltInventorySlot,                        METH_VARARGS, nullptr},
		{"IsEquippingBelt",                            playerIsEquippingBelt,                            METH_VARARGS, nullptr},
		{"IsAvailableBeltInventoryCell",               playerIsAvailableBeltInventoryCell,                METH_VARARGS, nullptr},
		{"GetItemGrade",                               playerGetItemGrade,                                METH_VARARGS, nullptr},
		{"CanRefine",                                  playerCanRefine,                                   METH_VARARGS, nullptr},
		{"CanDetach",                                  playerCanDetach,                                   METH_VARARGS, nullptr},
		{"CanUnlock",                                  playerCanUnlock,                                   METH_VARARGS, nullptr},
		{"CanAttachRuvak",                             playerCanAttachRuvak,                              METH_VARARGS, nullptr},
		{"IsRefineGradeScroll",                        playerIsRefineGradeScroll,                        METH_VARARGS, nullptr},
		{"ClearTarget",                                playerClearTarget,                                METH_VARARGS, nullptr},
		{"SetTarget",                                  playerSetTarget,                                  METH_VARARGS, nullptr},
		{"OpenCharacterMenu",                          playerOpenCharacterMenu,                          METH_VARARGS, nullptr},
		{"Update",                                     playerUpdate,                                     METH_VARARGS, nullptr},
		{"Render",                                     playerNothing,                                    METH_VARARGS, nullptr},
		{"Clear",                                      playerClear,                                      METH_VARARGS, nullptr},
		{"IsPartyMember",                              playerIsPartyMember,                              METH_VARARGS, nullptr},
		{"IsPartyLeader",                              playerIsPartyLeader,                              METH_VARARGS, nullptr},
		{"IsPartyLeaderByPID",                         playerIsPartyLeaderByPID,                         METH_VARARGS, nullptr},
		{"GetPartyMemberHPPercentage",                 playerGetPartyMemberHPPercentage,                 METH_VARARGS, nullptr},
		{"GetPartyMemberState",                        playerGetPartyMemberState,                        METH_VARARGS, nullptr},
		{"GetPartyMemberAffects",                      playerGetPartyMemberAffects,                      METH_VARARGS, nullptr},
		{"RemovePartyMember",                          playerRemovePartyMember,                          METH_VARARGS, nullptr},
		{"ExitParty",                                  playerExitParty,                                  METH_VARARGS, nullptr},
		{"GetPKMode",                                  playerGetPKMode,                                  METH_VARARGS, nullptr},
		{"GetPKModeTarget",                            playerGetPKModeTarget,                            METH_VARARGS, nullptr},
		{"HasMobilePhoneNumber",                       playerHasMobilePhoneNumber,                       METH_VARARGS, nullptr},
		{"RegisterEmotionIcon",                        playerRegisterEmotionIcon,                         METH_VARARGS, nullptr},
		{"GetEmotionIconImage",                        playerGetEmotionIconImage,                         METH_VARARGS, nullptr},
		{"SetWeaponAttackBonusFlag",                   playerSetWeaponAttackBonusFlag,                   METH_VARARGS, nullptr},
		{"ToggleCoolTime",                             playerToggleCoolTime,                             METH_VARARGS, nullptr},
		{"ToggleLevelLimit",                           playerToggleLevelLimit,                           METH_VARARGS, nullptr},
		{"GetTargetVID",                               playerGetTargetVID,                               METH_VARARGS, nullptr},
		{"SetItemData",                                playerSetItemData,                                METH_VARARGS, nullptr},
		{"SetItemRuvakSocket",                         playerSetItemRuvakSocket,                         METH_VARARGS, nullptr},
		{"SetItemAttribute",                           playerSetItemAttribute,                           METH_VARARGS, nullptr},
		{"SetItemBlood",                               playerSetItemBlood,                               METH_VARARGS, nullptr},
		{"SetItemCount",                               playerSetItemCount,                               METH_VARARGS, nullptr},
		{"GetItemLink",                                playerGetItemLink,                                 METH_VARARGS, nullptr},
		{"SlotTypeToInvenType",                        playerSlotTypeToInvenType,                        METH_VARARGS, nullptr},
		{"SendDragonSoulRefine",                       playerSendDragonSoulRefine,                        METH_VARARGS, nullptr},
		{"GetChangeLookVnum",                          playerGetChangeLookVnum,                          METH_VARARGS, nullptr},
		{"SetChangeLookWindow",                        playerSetChangeLookWindow,                         METH_VARARGS, nullptr},
		{"GetChangeLookWindowOpen",                    playerGetChangeLookWindowOpen,                     METH_VARARGS, nullptr},
		{"SetChangeLookWindowType",                    playerSetChangeLookWindowType,                     METH_VARARGS, nullptr},
		{"GetChangeLookItemID",                        playerGetChangeLookItemID,                         METH_VARARGS, nullptr},
		{"GetChangeLookItemInvenSlot",                 playerGetChangeLookItemInvenSlot,                  METH_VARARGS, nullptr},
		{"GetChangeLookFreeYangItemID",                playerGetChangeLookFreeYangItemID,                 METH_VARARGS, nullptr},
		{"GetChangeLookFreeYangInvenSlotPos",          playerGetChangeLookFreeYangInvenSlotPos,           METH_VARARGS, nullptr},
		{"CanChangeLookClearItem",                     playerCanChangeLookClearItem,                      METH_VARARGS, nullptr},
		{"GetChangeWIndowChangeLookVnum",              playerGetChangeWIndowChangeLookVnum,               METH_VARARGS, nullptr},
		{"GetChangeChangeLookPrice",                   playerGetChangeChangeLookPrice,                    METH_VARARGS, nullptr},
		{"GetCheque",                                  playerGetCheque,                                  METH_VARARGS, nullptr},
		{"GetCameraMode",                              playerGetCameraMode,                              METH_VARARGS, nullptr},
		{"SetCameraMode",                              playerSetCameraMode,                              METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

#include "game/PythonPlayerConstants.inl"

void InitPlayerModule()
{
	// Python must be running before this is called. Afterwards scripts can import "player"; the
	// player object itself may be created later, as the methods look it up on each call.
	PyObject* poModule = K4Py_InitModule("player", s_akMethods);
	if (!poModule)
		return;
	// The constants become plain integers of the module, next to the methods and in the same name
	// space, so a constant with the name of a method would replace it.
	for (const SPlayerConstant& c_rk : c_akPlayerConstants)
		PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.iValue);
}
