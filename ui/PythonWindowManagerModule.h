#pragma once
// The wndMgr script module: the interface scripts create, arrange and drive windows through it.
// Windows reach the scripts as handles of the shared handle table (window kind); a handle of
// another kind, a stale, forged or zero one, or a window of the wrong class makes a method
// answer None and do nothing.
void InitWndMgrModule();
