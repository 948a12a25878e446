#pragma once
// Init functions of the graphics core's script modules.
#include <cstdint>
#include <string>

void initgrp();
void initgrpImage();
void initrenderTarget();
void initgrpText();

// grp's text bars: a new bar as a script handle (0 for a side outside 1..4096 or when the bitmap
// cannot be made), and the end of every bar the scripts left alive, called before the
// resources and the device go (their handles then resolve to none).
uint64_t CreateScriptTextBar(int iWidth, int iHeight, int iFontHeight, bool bBold);
void     DestroyScriptTextBars();

// grpText's line splitting by bytes: '|' breaks a line, bytes of 0x80 and above start two-byte
// characters kept whole (a lead byte at the end is one byte); a line ends once it holds iWidth
// bytes or more. The line of an index with none is "".
int         CountByteWidthLines(const char* c_szText, int iWidth);
std::string GetByteWidthLine(const char* c_szText, int iWidth, int iLine);
