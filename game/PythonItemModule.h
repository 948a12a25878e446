#pragma once
// The `item` script module over the item table, the ground items and the item sounds.
void InitItemModule();
