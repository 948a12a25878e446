#pragma once
// OpenGL 3.3 core entry points, loaded by glad (generated at build time) through SDL.
#include <glad/gl.h>
