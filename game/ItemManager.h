#pragma once
// The item table: item data, descriptions and the shining table. They are not read: every load
// fails and the table stays empty.
#include "base/Singleton.h"

class CItemManager : public CSingleton<CItemManager>
{
public:
	CItemManager();
	~CItemManager() override;

	void Destroy();
	bool LoadItemList(const char* c_szFileName);       // false: not read
	bool LoadItemDesc(const char* c_szFileName);
	bool LoadShiningTable(const char* c_szFileName);
};
