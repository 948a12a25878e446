#pragma once
// The `guild` script module over the one CPythonGuild.
void InitGuildModule();
