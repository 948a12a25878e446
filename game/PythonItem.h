#pragma once
// The ground items: dropped items on the map, their drop effect and their table. There are no
// ground items; the item table is the item manager's (game/ItemManager.h).
#include "base/Singleton.h"

#include <cstdint>
#include <string>

class CPythonItem : public CSingleton<CPythonItem>
{
public:
	CPythonItem();
	~CPythonItem() override;

	void Update(int32_t iCursorX, int32_t iCursorY);
	void Render();
	void Destroy();
	void DeleteAllItems();	// every ground item goes (the crowd rebuild of the actor list); none exist
	void RegisterDropItemEffect();
	void GetInfo(std::string* pstInfo) const;      // the ground-item statistics line
	// The ground-item packets' calls: a dropped item at a local position, its removal, its
	// owner's name. There are no ground items yet, so none is made and none is found.
	void CreateItem(uint32_t dwVID, uint32_t dwVnum, float fX, float fY, float fZ, bool bDrop);
	void DeleteItem(uint32_t dwVID);
	void SetOwnership(uint32_t dwVID, const char* c_szName);
};
