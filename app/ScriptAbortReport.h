#pragma once
// The report app.Abort writes before the client quits: a separator, "Abort!!!!" and the script
// call stack, one error line per frame from the calling frame outward. Main thread, with the
// interpreter running; without a script frame only the two heading lines are written.

void WriteScriptAbortReport();
