#pragma once
// The "app" script module: the application's methods for the main script.
void initapp();
