/*
 * Keeps the items lying on the ground in a map from VID to a pooled object, and plays the drop and
 * use sounds. CreateItem fills an object with its model, glow and label, and for a drop works out
 * a rest pose and a 300 ms fall. Each Update then advances the falls and works out which item is
 * under the cursor, and GetPickedItemID reports that result until the next Update. Items leave
 * through DeleteItem, which returns the object to the pool. World y is the negated server y, so
 * code that compares the two adds them instead of subtracting.
 */
#include "game/PythonItem.h"

#include "actor/ActorBackground.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Random.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonPlayer.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicImage.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModelInstance.h"
#include "model/GraphicThing.h"
#include "script/PythonHandles.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Static because a landing item plays its sound through the static PlayDropSound3D, with no
// CPythonItem at hand.
std::string CPythonItem::ms_astDropSoundFileName[CPythonItem::DROPSOUND_NUM];

namespace
{
	uint32_t Now() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0; }

	// Turns a direction or offset. The normal transform leaves out any translation, so only the
	// rotation acts.
	SVector3 Rotate(const SVector3& c_rkVector, const SQuaternion& c_rkRotation)
	{
		SMatrix kRotation;
		MatrixRotationQuaternion(&kRotation, c_rkRotation);
		SVector3 kOut;
		Vec3TransformNormal(&kOut, c_rkVector, kRotation);
		return kOut;
	}

	// Folds a missing manager and an unknown vnum into one null, so callers need a single test.
	CItemData* FindItemData(uint32_t dwVnum)
	{
		CItemData* pkData = nullptr;
		if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(dwVnum, &pkData))
			return nullptr;
		return pkData;
	}

	// An empty name stands for a sound that was not set, and plays nothing.
	void PlaySound2D(const std::string& c_rstrFileName)
	{
		if (CSoundManager::IsInstance() && !c_rstrFileName.empty())
			CSoundManager::Instance().PlaySound2D(c_rstrFileName.c_str());
	}
}

// ---------------------------------------------------------------------------------------------
// One ground item

void CPythonItem::SGroundItemInstance::Clear()
{
	stOwnership.clear();
	ThingInstance.Clear();
	// The flag decides, not the index: an index of 0 alone does not say that no effect exists.
	if (bHasEffect && CEffectManager::IsInstance())
		CEffectManager::Instance().DestroyEffectInstance(dwEffectInstanceIndex);
	bHasEffect            = false;
	dwEffectInstanceIndex = 0;
}

// Moves a falling item to its pose for the current time. Once it has landed, later calls leave the
// model alone.
bool CPythonItem::SGroundItemInstance::Update()
{
	if (bAnimEnded)
		return false;
	const uint32_t c_dwNow = Now();
	// Strictly later: at exactly dwEndTime the other branch runs with t = 1, where spin and extra
	// height are both 0, so the snap to the rest pose causes no jump.
	if (c_dwNow > dwEndTime)
	{
		ThingInstance.SetRotationQuaternion(qEnd);
		ThingInstance.SetPosition(v3EndPosition + Rotate(-v3Center, qEnd));
		// Set together with the sound, so the landing is heard once per fall.
		bAnimEnded = true;
		PlayDropSound3D(eDropSoundType, v3EndPosition);
	}
	else
	{
		// Runs from 0 to 1. The divisor is FALL_MILLISECONDS, set by CreateItem, so it is not zero
		// for a falling item.
		const float t = float(c_dwNow - dwStartTime) / float(dwEndTime - dwStartTime);
		// The spin still to go, in radians. At t = 0 it is -1 * (300 * 0.03) = -9; at t = 0.5 it
		// is -1.25 * 4.5 = -5.625; at t = 1 it is 0, which leaves qEnd.
		const float c_fAngle = (3.0f * t * t - 2.0f * t - 1.0f) * (float(dwEndTime - c_dwNow) * 0.03f);
		SQuaternion kSpin, kRotation;
		QuaternionRotationAxis(&kSpin, v3RotationAxis, c_fAngle);
		QuaternionMultiply(&kRotation, qEnd, kSpin);
		// Subtracting the rotated centre makes the model spin about the middle of its box, not
		// about its own origin.
		SVector3 kPosition = v3EndPosition + Rotate(-v3Center, kRotation);
		// A small toss: 100 units up at the start, about 133 at t = 1/3, then down to 0 at t = 1.
		kPosition.z += 100.0f * (1.0f + 2.0f * t - 3.0f * t * t);
		ThingInstance.SetRotationQuaternion(kRotation);
		ThingInstance.SetPosition(kPosition);
	}
	ThingInstance.UpdateTransform();
	ThingInstance.Deform();
	return !bAnimEnded;
}

