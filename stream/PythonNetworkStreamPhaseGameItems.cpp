// Game-phase handlers of flying objects (69, 70, 71), the move to another game server (65), and
// the single-purpose windows the server drives: fishing (89), the refine dialogs (95, 119),
// another player's equipment (99), the dragon soul refine window (209), the cube's recipes (214),
// chest drop lists (220) and the event display (240). Each reads only its framed packet; the
// window calls pass the record's fields in record order as integers.
#include "stream/PythonNetworkStream.h"

#include "actor/ActorInstance.h"
#include "actor/FlyTarget.h"
#include "actor/FlyingManager.h"
#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonCubeRenewal.h"
#include "script/AbstractApplication.h"
#include "world/PythonBackground.h"

#include <cmath>
#include <cstdio>

namespace
{
	// The equipment, material and event counts size both the local arrays and the read loops, so
	// changing one changes how many bytes its handler expects. The MOTION_ values are the motion
	// numbers handed to the character.
	enum
	{
		FLY_TARGET_LIFT        = 60,	// a ground target is aimed this far above the terrain
		REFINE_MATERIAL_MAX    = 5,
		EQUIPMENT_VIEW_ENTRIES = 16,
		EQUIPMENT_SOCKETS      = 3,
		EQUIPMENT_ATTRIBUTES   = 7,
		EQUIPMENT_BLOODS       = 2,
		EQUIPMENT_UNUSED_BYTES = 12,
		CHEST_HEAD_SIZE        = 7,
		CHEST_ENTRY_SIZE       = 10,
		EVENT_HUD_PAIRS        = 4,
		FISHING_AHEAD          = 600,
		FISHING_ITEM_TYPE         = 12,
		EMOTICON_FISH          = 11,
		MOTION_WAIT            = 1,
		MOTION_FISHING_THROW   = 26,
		MOTION_FISHING_WAIT    = 27,
		MOTION_FISHING_STOP    = 28,
		MOTION_FISHING_REACT   = 29,
		MOTION_FISHING_CATCH   = 30,
		MOTION_FISHING_FAIL    = 31,
	};

	// Counted from 0 in the order written, so FISHING_NOTIFY is 5. A name inserted in the middle
	// would shift the later ones away from the bytes in the packet.
	enum EFishingSub
	{
		FISHING_START, FISHING_STOP, FISHING_REACT, FISHING_SUCCESS, FISHING_FAIL, FISHING_NOTIFY,
	};

	enum ECubeSub
	{
		CUBE_OPEN, CUBE_CLEAR, CUBE_ADD, CUBE_LOADING_DONE,
	};

	// 5 to 10 form a range of failure codes that share one window call. 1 to 4 have no name and
	// are read without effect.
	enum EDragonSoulSub
	{
		DS_OPEN = 0, DS_REFINE_FAIL_FIRST = 5, DS_REFINE_FAIL_LAST = 10, DS_REFINE_SUCCEED = 11,
	};

	constexpr float c_fMotionBlend = 0.1f;

