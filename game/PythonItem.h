#pragma once
// The ground items: the items lying on the map, by the server's VID. Each is a small model with
// the drop glow and a name label (a text tail) and may belong to a player. An item dropped in view
// falls for 300 ms, spinning, onto its flattest side in a random turn on the terrain, and plays
// its drop sound where it lands. The class also keeps the sound files played when items are
// dropped or used. Item objects come from a pool and go back to it. Main thread only.
#include "base/Pool.h"
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"
#include "model/GraphicThingInstance.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGraphicImage;
class CItemData;

class CPythonItem : public CSingleton<CPythonItem>
{
public:
	enum
	{
		USESOUND_NONE, USESOUND_DEFAULT, USESOUND_ARMOR, USESOUND_WEAPON, USESOUND_BOW, USESOUND_ACCESSORY,
		USESOUND_POTION, USESOUND_PORTAL, USESOUND_NUM,
	};
	enum
	{
		DROPSOUND_DEFAULT, DROPSOUND_ARMOR, DROPSOUND_WEAPON, DROPSOUND_BOW, DROPSOUND_ACCESSORY, DROPSOUND_NUM,
	};
	enum
	{
		FALL_MILLISECONDS   = 300,
		NO_PICKED_ITEM      = 0xFFFFFFFF,
		CLOSE_ITEM_RADIUS   = 1000,	// GetCloseItemVector's reach
	};

	static constexpr const char* c_szDropItemEffectFileName = "d:/vesk work/effect/etc/dropitem/dropitem.mse";

	struct SGroundItemInstance
	{
		virtual ~SGroundItemInstance() = default;

		void Clear();	// owner emptied, model cleared, drop effect destroyed
		bool Update();	// one step of the fall; false once landed

		uint32_t              dwVirtualNumber       = 0;	// the item's vnum
		SVector3              v3EndPosition;			// the rest position (x, -server y, z)
		SVector3              v3RotationAxis;			// the spin axis (sin J, cos J, 0)
		SQuaternion           qEnd;						// the rest rotation
		SVector3              v3Center;					// the bounding box centre
		CGraphicThingInstance ThingInstance;
		uint32_t              dwStartTime           = 0;
		uint32_t              dwEndTime             = 0;
		uint32_t              eDropSoundType        = DROPSOUND_DEFAULT;
		bool                  bAnimEnded            = true;
		uint32_t              dwEffectInstanceIndex = 0;
		bool                  bHasEffect            = false;
		std::string           stOwnership;
	};

	using TGroundItemInstanceMap = std::map<uint32_t, SGroundItemInstance*>;

	CPythonItem();
	~CPythonItem() override;

	void RegisterDropItemEffect();

	// An unknown vnum, and a VID that already lies on the ground, create nothing.
	void CreateItem(uint32_t dwVirtualID, uint32_t dwVirtualNumber, float x, float y, float z, bool bDrop = true);
	void DeleteItem(uint32_t dwVirtualID);	// unknown VIDs: nothing
	void DeleteAllItems();
	void Destroy();						// every item gone, then every pooled object freed

	void Update(int32_t iCursorX, int32_t iCursorY);
	void Render();

	bool GetPickedItemID(uint32_t* pdwPickedItemID) const;
	// The item nearest to the pixel position by the approximate distance, a later VID winning a
	// tie; false when there is none within dwDistance.
	bool GetCloseItem(const SVector3& c_rkPixelPosition, uint32_t* pdwItemID, uint32_t dwDistance) const;
	// Every item within 1000 units that is unowned or owned by either name.
	bool GetCloseItemVector(const std::string& c_rstrName, const std::string& c_rstrSecondName, const SVector3& c_rkPixelPosition,
	                        std::vector<uint32_t>* pkItems) const;
	static uint32_t GetApproximateDistance(int64_t a, int64_t b);

	void SetOwnership(uint32_t dwVID, const char* c_szName);	// the label shows the owner too
	bool GetOwnership(uint32_t dwVID, const char** c_pszName) const;
	uint32_t GetItemVnum(uint32_t dwVID) const;				// 0 when unknown
	bool GetGroundItemPosition(uint32_t dwVID, SVector3* pkPosition) const;	// the rest position
	const SGroundItemInstance* FindItem(uint32_t dwVID) const;
	const TGroundItemInstanceMap& GetItemMap() const { return m_kGroundItemInstanceMap; }

	void SetUseSoundFileName(uint32_t dwIndex, const std::string& c_rstrFileName);
	void SetDropSoundFileName(uint32_t dwIndex, const std::string& c_rstrFileName);
	const std::string& GetUseSoundFileName(uint32_t dwIndex) const;	// "" past the last
	const std::string& GetDropSoundFileName(uint32_t dwIndex) const;
	void PlayUseSound(uint32_t dwVnum);
	void PlayDropSound(uint32_t dwVnum);
	void PlayUsePotionSound();	// the use sound of kind USESOUND_POTION, when one is set
	static void PlayDropSound3D(uint32_t eDropSoundType, const SVector3& c_rkPosition);
	static uint32_t GetDropSoundType(const CItemData& c_rkItemData);

	// The script handle of an item icon (one reference held while the handle lives); 0 for null.
	uint64_t GetIconImageHandle(CGraphicImage* pkImage);

	void GetInfo(std::string* pstInfo) const;	// "Item: Inst %d, Pool %d"
	uint32_t GetPoolCreatedCount() const { return m_kPool.GetCreatedCount(); }
	size_t   GetPoolFreeCount() const    { return m_kPool.GetFreeCount(); }

	static bool IsPossibleChangeLook(const CItemData* c_pkItem, const CItemData* c_pkOther);
	static bool IsChangeLookFreePassYangItem(uint32_t dwVnum) { return dwVnum == 72326 || dwVnum == 72341; }
	static bool IsChangeLookClearScroll(uint32_t dwVnum)      { return dwVnum == 72325; }

	// The shortest-arc rotation turning a onto b (both normalised first). Opposite vectors turn
	// 180 degrees about an axis perpendicular to a.
	static SQuaternion RotationArc(const SVector3& c_rkFrom, const SVector3& c_rkTo);

private:
	void __FreeInstance(SGroundItemInstance* pkInstance);
	bool __PickModel(uint32_t* pdwVID) const;

	TGroundItemInstanceMap              m_kGroundItemInstanceMap;
	CDynamicPool<SGroundItemInstance>   m_kPool;
	uint32_t                            m_dwDropItemEffectID = 0;
	uint32_t                            m_dwPickedItemID     = NO_PICKED_ITEM;
	std::string                         m_astUseSoundFileName[USESOUND_NUM];

	struct SHeldIcon
	{
		CGraphicImage* pkImage  = nullptr;
		uint64_t       qwHandle = 0;
	};
	std::vector<SHeldIcon>              m_vecHeldIcon;

	static std::string                  ms_astDropSoundFileName[DROPSOUND_NUM];
};