// ---------------------------------------------------------------------------------------------
// The ground items

CPythonItem::CPythonItem()
{
	m_kPool.Create(256);
}

CPythonItem::~CPythonItem()
{
	// Items go first, while the members they use still exist.
	Destroy();
	// Once the resource manager is gone its resources are too: only the handles remain to drop.
	const bool c_bResourcesLive = CResourceManager::IsInstance();
	for (SHeldIcon& rk : m_vecHeldIcon)
	{
		// The handle is dropped before the image reference, so no live handle points at a released
		// image.
		ReleaseScriptHandle(rk.qwHandle);
		if (c_bResourcesLive)
			rk.pkImage->Release();
	}
	m_vecHeldIcon.clear();
}

// Gives one handle per image: a repeated request finds the earlier entry, so neither handles nor
// references pile up.
uint64_t CPythonItem::GetIconImageHandle(CGraphicImage* pkImage)
{
	if (!pkImage)
		return 0;
	for (const SHeldIcon& c_rk : m_vecHeldIcon)
		if (c_rk.pkImage == pkImage)
			return c_rk.qwHandle;
	// Taken once per image and given back in the destructor.
	pkImage->AddRef();
	m_vecHeldIcon.push_back({pkImage, RegisterScriptHandle(SCRIPT_HANDLE_IMAGE_RESOURCE, pkImage)});
	return m_vecHeldIcon.back().qwHandle;
}

void CPythonItem::RegisterDropItemEffect()
{
	// Packs without the glow (a part of the sample, a test's own) show items without it.
	if (!CEffectManager::IsInstance() || !CResourceManager::IsInstance() || !CResourceManager::Instance().IsFileExist(c_szDropItemEffectFileName))
		return;
	uint32_t dwID = 0;
	// On failure the ID stays 0, which CreateItem reads as "no glow".
	if (CEffectManager::Instance().RegisterEffectWithID(c_szDropItemEffectFileName, &dwID))
		m_dwDropItemEffectID = dwID;
}

SQuaternion CPythonItem::RotationArc(const SVector3& c_rkFrom, const SVector3& c_rkTo)
{
	const SVector3 a = Vec3Normalized(c_rkFrom);
	const SVector3 b = Vec3Normalized(c_rkTo);
	const float c_fDot = Vec3Dot(a, b);
	SQuaternion q;
	// Written as a negated comparison so that NaN input lands here too. It also keeps the division
	// by c_fS below away from zero.
	if (!(1.0f + c_fDot > 1e-6f))
	{
		// Opposite (or degenerate) vectors: any axis perpendicular to a turns it onto b.
		const SVector3 c_kHelper = std::fabs(a.x) < 0.9f ? SVector3(1.0f, 0.0f, 0.0f) : SVector3(0.0f, 1.0f, 0.0f);
		SVector3 kAxis = Vec3Normalized(Vec3Cross(a, c_kHelper));
		// Reached when a has no usable direction; the x axis then stands in.
		if (Vec3LengthSq(kAxis) == 0.0f)
			kAxis = SVector3(1.0f, 0.0f, 0.0f);
		q.x = kAxis.x;
		q.y = kAxis.y;
		q.z = kAxis.z;
		// w = cos(90 degrees) = 0 makes this a half turn about the axis.
		q.w = 0.0f;
		return q;
	}
	// c_fS is twice the cosine of half the angle, so the cross product divided by it has the
	// length of the half-angle sine. At 90 degrees: dot 0, c_fS 1.414, vector length 0.707, w
	// 0.707.
	const float c_fS = std::sqrt(2.0f * (1.0f + c_fDot));
	const SVector3 c_kCross = Vec3Cross(a, b);
	q.x = c_kCross.x / c_fS;
	q.y = c_kCross.y / c_fS;
	q.z = c_kCross.z / c_fS;
	q.w = c_fS / 2.0f;
	return q;
}

