#pragma once
// The built-in image text of the pack module: the bytes of 99 JPEG images of 50 x 35 pixels
// as lower-case hexadecimal digits, one image after another. Generated at build time.
#include <cstddef>

enum { PACK_HEX_IMAGE_COUNT = 99, PACK_HEX_IMAGE_WIDTH = 50, PACK_HEX_IMAGE_HEIGHT = 35 };

struct SPackHexImage
{
	size_t uStart;		// first hexadecimal digit of the image
	size_t uLength;		// digits (twice the image's bytes)
};

extern const size_t        c_uPackHexTextLength;
extern const char          c_szPackHexText[];		// c_uPackHexTextLength digits and a zero
extern const SPackHexImage c_akPackHexImages[PACK_HEX_IMAGE_COUNT];
