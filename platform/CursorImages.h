#pragma once
// The mouse cursors of the client, drawn into the program: 15 shapes numbered as the scripts
// number them, each made from one of the built-in images (several shapes share an image, as
// they share a resource number).
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <vector>

enum ECursorShape
{
	CURSOR_SHAPE_NORMAL, CURSOR_SHAPE_ATTACK, CURSOR_SHAPE_TARGET, CURSOR_SHAPE_TALK, CURSOR_SHAPE_CANT_GO,
	CURSOR_SHAPE_PICK, CURSOR_SHAPE_DOOR, CURSOR_SHAPE_CHAIR, CURSOR_SHAPE_MAGIC, CURSOR_SHAPE_BUY,
	CURSOR_SHAPE_SELL, CURSOR_SHAPE_CAMERA_ROTATE, CURSOR_SHAPE_HSIZE, CURSOR_SHAPE_VSIZE, CURSOR_SHAPE_HVSIZE,
	CURSOR_SHAPE_COUNT,
};

enum
{
	CURSOR_LOGICAL_SIZE = 32,	// pixels before the DPI scale
};

struct SCursorImage
{
	int                   iSize = 0;	// square
	int                   iHotX = 0;
	int                   iHotY = 0;
	std::vector<uint32_t> kPixels;		// iSize x iSize ARGB, rows from the top
};

int  GetCursorResource(int iShape);	// the image number of a shape (102 to 142); 0 outside the table
// Draws the image of that number at iSize x iSize pixels (at least 1); false for an unknown number.
bool GetCursorImage(int iResource, int iSize, SCursorImage* pkOut);

// The 15 system cursors, made together.
class CCursorSet
{
public:
	CCursorSet() = default;
	~CCursorSet() = default;

	// The cursors at CURSOR_LOGICAL_SIZE times fScale; false (and none kept) when one fails.
	bool                     Create(float fScale);
	void                     Destroy();
	bool                     IsCreated() const { return !m_kCursors.empty(); }
	const platform::CCursor* Get(int iShape) const;		// null outside the table or before Create

private:
	std::vector<std::unique_ptr<platform::CCursor>> m_kCursors;
};