void CPythonItem::CreateItem(uint32_t dwVirtualID, uint32_t dwVirtualNumber, float x, float y, float z, bool bDrop)
{
	CItemData* pkItemData = FindItemData(dwVirtualNumber);
	if (!pkItemData)
		return;
	if (m_kGroundItemInstanceMap.count(dwVirtualID))
	{
		// Preparing a second object would leave a model, an effect and a label nobody owns.
		Tracenf("CPythonItem::CreateItem: VID %u already lies on the ground; nothing is created", dwVirtualID);
		return;
	}
	CGraphicThing* pkDropModel = pkItemData->GetDropModelThing();

	// Allocated only after the early returns, so a refused item takes nothing from the pool. A
	// reused object may hold old values, hence the assignments below.
	SGroundItemInstance* pkInstance = m_kPool.Alloc();
	pkInstance->dwVirtualNumber = dwVirtualNumber;

	IBackground& rkBackground = ActorBackground();
	// A dropped item takes its height from the terrain, 10 units above it, and the z argument is
	// ignored.
	const float c_fHeight = bDrop ? rkBackground.GetHeight(x, y) + 10.0f : z;
	// An item that does not fall counts as landed at once, so Update neither moves it nor plays
	// its sound.
	pkInstance->bAnimEnded = !bDrop;

	pkInstance->bHasEffect = false;
	if (m_dwDropItemEffectID && CEffectManager::IsInstance())
	{
		pkInstance->dwEffectInstanceIndex =
		    CEffectManager::Instance().CreateEffect(m_dwDropItemEffectID, SVector3(x, -y, c_fHeight), SVector3(0.0f, 0.0f, 0.0f));
		pkInstance->bHasEffect = true;
	}
	pkInstance->eDropSoundType = GetDropSoundType(*pkItemData);

	SVector3 kNormal(0.0f, 0.0f, 1.0f);
	// The terrain is asked in server coordinates, without the negated y. A missing, non-finite or
	// zero normal falls back to straight up, since RotationArc needs a direction.
	if (!rkBackground.GetTerrainNormal(int32_t(x), int32_t(y), &kNormal) || !IsFiniteVector(kNormal) || Vec3LengthSq(kNormal) == 0.0f)
		kNormal = SVector3(0.0f, 0.0f, 1.0f);

	CGraphicThingInstance& rkThing = pkInstance->ThingInstance;
	rkThing.Clear();
	rkThing.SetRotationQuaternion(SQuaternion{});
	rkThing.ReserveModelThing(1);
	rkThing.ReserveModelInstance(1);
	rkThing.RegisterModelThing(0, pkDropModel);
	rkThing.SetModelInstance(0, 0, 0);

	// The rest position is kept without a fall too: the pick-up distances are measured to it.
	pkInstance->v3EndPosition = SVector3(x, -y, c_fHeight);
	// At the origin and unrotated, the bounding box read below is in the model's own space, which
	// is what v3Center must be.
	if (bDrop)
		rkThing.SetPosition(0.0f, 0.0f, 0.0f);
	else
		rkThing.SetPosition(x, -y, c_fHeight);
	rkThing.Update();
	rkThing.UpdateTransform();
	rkThing.Deform();

	if (bDrop)
	{
		SVector3 kMin, kMax;
		rkThing.GetBoundBox(&kMin, &kMax);
		pkInstance->v3Center = (kMin + kMax) * 0.5f;
		const float c_afExtent[3] = {kMax.x - kMin.x, kMax.y - kMin.y, kMax.z - kMin.z};
		// Finds the thinnest side: extents 40, 8, 20 give 1. On a tie the lower index stays.
		int iThin = 0;
		for (int i = 1; i < 3; ++i)
			if (c_afExtent[i] < c_afExtent[iThin])
				iThin = i;

		// Lets the item land on either of its two flat faces.
		const float c_fSign = (ParkMillerRandom() & 1) ? 1.0f : -1.0f;
		float afAxis[3] = {RandomFloatRange(-0.1f, 0.1f), RandomFloatRange(-0.1f, 0.1f), RandomFloatRange(-0.1f, 0.1f)};
		// The chosen axis gets length of about 1 and the others at most 0.1, so the item lies
		// slightly askew rather than perfectly flat.
		afAxis[iThin] += c_fSign;
		const SVector3 c_kThinAxis(afAxis[0], afAxis[1], afAxis[2]);
		const SQuaternion c_kFlat = RotationArc(c_kThinAxis, SVector3(0.0f, 0.0f, 1.0f));

		const float c_fTurn = RandomFloatRange(0.0f, 6.2831855f);
		SQuaternion kTurn;
		kTurn.x = 0.0f;
		kTurn.y = 0.0f;
		// A unit quaternion about z, as the squares of cosine and sine sum to 1. c_fTurn = 0 gives
		// a half turn, a quarter circle gives none.
		kTurn.z = std::cos(c_fTurn);
		kTurn.w = std::sin(c_fTurn);
		SQuaternion kTurned, kRest;
		QuaternionMultiply(&kTurned, c_kFlat, kTurn);
		// The last factor leans the flat, turned item from straight up onto the slope of the
		// ground.
		QuaternionMultiply(&kRest, kTurned, RotationArc(SVector3(0.0f, 0.0f, 1.0f), kNormal));
		pkInstance->qEnd = kRest;

		pkInstance->dwStartTime    = Now();
		pkInstance->dwEndTime      = pkInstance->dwStartTime + FALL_MILLISECONDS;
		// A horizontal axis of length 1, so the item tumbles over instead of turning like a top.
		pkInstance->v3RotationAxis = SVector3(std::sin(c_fTurn), std::cos(c_fTurn), 0.0f);
	}

	rkThing.Show();
	if (pkDropModel && pkDropModel->GetMotionCount() > 0)
	{
		if (!rkThing.GetMotionThing(0))
			rkThing.RegisterMotionThing(0, pkDropModel);
		rkThing.SetMotion(0, 0.0f, 0, 1.0f);
	}

	// The VID was checked above, so this insertion succeeds and the map takes over the object.
	m_kGroundItemInstanceMap.emplace(dwVirtualID, pkInstance);
	if (CPythonTextTail::IsInstance())
		CPythonTextTail::Instance().RegisterItemTextTail(dwVirtualID, pkItemData->GetName(), &rkThing);
}

