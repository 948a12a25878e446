#pragma once
// The process-level requests other subsystems make of the running client.
void PostQuit();		// ends the frame loop after the events already waiting
void PostAbort();		// the same, and the process then ends with a failure code
bool IsAbortPosted();
// Starts the program again with the same arguments in the same working folder, then ends this
// process with 0 (no teardown, nothing saved). Returns only when the new process could not be
// started (the reason is logged); the client keeps running then.
void RestartApp();