	// Null without a character manager, and callers also have to expect null for a character that
	// is not present.
	CInstanceBase* Character(uint32_t dwVID)
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwVID) : nullptr;
	}

	// The terrain height at a local position in the server's orientation; 0 without a map.
	float GroundHeight(float fX, float fY)
	{
		// The 0 returned here also serves as a signal: StartFishing takes it to mean that no
		// height is known.
		if (!CPythonBackground::IsInstance() || !CPythonBackground::Instance().IsMapReady())
			return 0.0f;
		return CPythonBackground::Instance().GetHeight(fX, fY);
	}

	// Converts in place from global to map-local coordinates. Without a background the values stay
	// global.
	void ToLocal(int32_t& rlX, int32_t& rlY)
	{
		if (CPythonBackground::IsInstance())
			CPythonBackground::Instance().GlobalPositionToLocalPosition(rlX, rlY);
	}

	// A character's actor as the target, else the ground point 60 above the terrain at (x, y).
	CFlyTarget FlyTargetOf(uint32_t dwTargetVID, int32_t lX, int32_t lY)
	{
		// A target ID whose character is not present does not fail: it falls through to the ground
		// point, just like an ID of 0.
		if (dwTargetVID != 0)
			if (CInstanceBase* pkTarget = Character(dwTargetVID))
				return CFlyTarget(pkTarget->GetGraphicThingInstancePtr());
		const float c_fX = float(lX), c_fY = float(lY);
		// World y has the opposite sign to the server's y, while the height lookup wants the
		// server's sign. Local (1000, 2000) on terrain 150 high gives the target (1000, -2000,
		// 210).
		return CFlyTarget(SVector3(c_fX, -c_fY, GroundHeight(c_fX, c_fY) + float(FLY_TARGET_LIFT)));
	}

	// The character turns to the cast's rotation and throws; the float lies 600 units ahead.
	void StartFishing(CInstanceBase& rkInstance, float fRotation)
	{
		CActorInstance& rkActor = rkInstance.GetActorInstanceRef();
		rkInstance.BlendRotation(fRotation, c_fMotionBlend);
		SVector3 kWorld;
		rkActor.GetPosition(&kWorld);
		// The target rotation is read after the turn has been started, so the float is placed
		// where the character is going to face, not where it still looks during the blend.
		const float c_fRadian = rkActor.GetTargetRotation() * 3.14159265f / 180.0f;
		// The world position is turned into the server's orientation first. From world (100, -200)
		// at 90 degrees the sine is 1 and the cosine 0, which gives (700, 200) and, with y negated
		// again, the world point (700, -200).
		const float c_fX = kWorld.x + std::sin(c_fRadian) * float(FISHING_AHEAD);
		const float c_fY = -kWorld.y + std::cos(c_fRadian) * float(FISHING_AHEAD);
		float fHeight = GroundHeight(c_fX, c_fY);
		// Covers a map that is not ready as well as terrain at exactly 0; the float then lies at
		// the character's own height.
		if (fHeight == 0.0f)
			fHeight = kWorld.z;
		rkActor.SetFishingEffectPosition(SVector3(c_fX, -c_fY, fHeight));
		// The throw is played once and the waiting loop queued behind it, so the two pushes must
		// keep this order.
		rkInstance.PushOnceMotion(MOTION_FISHING_THROW, c_fMotionBlend, 1.0f);
		rkInstance.PushLoopMotion(MOTION_FISHING_WAIT, c_fMotionBlend, 1.0f);
	}

	// An interrupting motion once, then the stance it leaves the character in.
	void InterceptThenLoop(CInstanceBase& rkInstance, uint16_t wOnce, uint16_t wLoop)
	{
		// The once-motion interrupts what is playing, such as the endless waiting loop; a pushed
		// motion would only queue behind it. The loop that follows is queued normally.
		rkInstance.GetActorInstanceRef().InterceptMotionOnce(wOnce, c_fMotionBlend, 0, 1.0f);
		rkInstance.PushLoopMotion(wLoop, c_fMotionBlend, 1.0f);
	}
}

// ---- the move to another game server ----------------------------------------------------------

bool CPythonNetworkStream::__ConnectToGameServer(uint32_t dwAddress, uint16_t wPort)
{
	// Room for the longest dotted form, four groups of three digits with three dots, which is 15
	// characters, and the terminator.
	char szAddress[16];
	// The lowest byte is printed first: 0x04030201 yields the groups 1, 2, 3, 4. The byte order
	// must match the way the server packs the value.
	std::snprintf(szAddress, sizeof(szAddress), "%u.%u.%u.%u", dwAddress & 0xFF, (dwAddress >> 8) & 0xFF, (dwAddress >> 16) & 0xFF,
	              dwAddress >> 24);
	return ConnectTCP(szAddress, wPort);
}

