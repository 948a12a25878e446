#pragma once
// The `chat` script module over the one CPythonChat.
void InitChatModule();
