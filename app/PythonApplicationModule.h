#pragma once
// The "app" script module: the application's methods for the main script, and the "eventMgr"
// module with the centre of the game events.
void initapp();
void initeventMgr();

// The specular colour the scripts set (app.testSetSpecularColor): red, green, blue, alpha 1;
// black until set.
void GetScriptSpecularColor(float (&rafColor)[4]);
