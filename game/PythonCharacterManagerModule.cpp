// The `chrmgr` script module, 39 methods in table order. Arguments are read by position; a
// missing or wrong one raises the script host's argument error. The race methods act on the race
// manager's selected race and raise "RaceData has not selected!" without one. A negative VID
// stands for -1: the manager's selected instance (its main instance for point effects).
#include "game/PythonCharacterManagerModule.h"

#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "model/GraphicThing.h"
#include "net/AbstractGameStream.h"
#include "script/PythonUtils.h"
#include "ui/AbstractBackground.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
	// Copied into the instances' direction-line switch, then inverted, by each toggle.
	bool s_isDirectionLineToggle = true;

	// Null while no manager exists. Each caller tests the result, so a script call made then does
	// nothing or answers a default instead of reaching an absent singleton.
	CPythonCharacterManager* Manager() { return CPythonCharacterManager::IsInstance() ? &CPythonCharacterManager::Instance() : nullptr; }

	// Null in two cases, no race manager or no race selected, and the callers treat both alike. A
	// non-null result also proves that the race manager exists, which lets LoadRace and
	// RegisterMotion call CRaceManager::Instance() without a test of their own.
	CRaceData* SelectedRace()
	{
		return CRaceManager::IsInstance() ? CRaceManager::Instance().GetSelectedRaceDataPointer() : nullptr;
	}

	// The result goes straight back to the script host as the method's return value, in place of
	// None.
	PyObject* NoRace() { return K4Py_BuildException("RaceData has not selected!"); }

	// Runs fn on the selected race and answers None; without a selected race, the no-race error.
	template <typename TFunction>
	PyObject* WithRace(TFunction fn)
	{
		// Callers read their arguments before they come here, so a wrong argument is reported
		// ahead of a missing race. The selected race is looked up again on each call and never
		// kept, so a SelectRace between two script calls takes effect at once.
		CRaceData* pkRace = SelectedRace();
		if (!pkRace)
			return NoRace();
		// fn runs before WithRace returns, which is why the callers' lambdas can capture their
		// local arguments by reference. Whatever fn returns is dropped.
		fn(*pkRace);
		return K4Py_BuildNone();
	}

	// Folds all negative values into NO_VID: -1 and -7 both become 0xFFFFFFFF, while 7 stays 7.
	// The output is written only on success. GetVIDInfo and HasAffectByVID do not use this helper;
	// they cast the integer directly and look it up as an ordinary VID.
	bool GetVID(PyObject* poArgs, int iPos, uint32_t* pdwVID)
	{
		int iVID = 0;
		if (!__GetTupleIntArgument(poArgs, iPos, &iVID))
			return false;
		*pdwVID = iVID < 0 ? 0xFFFFFFFFu : uint32_t(iVID);
		return true;
	}

	// Reads positions 0 to iCount - 1, so the integers must lead the argument tuple and piOut
	// needs room for iCount values. On failure the entries before the bad one are already written;
	// callers return at once and never use them.
	bool GetInts(PyObject* poArgs, int iCount, int* piOut)
	{
		for (int i = 0; i < iCount; ++i)
			if (!__GetTupleIntArgument(poArgs, i, &piOut[i]))
				return false;
		return true;
	}

	// A coordinate truncated to an integer; outside the 32-bit range (or not a number) it is held
	// at the range's end instead of being undefined.
	int32_t TruncateCoordinate(float f)
	{
		// The comparison is negated so that a NaN, for which every ordered comparison is false,
		// enters this branch too. There f != f is true only for the NaN, which gives 0; anything
		// at or below -2^31 gives INT32_MIN.
		if (!(f > -2147483648.0f))
			return f != f ? 0 : INT32_MIN;
		// INT32_MAX itself has no exact float, so the test uses 2^31, the first value that no
		// longer fits. The largest float below it, 2147483520, still converts exactly.
		if (f >= 2147483648.0f)
			return INT32_MAX;
		// In range by now, so the cast is defined. It cuts toward zero: -3.7 becomes -3, not -4.
		return int32_t(f);
	}

	// A percentage from a script: below 0 is 0, above 100 is 100.
	uint8_t ClampPercentage(int iValue) { return uint8_t(iValue < 0 ? 0 : (iValue > 100 ? 100 : iValue)); }

	// Any nonzero flag turns the mode on.
	PyObject* chrmgrSetEmpireNameMode(PyObject*, PyObject* poArgs)
	{
		int iFlag;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return K4Py_BadArgument();
		// The mode belongs to the class, not to an instance, so it is set even without a manager.
		// It has to change before the refresh below, which would otherwise run under the old mode.
		CInstanceBase::SetEmpireNameMode(iFlag != 0);
		if (CPythonCharacterManager* pk = Manager())
			pk->RefreshAllPCTextTails();
		return K4Py_BuildNone();
	}

	// Answers one line of text for any VID, known or not. An unknown one shows three zeros and no
	// position, so the script needs no check beforehand.
	PyObject* chrmgrGetVIDInfo(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BadArgument();
		// A plain cast: -1 is looked up as 0xFFFFFFFF here and does not stand for the selected
		// instance.
		const uint32_t           c_dwVID = uint32_t(iVID);
		CPythonCharacterManager* pk      = Manager();
		const int  c_iRegistered = pk && pk->IsRegisteredVID(c_dwVID) ? 1 : 0;
		const int  c_iAlive      = pk && pk->IsAliveVID(c_dwVID) ? 1 : 0;
		const int  c_iDead       = pk && pk->IsDeadVID(c_dwVID) ? 1 : 0;
		// Stays empty unless the VID is live. GetInstancePtr does not find fading instances, so
		// one of those shows isDead=1 and no position.
		char       szPosition[64] = "";
		if (CInstanceBase* pkInstance = pk ? pk->GetInstancePtr(c_dwVID) : nullptr)
		{
			SVector3 kPosition;
			pkInstance->GetPixelPosition(&kPosition);
			// The coordinates become integers first because the background converts them in place
			// as integers.
			int32_t lX = TruncateCoordinate(kPosition.x), lY = TruncateCoordinate(kPosition.y);
			// Without a background the map-local coordinates are printed unchanged.
			if (IBackground::IsInstance())
				IBackground::Instance().LocalToGlobalPosition(&lX, &lY);
			// The longest result, with two coordinates of eleven characters each, is 30
			// characters, well within the 64 of the buffer.
			std::snprintf(szPosition, sizeof(szPosition), "pos=(%d, %d)", int(lX), int(lY));
		}
		char szInfo[256];
		// Prints the signed number as the script passed it, so -1 reads as -1 and not as
		// 4294967295. The fixed text with the longest VID and position comes to 84 characters,
		// which leaves ample room in szInfo.
		std::snprintf(szInfo, sizeof(szInfo), "VID %d (isRegistered=%d, isAlive=%d, isDead=%d) %s", iVID, c_iRegistered, c_iAlive, c_iDead,
		              szPosition);
		return K4Py_BuildValue("s", szInfo);
	}

	// Answers -1 both when nothing is picked and when there is no manager; the script cannot tell
	// the two apart. The pick is the one the manager stored last; no new ray is cast here.
	PyObject* chrmgrGetPickedVID(PyObject*, PyObject*)
	{
		uint32_t dwVID = 0;
		CPythonCharacterManager* pk = Manager();
		if (!pk || !pk->GetPickedVID(&dwVID))
			return K4Py_BuildValue("i", -1);
		return K4Py_BuildValue("i", int(dwVID));
	}

	PyObject* chrmgrSetShapeModel(PyObject*, PyObject* poArgs)
	{
		int         iShape;
		const char* c_szModel;
		if (!__GetTupleIntArgument(poArgs, 0, &iShape) || !__GetTupleStringArgument(poArgs, 1, &c_szModel))
			return K4Py_BadArgument();
		// The shape number is cast to unsigned without a range check here, so the race data
		// receives a negative one as a very large number.
		return WithRace([&](CRaceData& rkRace) { rkRace.SetShapeModel(uint32_t(iShape), c_szModel); });
	}

	PyObject* chrmgrAppendShapeSkin(PyObject*, PyObject* poArgs)
	{
		int         aiArgs[2];
		const char* c_szSource;
		const char* c_szTarget;
		// GetInts covers positions 0 and 1, and the two strings follow at 2 and 3. The || chain
		// stops at the first failure, so the later outputs may be unset when the error is
		// returned.
		if (!GetInts(poArgs, 2, aiArgs) || !__GetTupleStringArgument(poArgs, 2, &c_szSource) || !__GetTupleStringArgument(poArgs, 3, &c_szTarget))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.AppendShapeSkin(uint32_t(aiArgs[0]), uint32_t(aiArgs[1]), c_szSource, c_szTarget); });
	}

	// The path is state kept in the race manager. LoadRaceData and both motion registrations build
	// their file names from it, so a script sets it before them; LoadLocalRaceData ignores it.
	PyObject* chrmgrSetPathName(PyObject*, PyObject* poArgs)
	{
		const char* c_szPath;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szPath))
			return K4Py_BadArgument();
		if (CRaceManager::IsInstance())
			CRaceManager::Instance().SetPathName(c_szPath);
		return K4Py_BuildNone();
	}

	// Loads a race definition into the selected race: under the path name, or as given.
	PyObject* LoadRace(PyObject* poArgs, bool bWithPath)
	{
		const char* c_szFile;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFile))
			return K4Py_BadArgument();
		// The race is fetched before the file name is built, because the path lookup below relies
		// on the race manager being there.
		CRaceData* pkRace = SelectedRace();
		if (!pkRace)
			return NoRace();
		const std::string c_strFile = bWithPath ? CRaceManager::Instance().GetFullPathFileName(c_szFile) : c_szFile;
		// A failed load is only logged. The script still gets None and runs on with the same race
		// selected.
		if (!pkRace->LoadRaceData(c_strFile.c_str()))
			TraceError("Failed to load race data : %s\n", c_strFile.c_str());
		return K4Py_BuildNone();
	}

	// The script passes a name relative to the path set with SetPathName.
	PyObject* chrmgrLoadRaceData(PyObject*, PyObject* poArgs) { return LoadRace(poArgs, true); }
	// The script passes the whole file name, and the path name has no effect on it.
	PyObject* chrmgrLoadLocalRaceData(PyObject*, PyObject* poArgs) { return LoadRace(poArgs, false); }

	// Works on the race manager and not on the selected race, so it needs no selection. Without a
	// race manager it quietly answers None, where the methods that go through WithRace raise an
	// error.
	PyObject* chrmgrCreateRace(PyObject*, PyObject* poArgs)
	{
		int iRace;
		if (!__GetTupleIntArgument(poArgs, 0, &iRace))
			return K4Py_BadArgument();
		if (CRaceManager::IsInstance())
			CRaceManager::Instance().CreateRace(uint32_t(iRace));
		return K4Py_BuildNone();
	}

	// Sets the race that the shape, motion, combo and loading methods act on, so it has to come
	// before them in a script. Nothing about the outcome is returned here; if no race ends up
	// selected, the next of those methods raises the error.
	PyObject* chrmgrSelectRace(PyObject*, PyObject* poArgs)
	{
		int iRace;
		if (!__GetTupleIntArgument(poArgs, 0, &iRace))
			return K4Py_BadArgument();
		if (CRaceManager::IsInstance())
			CRaceManager::Instance().SelectRace(uint32_t(iRace));
		return K4Py_BuildNone();
	}

	PyObject* chrmgrRegisterAttachingBoneName(PyObject*, PyObject* poArgs)
	{
		int         iPart;
		const char* c_szBone;
		if (!__GetTupleIntArgument(poArgs, 0, &iPart) || !__GetTupleStringArgument(poArgs, 1, &c_szBone))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.RegisterAttachingBoneName(uint32_t(iPart), c_szBone); });
	}

	// Modes are 16 bits wide in the race data, and the cast keeps the low 16 bits of the script's
	// integer: 65537 would arrive as 1.
	PyObject* chrmgrRegisterMotionMode(PyObject*, PyObject* poArgs)
	{
		int iMode;
		if (!__GetTupleIntArgument(poArgs, 0, &iMode))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.RegisterMotionMode(uint16_t(iMode)); });
	}

	// Does not go through WithRace, because a false result from the race data must reach the
	// script as an exception and WithRace always answers None after running its function.
	PyObject* chrmgrSetMotionRandomWeight(PyObject*, PyObject* poArgs)
	{
		int aiArgs[4];
		if (!GetInts(poArgs, 4, aiArgs))
			return K4Py_BadArgument();
		CRaceData* pkRace = SelectedRace();
		if (!pkRace)
			return NoRace();
		// The percentage is clamped before it is narrowed to eight bits. A bare cast would turn
		// 256 into 0, while the clamp makes it 100; likewise -5 becomes 0 and not 251.
		if (!pkRace->SetMotionRandomWeight(uint16_t(aiArgs[0]), uint16_t(aiArgs[1]), uint16_t(aiArgs[2]), ClampPercentage(aiArgs[3])))
			return K4Py_BuildException("Failed to SetMotionRandomWeight");
		return K4Py_BuildNone();
	}

	PyObject* chrmgrRegisterNormalAttack(PyObject*, PyObject* poArgs)
	{
		int aiArgs[2];
		if (!GetInts(poArgs, 2, aiArgs))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.RegisterNormalAttack(uint16_t(aiArgs[0]), uint16_t(aiArgs[1])); });
	}

	// The short form: the second argument of the race data's call is fixed at 0.
	// ReserveComboAttack(m, n) therefore does the same as ReserveComboAttackNew(m, 0, n).
	PyObject* chrmgrReserveComboAttack(PyObject*, PyObject* poArgs)
	{
		int aiArgs[2];
		if (!GetInts(poArgs, 2, aiArgs))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.ReserveComboAttack(uint16_t(aiArgs[0]), 0, uint32_t(aiArgs[1])); });
	}

	// Likewise the short form of RegisterComboAttackNew, with the second value fixed at 0: (a, b,
	// c) here equals (a, 0, b, c) there.
	PyObject* chrmgrRegisterComboAttack(PyObject*, PyObject* poArgs)
	{
		int aiArgs[3];
		if (!GetInts(poArgs, 3, aiArgs))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.RegisterCombo(uint16_t(aiArgs[0]), 0, uint32_t(aiArgs[1]), uint16_t(aiArgs[2])); });
	}

	// The script supplies the value that ReserveComboAttack fixes at 0, so the arguments after the
	// first move one position to the right.
	PyObject* chrmgrReserveComboAttackNew(PyObject*, PyObject* poArgs)
	{
		int aiArgs[3];
		if (!GetInts(poArgs, 3, aiArgs))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.ReserveComboAttack(uint16_t(aiArgs[0]), uint16_t(aiArgs[1]), uint32_t(aiArgs[2])); });
	}

	PyObject* chrmgrRegisterComboAttackNew(PyObject*, PyObject* poArgs)
	{
		int aiArgs[4];
		if (!GetInts(poArgs, 4, aiArgs))
			return K4Py_BadArgument();
		return WithRace([&](CRaceData& rkRace) { rkRace.RegisterCombo(uint16_t(aiArgs[0]), uint16_t(aiArgs[1]), uint32_t(aiArgs[2]), uint16_t(aiArgs[3])); });
	}

	// Gives 0 both for a motion that is not registered and for one without a variant list, so
	// RegisterMotion can compare the counts before and after without a special case for the first
	// variant.
	size_t VariantCount(CRaceData& rkRace, uint16_t wMode, uint16_t wMotion)
	{
		const CRaceData::TMotionVector* c_pkVariants = nullptr;
		return rkRace.GetMotionVectorPointer(wMode, wMotion, &c_pkVariants) && c_pkVariants ? c_pkVariants->size() : 0;
	}

	// Registers the motion file under the path name with the percentage (0 without one, clamped
	// to 0..100) and keeps its animation loaded for the run. With bReport, a motion that did not
	// register is reported to the server with the file name as the script gave it.
	PyObject* RegisterMotion(PyObject* poArgs, bool bReport)
	{
		int         iMode, iMotion;
		const char* c_szFile;
		if (!__GetTupleIntArgument(poArgs, 0, &iMode) || !__GetTupleIntArgument(poArgs, 1, &iMotion) || !__GetTupleStringArgument(poArgs, 2, &c_szFile))
			return K4Py_BadArgument();
		CRaceData* pkRace = SelectedRace();
		if (!pkRace)
			return NoRace();
		// The fourth argument is optional, unlike the three above. It is set back to 0 when the
		// read fails, so the value does not depend on what the reader left in it.
		int iPercentage = 0;
		if (!__GetTupleIntArgument(poArgs, 3, &iPercentage))
			iPercentage = 0;
		// Kept apart from c_strFull because the report carries the name without the path.
		const std::string c_strScriptFile = c_szFile;
		const std::string c_strFull       = CRaceManager::Instance().GetFullPathFileName(c_szFile);
		const uint16_t    c_wMode = uint16_t(iMode), c_wMotion = uint16_t(iMotion);
		// Registered means a variant was added (its animation may still be missing).
		const size_t   c_uBefore = VariantCount(*pkRace, c_wMode, c_wMotion);
		// The count has to be taken before this call, since the call itself adds the variant. The
		// returned pointer alone does not tell success, as it may be null although a variant was
		// added.
		CGraphicThing* pkMotion  = pkRace->RegisterMotionData(c_wMode, c_wMotion, c_strFull.c_str(), ClampPercentage(iPercentage));
		// Growth means success: from 2 variants to 3 the motion is registered, while 2 and 2 means
		// that it failed.
		if (VariantCount(*pkRace, c_wMode, c_wMotion) > c_uBefore)
		{
			// A registered motion without an animation skips the cache and is not reported either,
			// since the report belongs to the other branch.
			if (pkMotion && CResourceManager::IsInstance())
				CResourceManager::Instance().LoadStaticCache(pkMotion->GetFileName());
		}
		else if (bReport && IAbstractGameStream::IsInstance())
		{
			// The player is optional: without one the report still goes out, with an empty name.
			const char* c_szName = CPythonPlayer::IsInstance() ? CPythonPlayer::Instance().GetName().c_str() : "";
			IAbstractGameStream::Instance().SendMotionDataReport(c_szName, c_strScriptFile.c_str(), c_wMotion);
		}
		return K4Py_BuildNone();
	}

	// Both script names keep the animation loaded. They differ only in a failed registration,
	// which passes silently here.
	PyObject* chrmgrRegisterMotionData(PyObject*, PyObject* poArgs) { return RegisterMotion(poArgs, false); }
	// The form that reports a motion that did not register, provided a game stream exists to send
	// it. The script gets None either way.
	PyObject* chrmgrRegisterCacheMotionData(PyObject*, PyObject* poArgs) { return RegisterMotion(poArgs, true); }

	// Ties a name to a race number in the race manager; like RegisterRaceSrcName it needs no
	// selected race.
	PyObject* chrmgrRegisterRaceName(PyObject*, PyObject* poArgs)
	{
		int         iRace;
		const char* c_szName;
		if (!__GetTupleIntArgument(poArgs, 0, &iRace) || !__GetTupleStringArgument(poArgs, 1, &c_szName))
			return K4Py_BadArgument();
		if (CRaceManager::IsInstance())
			CRaceManager::Instance().RegisterRaceName(uint32_t(iRace), c_szName);
		return K4Py_BuildNone();
	}

	PyObject* chrmgrRegisterRaceSrcName(PyObject*, PyObject* poArgs)
	{
		const char* c_szName;
		const char* c_szSource;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleStringArgument(poArgs, 1, &c_szSource))
			return K4Py_BadArgument();
		if (CRaceManager::IsInstance())
			CRaceManager::Instance().RegisterRaceSrcName(c_szName, c_szSource);
		return K4Py_BuildNone();
	}

	// The restriction to game masters is not checked here but left to the manager. The script gets
	// None whether or not anything was shown.
	PyObject* chrmgrShowAllPlayers(PyObject*, PyObject*)
	{
		if (CPythonCharacterManager* pk = Manager())
			pk->ShowAllPlayers();
		return K4Py_BuildNone();
	}

	PyObject* chrmgrRemoveAllPlayersTitle(PyObject*, PyObject*)
	{
		if (CPythonCharacterManager* pk = Manager())
			pk->RemoveAllPlayersTitle();
		return K4Py_BuildNone();
	}

	PyObject* chrmgrSetAffect(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		int      iAffect, iFlag;
		// The VID goes through GetVID, so -1 reaches the manager as NO_VID. Any nonzero flag
		// switches the affect on, and 0 switches it off.
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleIntArgument(poArgs, 1, &iAffect) || !__GetTupleIntArgument(poArgs, 2, &iFlag))
			return K4Py_BadArgument();
		if (CPythonCharacterManager* pk = Manager())
			pk->SetAffect(dwVID, uint32_t(iAffect), iFlag != 0);
		return K4Py_BuildNone();
	}

	PyObject* chrmgrSetEmoticon(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		int      iEmoticon;
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleIntArgument(poArgs, 1, &iEmoticon))
			return K4Py_BadArgument();
		if (CPythonCharacterManager* pk = Manager())
			pk->SetEmoticon(dwVID, uint32_t(iEmoticon));
		return K4Py_BuildNone();
	}

	// Answers 0 without a manager, the same as for an instance that may not show an emoticon now.
	PyObject* chrmgrIsPossibleEmoticon(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		if (!GetVID(poArgs, 0, &dwVID))
			return K4Py_BadArgument();
		CPythonCharacterManager* pk = Manager();
		return K4Py_BuildValue("i", pk && pk->IsPossibleEmoticon(dwVID) ? 1 : 0);
	}

	// Effects are registered on the class and not on one instance, so this works before any
	// character or even the manager exists. bCache is the only difference between the two script
	// names.
	PyObject* RegisterEffect(PyObject* poArgs, bool bCache)
	{
		int         iType;
		const char* c_szBone;
		const char* c_szFile;
		if (!__GetTupleIntArgument(poArgs, 0, &iType) || !__GetTupleStringArgument(poArgs, 1, &c_szBone) || !__GetTupleStringArgument(poArgs, 2, &c_szFile))
			return K4Py_BadArgument();
		CInstanceBase::RegisterEffect(uint32_t(iType), c_szBone, c_szFile, bCache);
		return K4Py_BuildNone();
	}

	PyObject* chrmgrRegisterEffect(PyObject*, PyObject* poArgs) { return RegisterEffect(poArgs, false); }
	PyObject* chrmgrRegisterCacheEffect(PyObject*, PyObject* poArgs) { return RegisterEffect(poArgs, true); }

	// The manager's false for an index above 254 is dropped, so a script gets None for an index
	// out of range as well.
	PyObject* chrmgrRegisterPointEffect(PyObject*, PyObject* poArgs)
	{
		int         iIndex;
		const char* c_szFile;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szFile))
			return K4Py_BadArgument();
		// Negative indices are as far out of the table as those above 254.
		if (CPythonCharacterManager* pk = Manager(); pk && iIndex >= 0)
			pk->RegisterPointEffect(uint32_t(iIndex), c_szFile);
		return K4Py_BuildNone();
	}

	PyObject* chrmgrShowPointEffect(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		int      iType;
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleIntArgument(poArgs, 1, &iType))
			return K4Py_BadArgument();
		// The script gives the VID first and the point type second, while the manager takes them
		// the other way round. Both are uint32_t there, so the compiler would not notice a swap. A
		// VID of -1 means the main instance here, not the selected one.
		if (CPythonCharacterManager* pk = Manager())
			pk->ShowPointEffect(uint32_t(iType), dwVID);
		return K4Py_BuildNone();
	}

	PyObject* chrmgrToggleDirectionLine(PyObject*, PyObject*)
	{
		// The flag holds the value the next call will set, not the one in force. Starting from
		// true, the first call turns the lines on and leaves false, and the second turns them off
		// and leaves true.
		CInstanceBase::SetDirectionLine(s_isDirectionLineToggle);
		s_isDirectionLineToggle = !s_isDirectionLineToggle;
		return K4Py_BuildNone();
	}

	PyObject* chrmgrSetMovingSpeed(PyObject*, PyObject*) { return K4Py_BuildNone(); }

	// The gap is a class-wide setting given in whole units, and it needs no manager.
	PyObject* chrmgrSetDustGap(PyObject*, PyObject* poArgs)
	{
		int iGap;
		if (!__GetTupleIntArgument(poArgs, 0, &iGap))
			return K4Py_BadArgument();
		CInstanceBase::SetDustGap(float(iGap));
		return K4Py_BuildNone();
	}

	PyObject* chrmgrSetHorseDustGap(PyObject*, PyObject* poArgs)
	{
		int iGap;
		if (!__GetTupleIntArgument(poArgs, 0, &iGap))
			return K4Py_BadArgument();
		CInstanceBase::SetHorseDustGap(float(iGap));
		return K4Py_BuildNone();
	}

	PyObject* chrmgrRegisterTitleName(PyObject*, PyObject* poArgs)
	{
		int         iIndex;
		const char* c_szName;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szName))
			return K4Py_BadArgument();
		CInstanceBase::RegisterTitleName(uint32_t(iIndex), c_szName);
		return K4Py_BuildNone();
	}

	// The registering function is a template argument, so each instantiation is a plain function
	// with the signature the method table requires, and one body serves both name and title
	// colours. The bool that function returns is dropped.
	template <bool (*TRegister)(uint32_t, uint32_t, uint32_t, uint32_t)>
	PyObject* RegisterColor(PyObject*, PyObject* poArgs)
	{
		int aiArgs[4];
		if (!GetInts(poArgs, 4, aiArgs))
			return K4Py_BadArgument();
		TRegister(uint32_t(aiArgs[0]), uint32_t(aiArgs[1]), uint32_t(aiArgs[2]), uint32_t(aiArgs[3]));
		return K4Py_BuildNone();
	}

	// Has three answers: None when no live instance has the VID, else 1 or 0. A script that tests
	// only for truth cannot tell a missing character from one without the affect.
	PyObject* chrmgrHasAffectByVID(PyObject*, PyObject* poArgs)
	{
		int iVID, iAffect;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID) || !__GetTupleIntArgument(poArgs, 1, &iAffect))
			return K4Py_BadArgument();
		CPythonCharacterManager* pk         = Manager();
		CInstanceBase*           pkInstance = pk ? pk->GetInstancePtr(uint32_t(iVID)) : nullptr;
		if (!pkInstance)
			return K4Py_BuildNone();
		// The sign test comes first, so a negative affect answers 0 and is never cast to a huge
		// unsigned index.
		return K4Py_BuildValue("i", iAffect >= 0 && pkInstance->IsAffect(uint32_t(iAffect)) ? 1 : 0);
	}

	// Python keeps pointers into this table for as long as the functions live, so it must have
	// static storage. The entry with the null name ends it and has to stay last. METH_VARARGS
	// makes the arguments arrive as one tuple, which the helpers above read by position.
	PyMethodDef s_akMethods[] = {
		{"SetEmpireNameMode",         chrmgrSetEmpireNameMode,         METH_VARARGS, nullptr},
		{"GetVIDInfo",                chrmgrGetVIDInfo,                METH_VARARGS, nullptr},
		{"GetPickedVID",              chrmgrGetPickedVID,              METH_VARARGS, nullptr},
		{"SetShapeModel",             chrmgrSetShapeModel,             METH_VARARGS, nullptr},
		{"AppendShapeSkin",           chrmgrAppendShapeSkin,           METH_VARARGS, nullptr},
		{"SetPathName",               chrmgrSetPathName,               METH_VARARGS, nullptr},
		{"LoadRaceData",              chrmgrLoadRaceData,              METH_VARARGS, nullptr},
		{"LoadLocalRaceData",         chrmgrLoadLocalRaceData,         METH_VARARGS, nullptr},
		{"CreateRace",                chrmgrCreateRace,                METH_VARARGS, nullptr},
		{"SelectRace",                chrmgrSelectRace,                METH_VARARGS, nullptr},
		{"RegisterAttachingBoneName", chrmgrRegisterAttachingBoneName, METH_VARARGS, nullptr},
		{"RegisterMotionMode",        chrmgrRegisterMotionMode,        METH_VARARGS, nullptr},
		{"SetMotionRandomWeight",     chrmgrSetMotionRandomWeight,     METH_VARARGS, nullptr},
		{"RegisterNormalAttack",      chrmgrRegisterNormalAttack,      METH_VARARGS, nullptr},
		{"ReserveComboAttack",        chrmgrReserveComboAttack,        METH_VARARGS, nullptr},
		{"RegisterComboAttack",       chrmgrRegisterComboAttack,       METH_VARARGS, nullptr},
		{"ReserveComboAttackNew",     chrmgrReserveComboAttackNew,     METH_VARARGS, nullptr},
		{"RegisterComboAttackNew",    chrmgrRegisterComboAttackNew,    METH_VARARGS, nullptr},
		{"RegisterMotionData",        chrmgrRegisterMotionData,        METH_VARARGS, nullptr},
		{"RegisterRaceName",          chrmgrRegisterRaceName,          METH_VARARGS, nullptr},
		{"RegisterRaceSrcName",       chrmgrRegisterRaceSrcName,       METH_VARARGS, nullptr},
		{"RegisterCacheMotionData",   chrmgrRegisterCacheMotionData,   METH_VARARGS, nullptr},
		{"ShowAllPlayers",            chrmgrShowAllPlayers,            METH_VARARGS, nullptr},
		{"RemoveAllPlayersTitle",     chrmgrRemoveAllPlayersTitle,     METH_VARARGS, nullptr},
		{"SetAffect",                 chrmgrSetAffect,                 METH_VARARGS, nullptr},
		{"SetEmoticon",               chrmgrSetEmoticon,               METH_VARARGS, nullptr},
		{"IsPossibleEmoticon",        chrmgrIsPossibleEmoticon,        METH_VARARGS, nullptr},
		{"RegisterEffect",            chrmgrRegisterEffect,            METH_VARARGS, nullptr},
		{"RegisterCacheEffect",       chrmgrRegisterCacheEffect,       METH_VARARGS, nullptr},
		{"RegisterPointEffect",       chrmgrRegisterPointEffect,       METH_VARARGS, nullptr},
		{"ShowPointEffect",           chrmgrShowPointEffect,           METH_VARARGS, nullptr},
		{"ToggleDirectionLine",       chrmgrToggleDirectionLine,       METH_VARARGS, nullptr},
		{"SetMovingSpeed",            chrmgrSetMovingSpeed,            METH_VARARGS, nullptr},
		{"SetDustGap",                chrmgrSetDustGap,                METH_VARARGS, nullptr},
		{"SetHorseDustGap",           chrmgrSetHorseDustGap,           METH_VARARGS, nullptr},
		{"RegisterTitleName",         chrmgrRegisterTitleName,         METH_VARARGS, nullptr},
		{"RegisterNameColor",         RegisterColor<&CInstanceBase::RegisterNameColor>,  METH_VARARGS, nullptr},
		{"RegisterTitleColor",        RegisterColor<&CInstanceBase::RegisterTitleColor>, METH_VARARGS, nullptr},
		{"HasAffectByVID",            chrmgrHasAffectByVID,            METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// One integer constant of the module; long is the type PyModule_AddIntConstant takes. Names
	// must be unique but values need not be: NAMECOLOR_EXTRA and NAMECOLOR_BLUE are both 58.
	// EFFECT_LEVELUP (11) and EFFECT_SKILLUP (12) repeat values of the manager's own enum, so a
	// change must be made in both places.
	struct SConstant
	{
		const char* c_szName;
		long        lValue;
	};

	// Name colours, then effect types: the left column of the table first, then the right one.
	const SConstant c_akConstants[] = {
		{"NAMECOLOR_MOB", 16}, {"NAMECOLOR_NPC", 17}, {"NAMECOLOR_PC", 18}, {"NAMECOLOR_EMPIRE_MOB", 32}, {"NAMECOLOR_EMPIRE_NPC", 33},
		{"NAMECOLOR_EMPIRE_PC", 34}, {"NAMECOLOR_FUNC", 48}, {"NAMECOLOR_PK", 49}, {"NAMECOLOR_PVP", 50}, {"NAMECOLOR_PARTY", 51},
		{"NAMECOLOR_WARP", 52}, {"NAMECOLOR_WAYPOINT", 53}, {"NAMECOLOR_EXTRA", 58}, {"NAMECOLOR_ARENA", 54}, {"NAMECOLOR_ARENA1", 55},
		{"NAMECOLOR_RED", 56}, {"NAMECOLOR_YELLOW", 57}, {"NAMECOLOR_BLUE", 58}, {"NAMECOLOR_RED_T", 59}, {"NAMECOLOR_YELLOW_T", 60},
		{"NAMECOLOR_BLUE_T", 61}, {"NAMECOLOR_GREEN", 62}, {"NAMECOLOR_GUILD_RED", 64}, {"NAMECOLOR_GUILD_BLUE", 65},
		{"NAMECOLOR_FAKESHOP", 63}, {"EFFECT_SPAWN_DISAPPEAR", 10}, {"EFFECT_SPAWN_APPEAR", 9}, {"EFFECT_DUST", 0},
		{"EFFECT_HORSE_DUST", 333}, {"EFFECT_STUN", 1}, {"EFFECT_HIT", 2}, {"EFFECT_FLAME_ATTACK", 3}, {"EFFECT_FLAME_HIT", 4},
		{"EFFECT_FLAME_ATTACH", 5}, {"EFFECT_ELECTRIC_ATTACK", 6}, {"EFFECT_ELECTRIC_HIT", 7}, {"EFFECT_ELECTRIC_ATTACH", 8},
		{"EFFECT_SELECT", 317}, {"EFFECT_TARGET", 318},
		{"EFFECT_CRITICAL", 17}, {"EFFECT_DAMAGE_TARGET", 485}, {"EFFECT_DAMAGE_NOT_TARGET", 486}, {"EFFECT_DAMAGE_SELFDAMAGE", 487},
		{"EFFECT_DAMAGE_SELFDAMAGE2", 488}, {"EFFECT_DAMAGE_POISON", 489}, {"EFFECT_DAMAGE_MISS", 490}, {"EFFECT_DAMAGE_TARGETMISS", 491},
		{"EFFECT_DAMAGE_CRITICAL", 492}, {"EFFECT_LEVELUP", 11}, {"EFFECT_SKILLUP", 12}, {"EFFECT_HPUP_RED", 13}, {"EFFECT_SPUP_BLUE", 14},
		{"EFFECT_SPEEDUP_GREEN", 15}, {"EFFECT_DXUP_PURPLE", 16}, {"EFFECT_PENETRATE", 18}, {"EFFECT_BLOCK", 19}, {"EFFECT_DODGE", 20},
		{"EFFECT_FIRECRACKER", 21}, {"EFFECT_SPIN_TOP", 22}, {"EFFECT_WEAPON", 23}, {"EFFECT_AFFECT", 27}, {"EFFECT_EMOTICON", 188},
		{"EFFECT_EMPIRE", 319}, {"EFFECT_REFINED", 334}, {"EFFECT_SUCCESS", 493}, {"EFFECT_FAIL", 494}, {"EFFECT_FR_SUCCESS", 495},
		{"EFFECT_LEVELUP_ON_14_FOR_GERMANY", 496}, {"EFFECT_LEVELUP_UNDER_15_FOR_GERMANY", 497}, {"EFFECT_PERCENT_DAMAGE1", 498},
		{"EFFECT_PERCENT_DAMAGE2", 499}, {"EFFECT_PERCENT_DAMAGE3", 500}, {"EFFECT_AUTO_HPUP", 501}, {"EFFECT_AUTO_SPUP", 502},
		{"EFFECT_RAMADAN_RING_EQUIP", 503}, {"EFFECT_HALLOWEEN_CANDY_EQUIP", 504}, {"EFFECT_HAPPINESS_RING_EQUIP", 505},
		{"EFFECT_LOVE_PENDANT_EQUIP", 506},
	};
}

// Restores only the flag, so that the next toggle sets true again. The switch held by the
// instances' class keeps its current value until that call.
void ResetCharacterManagerModuleState()
{
	s_isDirectionLineToggle = true;
}

// The script host must be running by now, since this creates the module in it.
void InitCharacterManagerModule()
{
	PyObject* poModule = K4Py_InitModule("chrmgr", s_akMethods);
	// Without a module there is nothing to add the constants to, so the function leaves quietly.
	if (!poModule)
		return;
	for (const SConstant& c_rkConstant : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.lValue);
}
