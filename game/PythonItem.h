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
};
