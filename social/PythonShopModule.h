#pragma once
// The `shop` script module over the one CPythonShop.
void InitShopModule();