// The x and y of the record are not used; the selected slot enters directly on the new server.
bool CPythonNetworkStream::RecvWarpPacket(CByteReader& rkPacket)
{
	uint32_t dwAddress = 0;
	uint16_t wPort = 0;
	if (!rkPacket.Skip(1 + 8) || !rkPacket.ReadU32(&dwAddress) || !rkPacket.ReadU16(&wPort))
		return false;
	// The direct-entry state is set before the connection is started, so it is in place when the
	// new server's phases begin.
	m_dwDirectEnter     = 1;
	m_dwDirectEnterSlot = m_dwSelectedSlot;
	__ConnectToGameServer(dwAddress, wPort);
	return true;
}

// A position no atlas entry holds changes nothing; a map that does not load leaves the world on
// the map it had (the background says which), and no name is shown.
bool CPythonNetworkStream::__WarpToPosition(int32_t lX, int32_t lY)
{
	if (!CPythonBackground::IsInstance())
		return false;
	CPythonBackground& rkBackground = CPythonBackground::Instance();
	// Looked up before Destroy, so that an unknown position returns while the present world is
	// still untouched.
	if (!rkBackground.FindMapInfo(uint32_t(lX), uint32_t(lY)))
	{
		TraceError("NOT_FOUND_GLOBAL_POSITION(%d, %d)", int(lX), int(lY));
		return false;
	}
	rkBackground.Destroy();
	rkBackground.Initialize();
	const bool c_bWarped = rkBackground.Warp(uint32_t(lX), uint32_t(lY));
	// Runs for both outcomes of the warp, because the background has been set up anew in either
	// case.
	rkBackground.RefreshShadowLevel();
	if (!c_bWarped)
		return false;
	// Converted in copies, because ShowMapName below still needs the global coordinates.
	int32_t lLocalX = lX, lLocalY = lY;
	rkBackground.GlobalPositionToLocalPosition(lLocalX, lLocalY);
	const float c_fHeight = rkBackground.GetHeight(float(lLocalX), float(lLocalY));
	if (IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().SetCenterPosition(float(lLocalX), float(lLocalY), c_fHeight);
	ShowMapName(lX, lY);
	return true;
}

// ---- flying objects ---------------------------------------------------------------------------

bool CPythonNetworkStream::__ReadFlyTarget(CByteReader& rkPacket, uint32_t* pdwShooter, uint32_t* pdwTarget, int32_t* plX, int32_t* plY)
{
	// The common 17-byte record of headers 69 and 70: header, shooter, target, x and y. If it is
	// cut short, some outputs may already be filled, so callers must not use them after false.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(pdwShooter) || !rkPacket.ReadU32(pdwTarget) || !rkPacket.ReadI32(plX) ||
	    !rkPacket.ReadI32(plY))
		return false;
	// The callers get local coordinates, which is what FlyTargetOf needs for its height lookup.
	ToLocal(*plX, *plY);
	return true;
}

bool CPythonNetworkStream::RecvFlyTargetingPacket(CByteReader& rkPacket)
{
	uint32_t dwShooter = 0, dwTarget = 0;
	int32_t  lX = 0, lY = 0;
	if (!__ReadFlyTarget(rkPacket, &dwShooter, &dwTarget, &lX, &lY))
		return false;
	Tracenf("CPythonNetworkStream::RecvFlyTargetingPacket - VID [%d]", int(dwShooter));
	CInstanceBase* pkShooter = Character(dwShooter);
	if (!pkShooter)
	{
		TraceError("CPythonNetworkStream::RecvFlyTargetingPacket() - dwShooterVID[%d] NOT EXIST", int(dwShooter));
		// The packet itself was complete, so a missing shooter is logged but not reported as a
		// failed read.
		return true;
	}
	pkShooter->GetActorInstanceRef().AddFlyTarget(FlyTargetOf(dwTarget, lX, lY));
	return true;
}

bool CPythonNetworkStream::RecvSetFlyTargetPacket(CByteReader& rkPacket)
{
	uint32_t dwShooter = 0, dwTarget = 0;
	int32_t  lX = 0, lY = 0;
	if (!__ReadFlyTarget(rkPacket, &dwShooter, &dwTarget, &lX, &lY))
		return false;
	// Sets the shooter's fly target, where the targeting packet above adds one. A missing shooter
	// is passed over without a line.
	if (CInstanceBase* pkShooter = Character(dwShooter))
		pkShooter->GetActorInstanceRef().SetFlyTarget(FlyTargetOf(dwTarget, lX, lY));
	return true;
}

