#include "game/PythonItem.h"

CPythonItem::CPythonItem() = default;
CPythonItem::~CPythonItem() = default;

void CPythonItem::Update(int32_t, int32_t) {}
void CPythonItem::Render() {}
void CPythonItem::Destroy() {}
void CPythonItem::DeleteAllItems() {}
void CPythonItem::RegisterDropItemEffect() {}
void CPythonItem::CreateItem(uint32_t, uint32_t, float, float, float, bool) {}
void CPythonItem::DeleteItem(uint32_t) {}
void CPythonItem::SetOwnership(uint32_t, const char*) {}

void CPythonItem::GetInfo(std::string* pstInfo) const
{
	if (pstInfo)
		*pstInfo = "Item: Inst 0, Pool 0";
}
