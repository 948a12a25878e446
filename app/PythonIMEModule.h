#pragma once
// The ime script module: the focused text field's scripts edit the one editor through it
// (text, cursor, selection, clipboard, limits). 42 methods, no constants.
void initime();