bool CPythonNetworkStream::RecvCreateFlyPacket(CByteReader& rkPacket)
{
	uint8_t  byIndex = 0;
	uint32_t dwStart = 0, dwEnd = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byIndex) || !rkPacket.ReadU32(&dwStart) || !rkPacket.ReadU32(&dwEnd))
		return false;
	CInstanceBase* pkStart = Character(dwStart);
	CInstanceBase* pkEnd   = Character(dwEnd);
	// The flying object runs between two characters' graphic instances, so nothing is created
	// unless both are present.
	if (pkStart && pkEnd && CFlyingManager::IsInstance())
		CFlyingManager::Instance().CreateIndexedFly(byIndex, pkStart->GetGraphicThingInstancePtr(), pkEnd->GetGraphicThingInstancePtr());
	return true;
}

// ---- fishing ----------------------------------------------------------------------------------

bool CPythonNetworkStream::RecvFishingPacket(CByteReader& rkPacket)
{
	uint8_t  bySub = 0, byDirection = 0;
	uint32_t dwInfo = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&bySub) || !rkPacket.ReadU32(&dwInfo) || !rkPacket.ReadU8(&byDirection))
		return false;

	// Handled before the character lookup because the same field means something else here: for a
	// notification it is an item number, for the other subheaders a character ID.
	if (bySub == FISHING_NOTIFY)
	{
		// An item number of 0 means that something is on the hook without saying what, so the
		// window is called without a name.
		if (dwInfo == 0)
		{
			__CallPhaseWindow(PHASE_WINDOW_GAME, "OnFishingNotifyUnknown", "()");
			return true;
		}
		CItemData*     pkItem = nullptr;
		CInstanceBase* pkMain = __GetMainInstance();
		// Without the item's data or the main character there is nothing to announce, yet the
		// packet was read in full, so the result is true.
		if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(dwInfo, &pkItem) || !pkItem || !pkMain)
			return true;
		const int c_iFish = pkItem->GetType() == FISHING_ITEM_TYPE ? 1 : 0;
		// One subheader serves two moments: while the main character is still waiting it announces
		// the bite, afterwards the catch. The state of the character decides, not the packet.
		__CallPhaseWindow(PHASE_WINDOW_GAME, pkMain->IsFishingWaiting() ? "OnFishingNotify" : "OnFishingSuccess", "(is)", c_iFish,
		                  pkItem->GetName());
		return true;
	}

	CInstanceBase* pkInstance = Character(dwInfo);
	if (!pkInstance)
		return true;
	switch (bySub)
	{
	case FISHING_START:
		// The direction is sent in steps of 5 degrees so that it fits a byte: 18 means 90 degrees
		// and 71 means 355.
		StartFishing(*pkInstance, float(byDirection) * 5.0f);
		break;
	case FISHING_STOP:
		// The check keeps a late stop from interrupting a character that is already doing
		// something else.
		if (pkInstance->IsFishingWaiting())
			InterceptThenLoop(*pkInstance, MOTION_FISHING_STOP, MOTION_WAIT);
		break;
	case FISHING_REACT:
		if (pkInstance->IsFishingWaiting())
		{
			pkInstance->SetEmoticon(EMOTICON_FISH);
			// Queued rather than intercepted, and followed by the waiting loop again, since the
			// fishing goes on after a bite.
			pkInstance->PushOnceMotion(MOTION_FISHING_REACT, c_fMotionBlend, 1.0f);
			pkInstance->PushLoopMotion(MOTION_FISHING_WAIT, c_fMotionBlend, 1.0f);
		}
		break;
	// Success and failure do not ask whether the character is waiting: their motion always
	// interrupts and ends in the normal stance.
	case FISHING_SUCCESS:
		InterceptThenLoop(*pkInstance, MOTION_FISHING_CATCH, MOTION_WAIT);
		break;
	case FISHING_FAIL:
		InterceptThenLoop(*pkInstance, MOTION_FISHING_FAIL, MOTION_WAIT);
		// Other characters' failures are only seen as a motion; the window is told about the
		// player's own.
		if (pkInstance == __GetMainInstance())
			__CallPhaseWindow(PHASE_WINDOW_GAME, "OnFishingFailure", "()");
		break;
	default:
		break;
	}
	return true;
}

