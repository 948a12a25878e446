#pragma once
// The `exchange` script module over the one CPythonExchange.
void InitExchangeModule();
