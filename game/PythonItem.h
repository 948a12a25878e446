#pragma once
// The ground items: dropped items on the map, their drop effect and their table. There are no
// ground items, and the table is not read.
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
	void RegisterDropItemEffect();
	bool LoadItemTable(const char* c_szFileName);   // false: the table is not read
	void GetInfo(std::string* pstInfo) const;      // the ground-item statistics line
};