// ---- refine dialogs, equipment view, dragon soul refine ---------------------------------------

// Both refine records: the type (typed form only), cell, an unused value, value 1, the material
// count, values 2 to 4 and room for five materials. At most five materials are announced,
// whatever the count says.
bool CPythonNetworkStream::__RecvRefineInformation(CByteReader& rkPacket, bool bTyped)
{
	uint8_t  byType = 0, byCount = 0;
	uint16_t wCell = 0;
	uint32_t adwValue[4] = {};
	uint32_t adwMaterial[REFINE_MATERIAL_MAX][2] = {};
	// The && chain stops at the first read that fails and keeps bRead false from then on. The
	// record is 64 bytes, or 65 with the type byte that the typed form has after the header.
	bool bRead = rkPacket.Skip(1) && (!bTyped || rkPacket.ReadU8(&byType)) && rkPacket.ReadU16(&wCell) && rkPacket.Skip(4) &&
	             rkPacket.ReadU32(&adwValue[0]) && rkPacket.ReadU8(&byCount) && rkPacket.ReadU32(&adwValue[1]) &&
	             rkPacket.ReadU32(&adwValue[2]) && rkPacket.ReadU32(&adwValue[3]);
	// All five pairs are read whatever the count says, because the record always has room for
	// five.
	for (auto& radw : adwMaterial)
		bRead = bRead && rkPacket.ReadU32(&radw[0]) && rkPacket.ReadU32(&radw[1]);
	if (!bRead)
		return false;
	// The dialog is opened before any material is appended to it. The typed form passes the type
	// as an additional last argument, so the other arguments keep their places.
	if (bTyped)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenRefineDialog", "(iiiiii)", int(wCell), int(adwValue[0]), int(adwValue[1]),
		                  int(adwValue[2]), int(adwValue[3]), int(byType));
	else
		__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenRefineDialog", "(iiiii)", int(wCell), int(adwValue[0]), int(adwValue[1]),
		                  int(adwValue[2]), int(adwValue[3]));
	if (byCount > REFINE_MATERIAL_MAX)
		TraceError("CPythonNetworkStream::RecvRefineInformationPacket - %d materials announced, the record holds %d", int(byCount),
		           int(REFINE_MATERIAL_MAX));
	// Bounds the loop by the array: a count of 7 is logged above and then treated as 5, so no
	// element past the fifth is read.
	const int c_iCount = byCount < REFINE_MATERIAL_MAX ? int(byCount) : int(REFINE_MATERIAL_MAX);
	for (int i = 0; i < c_iCount; ++i)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "AppendMaterialToRefineDialog", "(ii)", int(adwMaterial[i][0]), int(adwMaterial[i][1]));
	return true;
}

bool CPythonNetworkStream::RecvRefineInformationPacket(CByteReader& rkPacket)    { return __RecvRefineInformation(rkPacket, false); }
bool CPythonNetworkStream::RecvRefineInformationPacketNew(CByteReader& rkPacket) { return __RecvRefineInformation(rkPacket, true); }

