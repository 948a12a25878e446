#pragma once
// The `snd` script module: sounds, music slots, volumes and scales of the sound manager.
void initsnd();