void CPythonItem::__FreeInstance(SGroundItemInstance* pkInstance)
{
	// Clearing comes before Free, while the object is still ours, so a pooled object holds no
	// owner or effect.
	pkInstance->Clear();
	m_kPool.Free(pkInstance);
}

void CPythonItem::DeleteItem(uint32_t dwVirtualID)
{
	auto it = m_kGroundItemInstanceMap.find(dwVirtualID);
	if (it == m_kGroundItemInstanceMap.end())
		return;
	__FreeInstance(it->second);
	m_kGroundItemInstanceMap.erase(it);
	// Without this GetPickedItemID would report a removed item until the next Update.
	if (m_dwPickedItemID == dwVirtualID)
		m_dwPickedItemID = NO_PICKED_ITEM;
	if (CPythonTextTail::IsInstance())
		CPythonTextTail::Instance().DeleteItemTextTail(dwVirtualID);
}

void CPythonItem::DeleteAllItems()
{
	// Restarts at begin() each time because DeleteItem erases the entry; going through it also
	// removes the labels.
	while (!m_kGroundItemInstanceMap.empty())
		DeleteItem(m_kGroundItemInstanceMap.begin()->first);
	m_dwPickedItemID = NO_PICKED_ITEM;
}

void CPythonItem::Destroy()
{
	// Objects must be back in the pool before the pool is destroyed.
	DeleteAllItems();
	m_kPool.Destroy();
}