bool CPythonNetworkStream::RecvViewEquipPacket(CByteReader& rkPacket)
{
	// Holds the values after reading and does not mirror the packet's memory layout. One entry
	// takes 64 bytes there, including the 12 that are skipped, so the whole packet with header and
	// character ID is 1029 bytes.
	struct SEntry
	{
		uint32_t dwVnum = 0, dwChangeLook = 0;
		uint8_t  byCount = 0;
		int32_t  alSocket[EQUIPMENT_SOCKETS] = {};
		uint8_t  abyAttrType[EQUIPMENT_ATTRIBUTES] = {};
		int16_t  asAttrValue[EQUIPMENT_ATTRIBUTES] = {};
		uint8_t  abyBloodType[EQUIPMENT_BLOODS] = {};
		int32_t  alBloodValue[EQUIPMENT_BLOODS] = {};
	};
	SEntry   akEntry[EQUIPMENT_VIEW_ENTRIES];
	uint32_t dwVID = 0;
	bool     bRead = rkPacket.Skip(1) && rkPacket.ReadU32(&dwVID);
	for (SEntry& rk : akEntry)
	{
		bRead = bRead && rkPacket.ReadU32(&rk.dwVnum) && rkPacket.ReadU8(&rk.byCount);
		for (int32_t& rl : rk.alSocket)
			bRead = bRead && rkPacket.ReadI32(&rl);
		bRead = bRead && rkPacket.Skip(EQUIPMENT_UNUSED_BYTES);
		// Types and values alternate in the packet, type 0, value 0, type 1, value 1 and so on, so
		// they cannot be read as two separate arrays. The blood fields below follow the same
		// pattern.
		for (int i = 0; i < EQUIPMENT_ATTRIBUTES; ++i)
			bRead = bRead && rkPacket.ReadU8(&rk.abyAttrType[i]) && rkPacket.ReadI16(&rk.asAttrValue[i]);
		bRead = bRead && rkPacket.ReadU32(&rk.dwChangeLook);
		for (int i = 0; i < EQUIPMENT_BLOODS; ++i)
			bRead = bRead && rkPacket.ReadU8(&rk.abyBloodType[i]) && rkPacket.ReadI32(&rk.alBloodValue[i]);
	}
	// The window is called only after all 16 entries have been read, so a short packet never
	// leaves a half-filled dialog.
	if (!bRead)
		return false;

	const int c_iVID = int(dwVID);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenEquipmentDialog", "(i)", c_iVID);
	// Every position is sent, those with an item number of 0 as well. Each takes 13 calls: one for
	// the item, 3 for sockets, 7 for attributes and 2 for bloods.
	for (int i = 0; i < EQUIPMENT_VIEW_ENTRIES; ++i)
	{
		const SEntry& c_rk = akEntry[i];
		__CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogItem", "(iiiii)", c_iVID, i, int(c_rk.dwVnum), int(c_rk.byCount),
		                  int(c_rk.dwChangeLook));
		for (int j = 0; j < EQUIPMENT_SOCKETS; ++j)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogSocket", "(iiii)", c_iVID, i, j, int(c_rk.alSocket[j]));
		for (int k = 0; k < EQUIPMENT_ATTRIBUTES; ++k)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogAttr", "(iiiii)", c_iVID, i, k, int(c_rk.abyAttrType[k]),
			                  int(c_rk.asAttrValue[k]));
		for (int k = 0; k < EQUIPMENT_BLOODS; ++k)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogBlood", "(iiiii)", c_iVID, i, k, int(c_rk.abyBloodType[k]),
			                  int(c_rk.alBloodValue[k]));
	}
	return true;
}

bool CPythonNetworkStream::RecvDragonSoulRefinePacket(CByteReader& rkPacket)
{
	uint8_t  bySub = 0, byWindow = 0;
	uint16_t wCell = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&bySub) || !rkPacket.ReadU8(&byWindow) || !rkPacket.ReadU16(&wCell))
		return false;
	// The failure call passes the subheader along, so the script can tell the causes apart: a 7
	// becomes RefineFail with 7, the window and the cell. Success needs only the window and the
	// cell.
	if (bySub == DS_OPEN)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_DragonSoulRefineWindow_Open", "()");
	else if (bySub >= DS_REFINE_FAIL_FIRST && bySub <= DS_REFINE_FAIL_LAST)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_DragonSoulRefineWindow_RefineFail", "(iii)", int(bySub), int(byWindow), int(wCell));
	else if (bySub == DS_REFINE_SUCCEED)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_DragonSoulRefineWindow_RefineSucceed", "(ii)", int(byWindow), int(wCell));
	return true;
}

// ---- the cube, chest drop lists, the event display --------------------------------------------

