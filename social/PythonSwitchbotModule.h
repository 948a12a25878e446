#pragma once
// The `switchbot` script module over the one CPythonSwitchbot.
void InitSwitchbotModule();
