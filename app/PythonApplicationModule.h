#pragma once
// The "app" script module: the application's methods for the main script, and the "eventMgr"
// module with the centre of the game events.
void initapp();
void initeventMgr();

// The specular colour the scripts set (app.testSetSpecularColor), as the models' materials
// keep it (model/GrannyMaterial.h): red, green, blue, alpha 1.
void GetScriptSpecularColor(float (&rafColor)[4]);