bool CPythonNetworkStream::RecvCubeRenewalPacket(CByteReader& rkPacket)
{
	uint8_t bySub = 0;
	uint8_t abyRecipe[CPythonCubeRenewal::RECIPE_SIZE] = {};
	// The recipe block is read for every subheader although only CUBE_ADD uses it, so a packet
	// without the full block fails whatever its subheader is.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&bySub) || !rkPacket.Read(abyRecipe))
		return false;
	CPythonCubeRenewal* pkCube = CPythonCubeRenewal::InstancePtr();
	switch (bySub)
	{
	case CUBE_OPEN:
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_CUBE_RENEWAL_OPEN", "()");
		break;
	case CUBE_CLEAR:
		if (pkCube)
			pkCube->Clear();
		break;
	case CUBE_ADD:
		// sizeof gives the full recipe size only because abyRecipe is an array in this function;
		// behind a pointer it would give the pointer's size.
		if (pkCube)
			pkCube->AddRecipe(abyRecipe, sizeof(abyRecipe));
		break;
	case CUBE_LOADING_DONE:
		if (pkCube)
			pkCube->LoadingDone();
		break;
	default:
		break;
	}
	return true;
}

// Whole 10-byte entries only: bytes after the last whole entry are left unread, with a line.
bool CPythonNetworkStream::RecvChestDropInfoPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	uint32_t dwChest = 0;
	// The size field is read only to move past it. The number of entries comes from the bytes that
	// are actually left.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU32(&dwChest))
		return false;
	// Taken once before the loop, because Left() shrinks with each entry read and would end the
	// loop early if it were asked again. With 34 bytes left, three entries are read and 4 bytes
	// are reported as ignored.
	const size_t c_uLeft = rkPacket.Left();
	if (c_uLeft % CHEST_ENTRY_SIZE != 0)
		TraceError("CPythonNetworkStream::RecvChestDropInfoPacket - %d bytes after the last whole entry ignored",
		           int(c_uLeft % CHEST_ENTRY_SIZE));
	for (size_t i = 0; i < c_uLeft / CHEST_ENTRY_SIZE; ++i)
	{
		uint8_t  byFirst = 0, bySecond = 0;
		uint32_t dwThird = 0, dwFourth = 0;
		if (!rkPacket.ReadU8(&byFirst) || !rkPacket.ReadU8(&bySecond) || !rkPacket.ReadU32(&dwThird) || !rkPacket.ReadU32(&dwFourth))
			return false;
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_AddChestDropInfo", "(iiiii)", int(dwChest), int(byFirst), int(bySecond),
		                  int(dwThird), int(dwFourth));
	}
	// Sent after the last entry, and also when there was none, so the window can show the finished
	// list.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_RefreshChestDropInfo", "(i)", int(dwChest));
	return true;
}

bool CPythonNetworkStream::RecvEventHudPacket(CByteReader& rkPacket)
{
	uint16_t wEvent = 0;
	uint8_t  abyKey[EVENT_HUD_PAIRS] = {};
	uint32_t adwValue[EVENT_HUD_PAIRS] = {};
	bool     bRead = rkPacket.Skip(1) && rkPacket.ReadU16(&wEvent);
	// Four pairs are always read, a key byte and a 32-bit value each, which makes the packet 23
	// bytes with its header and event number.
	for (int i = 0; i < EVENT_HUD_PAIRS; ++i)
		bRead = bRead && rkPacket.ReadU8(&abyKey[i]) && rkPacket.ReadU32(&adwValue[i]);
	if (!bRead)
		return false;
	// Unlike the other window calls, the format is unsigned: a value of 3000000000 reaches the
	// script as it is, where a cast to int would turn it into a negative number. The nine
	// arguments must match the format letters in order.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_EventHud", "(HBIBIBIBI)", unsigned(wEvent), unsigned(abyKey[0]), unsigned(adwValue[0]),
	                  unsigned(abyKey[1]), unsigned(adwValue[1]), unsigned(abyKey[2]), unsigned(adwValue[2]), unsigned(abyKey[3]),
	                  unsigned(adwValue[3]));
	return true;
}
