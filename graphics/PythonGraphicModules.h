#pragma once
// Init functions of the graphics core's script modules.
#include <string>

void initgrp();
void initgrpImage();
void initrenderTarget();
void initgrpText();

// grpText's line splitting by bytes: '|' breaks a line, bytes of 0x80 and above start two-byte
// characters kept whole (a lead byte at the end is one byte); a line ends once it holds iWidth
// bytes or more. The line of an index with none is "".
int         CountByteWidthLines(const char* c_szText, int iWidth);
std::string GetByteWidthLine(const char* c_szText, int iWidth, int iLine);