// Tests shown models against the picking ray in rising VID order. The first hit wins, so it is the
// lowest VID and not necessarily the nearest item.
bool CPythonItem::__PickModel(uint32_t* pdwVID) const
{
	const SPickingRay& c_rkRay = CScreen::GetPickingRay();
	const SVector3&    c_rkDir = c_rkRay.v3RayDirection;
	if (c_rkDir.x == 0.0f && c_rkDir.y == 0.0f && c_rkDir.z == 0.0f)
		return false;
	for (const auto& c_rkPair : m_kGroundItemInstanceMap)
	{
		const CGraphicThingInstance& c_rkThing = c_rkPair.second->ThingInstance;
		if (!c_rkThing.IsShow())
			continue;
		if (c_rkThing.IntersectMainModel(c_rkRay.v3RayOrigin, c_rkDir))
		{
			*pdwVID = c_rkPair.first;
			return true;
		}
	}
	return false;
}

void CPythonItem::Update(int32_t iCursorX, int32_t iCursorY)
{
	ProfileScope kZone("Item::Update");
	for (auto& rkPair : m_kGroundItemInstanceMap)
	{
		SGroundItemInstance* pk = rkPair.second;
		pk->ThingInstance.Deform();
		pk->ThingInstance.Update();
		pk->Update();
	}
	uint32_t dwVID = 0;
	// A model under the cursor beats a label. Only without a model hit are the labels asked.
	if (__PickModel(&dwVID))
		m_dwPickedItemID = dwVID;
	else if (CPythonTextTail::IsInstance())
		m_dwPickedItemID = uint32_t(CPythonTextTail::Instance().Pick(iCursorX, iCursorY));
	else
		m_dwPickedItemID = NO_PICKED_ITEM;
}

void CPythonItem::Render()
{
	ProfileScope kZone("Item::Render");
	// Sets stage 0 to texture times diffuse and turns stage 1 off, so settings left by earlier
	// drawing do not colour the items.
	if (CStateManager::IsInstance())
	{
		CStateManager& rkState = CStateManager::Instance();
		rkState.SetTexture(0, nullptr);
		rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		rkState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
		rkState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
		rkState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
		rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	}
	for (auto& rkPair : m_kGroundItemInstanceMap)
	{
		CGraphicThingInstance& rkThing = rkPair.second->ThingInstance;
		rkThing.Render();
		rkThing.RenderPass5();
	}
}

bool CPythonItem::GetPickedItemID(uint32_t* pdwPickedItemID) const
{
	if (m_dwPickedItemID == NO_PICKED_ITEM)
		return false;
	*pdwPickedItemID = m_dwPickedItemID;
	return true;
}

