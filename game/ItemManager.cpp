#include "game/ItemManager.h"

CItemManager::CItemManager() = default;
CItemManager::~CItemManager() = default;

void CItemManager::Destroy() {}
bool CItemManager::LoadItemList(const char*) { return false; }
bool CItemManager::LoadItemDesc(const char*) { return false; }
bool CItemManager::LoadShiningTable(const char*) { return false; }