uint32_t CPythonItem::GetApproximateDistance(int64_t a, int64_t b)
{
	a = a < 0 ? -a : a;
	b = b < 0 ? -b : b;
	const int64_t c_llMin = std::min(a, b), c_llMax = std::max(a, b);
	// Approximates the length without a square root: 300 and 400 give (30600 + 98400) >> 8 = 503
	// against a true 500. The result is capped at the 32-bit limit.
	const int64_t c_llDistance = (c_llMin * 102 + c_llMax * 246) >> 8;
	return c_llDistance > int64_t(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(c_llDistance);
}

namespace
{
	// Positions come from the server: a float beyond the integers is taken at the integer limit.
	int64_t ToInteger(float f)
	{
		// Only NaN differs from itself; it is taken as 0.
		if (!(f == f))
			return 0;
		// The float literal is really 2147483648, so this stops values whose cast would be
		// undefined.
		if (f >= 2147483647.0f)
			return 2147483647;
		if (f <= -2147483648.0f)
			return -2147483648LL;
		return int64_t(int32_t(f));
	}
}

bool CPythonItem::GetCloseItem(const SVector3& c_rkPixelPosition, uint32_t* pdwItemID, uint32_t dwDistance) const
{
	bool bFound = false;
	uint32_t dwBest = 0, dwBestVID = 0;
	for (const auto& c_rkPair : m_kGroundItemInstanceMap)
	{
		const SVector3& c_rkRest = c_rkPair.second->v3EndPosition;
		const int64_t dx = ToInteger(c_rkPixelPosition.x) - ToInteger(c_rkRest.x);
		// A sum, because the rest position holds the negated y.
		const int64_t dy = ToInteger(c_rkPixelPosition.y) + ToInteger(c_rkRest.y);
		const uint32_t c_dwDistance = GetApproximateDistance(dx, dy);
		if (!bFound || c_dwDistance <= dwBest)
		{
			bFound    = true;
			dwBest    = c_dwDistance;
			dwBestVID = c_rkPair.first;
		}
	}
	// The range is tested only on the nearest item, and a distance equal to dwDistance still
	// counts.
	if (!bFound || dwBest > dwDistance)
		return false;
	*pdwItemID = dwBestVID;
	return true;
}

bool CPythonItem::GetCloseItemVector(const std::string& c_rstrName, const std::string& c_rstrSecondName, const SVector3& c_rkPixelPosition,
                                     std::vector<uint32_t>* pkItems) const
{
	for (const auto& c_rkPair : m_kGroundItemInstanceMap)
	{
		const SGroundItemInstance* c_pk = c_rkPair.second;
		const int64_t dx = ToInteger(c_rkPixelPosition.x - c_pk->v3EndPosition.x);
		const int64_t dy = ToInteger(c_rkPixelPosition.y + c_pk->v3EndPosition.y);
		// Exact squared distance, with the edge excluded: offsets 600 and 800 give 1000000 and are
		// skipped.
		if (dx * dx + dy * dy >= int64_t(CLOSE_ITEM_RADIUS) * CLOSE_ITEM_RADIUS)
			continue;
		if (c_pk->stOwnership.empty() || c_pk->stOwnership == c_rstrName || c_pk->stOwnership == c_rstrSecondName)
			pkItems->push_back(c_rkPair.first);
	}
	// True even if nothing was added, and earlier entries of the vector stay, so callers must look
	// at its contents.
	return true;
}

const CPythonItem::SGroundItemInstance* CPythonItem::FindItem(uint32_t dwVID) const
{
	auto it = m_kGroundItemInstanceMap.find(dwVID);
	return it == m_kGroundItemInstanceMap.end() ? nullptr : it->second;
}

void CPythonItem::SetOwnership(uint32_t dwVID, const char* c_szName)
{
	auto it = m_kGroundItemInstanceMap.find(dwVID);
	if (it == m_kGroundItemInstanceMap.end())
		return;
	// Null and "" both mean unowned, which GetCloseItemVector lets anyone match.
	it->second->stOwnership = c_szName ? c_szName : "";
	if (CPythonTextTail::IsInstance())
		CPythonTextTail::Instance().SetItemTextTailOwner(dwVID, it->second->stOwnership.c_str());
}

// The returned pointer is into the item's own string: it is good only until the owner changes or
// the item is deleted.
bool CPythonItem::GetOwnership(uint32_t dwVID, const char** c_pszName) const
{
	const SGroundItemInstance* c_pk = FindItem(dwVID);
	if (!c_pk)
		return false;
	*c_pszName = c_pk->stOwnership.c_str();
	return true;
}

uint32_t CPythonItem::GetItemVnum(uint32_t dwVID) const
{
	const SGroundItemInstance* c_pk = FindItem(dwVID);
	return c_pk ? c_pk->dwVirtualNumber : 0;
}

bool CPythonItem::GetGroundItemPosition(uint32_t dwVID, SVector3* pkPosition) const
{
	const SGroundItemInstance* c_pk = FindItem(dwVID);
	if (!c_pk)
		return false;
	*pkPosition = c_pk->v3EndPosition;
	return true;
}

// ---------------------------------------------------------------------------------------------
// Sounds

void CPythonItem::SetUseSoundFileName(uint32_t dwIndex, const std::string& c_rstrFileName)
{
	if (dwIndex < USESOUND_NUM)
		m_astUseSoundFileName[dwIndex] = c_rstrFileName;
}

void CPythonItem::SetDropSoundFileName(uint32_t dwIndex, const std::string& c_rstrFileName)
{
	if (dwIndex >= DROPSOUND_NUM)
		return;
	Tracenf("SetDropSoundFile %d : %s", int(dwIndex), c_rstrFileName.c_str());
	ms_astDropSoundFileName[dwIndex] = c_rstrFileName;
}

const std::string& CPythonItem::GetUseSoundFileName(uint32_t dwIndex) const
{
	// Static, so the returned reference outlives the call.
	static const std::string s_strEmpty;
	return dwIndex < USESOUND_NUM ? m_astUseSoundFileName[dwIndex] : s_strEmpty;
}

const std::string& CPythonItem::GetDropSoundFileName(uint32_t dwIndex) const
{
	static const std::string s_strEmpty;
	return dwIndex < DROPSOUND_NUM ? ms_astDropSoundFileName[dwIndex] : s_strEmpty;
}

uint32_t CPythonItem::GetDropSoundType(const CItemData& c_rkItemData)
{
	switch (c_rkItemData.GetType())
	{
		case ITEM_TYPE_WEAPON:
			// Subtype 2 is a bow and 6 an arrow, as the script constants name them; other weapons
			// share one sound.
			switch (c_rkItemData.GetSubType())
			{
				case 2: return DROPSOUND_BOW;
				case 6: return DROPSOUND_DEFAULT;
				default: return DROPSOUND_WEAPON;
			}
		case ITEM_TYPE_ARMOR:
			switch (c_rkItemData.GetSubType())
			{
				case 0: return DROPSOUND_ARMOR;
				case 5:
				case 6: return DROPSOUND_ACCESSORY;
				default: return DROPSOUND_DEFAULT;
			}
		default:
			return DROPSOUND_DEFAULT;
	}
}

void CPythonItem::PlayDropSound(uint32_t dwVnum)
{
	CItemData* pkData = FindItemData(dwVnum);
	if (!pkData)
		return;
	PlaySound2D(ms_astDropSoundFileName[GetDropSoundType(*pkData)]);
}

void CPythonItem::PlayUseSound(uint32_t dwVnum)
{
	// This one vnum is used silently.
	if (dwVnum == 70038)
		return;
	CItemData* pkData = FindItemData(dwVnum);
	if (!pkData)
		return;
	const uint32_t c_dwKind = CPythonPlayer::GetItemUseSoundType(pkData->GetType(), pkData->GetSubType());
	// Kind 0 makes no sound, and the upper bound keeps the index inside the array.
	if (c_dwKind >= 1 && c_dwKind <= 7)
		PlaySound2D(m_astUseSoundFileName[c_dwKind]);
}

void CPythonItem::PlayUsePotionSound()
{
	PlaySound2D(m_astUseSoundFileName[USESOUND_POTION]);
}

void CPythonItem::PlayDropSound3D(uint32_t eDropSoundType, const SVector3& c_rkPosition)
{
	// The type is a plain integer here, so it is checked before it indexes the array.
	if (eDropSoundType >= DROPSOUND_NUM || !CSoundManager::IsInstance() || ms_astDropSoundFileName[eDropSoundType].empty())
		return;
	CSoundManager::Instance().PlaySound3D(c_rkPosition.x, c_rkPosition.y, c_rkPosition.z, ms_astDropSoundFileName[eDropSoundType].c_str());
}

// ---------------------------------------------------------------------------------------------

void CPythonItem::GetInfo(std::string* pstInfo) const
{
	if (!pstInfo)
		return;
	char szLine[64];
	std::snprintf(szLine, sizeof(szLine), "Item: Inst %d, Pool %d", int(m_kGroundItemInstanceMap.size()), int(m_kPool.GetCreatedCount()));
	*pstInfo = szLine;
}

bool CPythonItem::IsPossibleChangeLook(const CItemData* c_pkItem, const CItemData* c_pkOther)
{
	if (!c_pkItem)
		return false;
	// Without a second item the question is whether the first may be used at all, which the player
	// object answers.
	if (!c_pkOther)
		return CPythonPlayer::IsInstance() && CPythonPlayer::Instance().IsChangeLookItem(*c_pkItem);
	return c_pkItem->IsSameLookKind(c_pkOther);
}
