/*
 * Turns 16 x 16 character drawings into ARGB images and builds the set of system cursors from
 * them. A shape number goes through GetCursorResource to an image number, GetCursorImage finds
 * that drawing and scales it, and CCursorSet::Create hands the pixels to a platform cursor. The
 * tables are constant, so the only state that changes is the list of cursors a CCursorSet owns.
 * Create has to succeed before Get returns anything but null.
 */
#include "platform/CursorImages.h"

#include <cmath>
#include <cstring>

namespace
{
	// The images are drawn at 16 x 16 and scaled. '.' transparent, '#' outline, 'o' white,
	// 'r' red, 'y' gold, 'g' green, 'b' brown, 'k' grey.
	struct SCursorArt
	{
		// The key FindArt searches for; the position of an entry in the table carries no meaning.
		int         iResource;
		// Scaled together with the pixels in GetCursorImage, so both values have to stay within 0
		// to 15 to land inside the image.
		int         iHotX, iHotY;	// in the 16 x 16 drawing
		const char* c_aszRows[16];
	};

	// Entries may stand in any order, but each number used in c_aiShapeResource needs one here, or
	// CCursorSet::Create fails for the whole set. If a number appeared twice, the first entry
	// would win.
	const SCursorArt c_akArt[] =
	{
		{ 102, 0, 0, {	// the arrow
			"#...............", "##..............", "#o#.............", "#oo#............",
			"#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
			"#ooooooo#.......", "#oooooooo#......", "#ooooo#####.....", "#oo#oo#.........",
			"#o#.#oo#........", "##..#oo#........", "#....#oo#.......", ".....####......." } },
		{ 104, 0, 0, {	// the sword
			"##..............", "#o#.............", ".#o#............", "..#o#...........",
			"...#o#..........", "....#o#.........", ".....#o#........", "......#o#.......",
			".......#o#..#...", "........#o##b#..", ".........#bb#...", "..........#b#...",
			".........#b##b#.", "........#b#..#b#", ".........#....#.", "................" } },
		{ 105, 8, 8, {	// the star of the chair and the spells
			"................", ".......#........", "......#y#.......", "......#y#.......",
			".#####yyy#####..", "..#yyyyyyyyy#...", "...#yyyyyyy#....", "....#yyyyy#.....",
			"....#yyyyy#.....", "...#yyy#yyy#....", "...#yy#.#yy#....", "..#y#.....#y#...",
			"..##.......##...", "................", "................", "................" } },
		{ 106, 8, 8, {	// the door
			"...##########...", "...#bbbbbbbb#...", "...#bkkkkkkb#...", "...#bk....kb#...",
			"...#bk....kb#...", "...#bkkkkkkb#...", "...#bbbbbbbb#...", "...#bbbbbbyb#...",
			"...#bbbbbbyb#...", "...#bkkkkkkb#...", "...#bk....kb#...", "...#bk....kb#...",
			"...#bkkkkkkb#...", "...#bbbbbbbb#...", "...##########...", "................" } },
		{ 107, 8, 8, {	// no way
			"................", ".....######.....", "...##rrrrrr##...", "..#rr#....#rr#..",
			"..#r#r#.....r#..", ".#r#..r#.....r#.", ".#r#...r#....r#.", ".#r#....r#...r#.",
			".#r#.....r#..r#.", ".#r#......r#.r#.", "..#r.......r#r#.", "..#rr#....#rr#..",
			"...##rrrrrr##...", ".....######.....", "................", "................" } },
		{ 108, 5, 0, {	// the picking hand
			".....##.........", "....#oo#........", "....#oo#........", "....#oo###......",
			"....#oo#oo###...", "....#oo#oo#oo##.", ".##.#oo#oo#oo#o#", "#oo##oooooooo#o#",
			"#ooo#oooooooooo#", ".#oooooooooooo#.", "..#ooooooooooo#.", "..#oooooooooo#..",
			"...#ooooooooo#..", "....#ooooooo#...", "....#########...", "................" } },
		{ 109, 2, 14, {	// the speech bubble
			"................", "..###########...", ".#ooooooooooo#..", "#ooooooooooooo#.",
			"#oo#########oo#.", "#ooooooooooooo#.", "#oo#######ooooo#", "#ooooooooooooo#.",
			"#oo#####ooooooo#", ".#ooooooooooo#..", "..####ooo####...", "......#oo#......",
			".....#oo#.......", "....#o#.........", "..##............", "................" } },
		{ 110, 8, 8, {	// buy: a coin with a plus
			"................", ".....######.....", "...##yyyyyy##...", "..#yyyyyyyyyy#..",
			"..#yyyyggyyyy#..", ".#yyyyyggyyyyy#.", ".#yyyyyggyyyyy#.", ".#yggggggggggy#.",
			".#yggggggggggy#.", ".#yyyyyggyyyyy#.", ".#yyyyyggyyyyy#.", "..#yyyyggyyyy#..",
			"..#yyyyyyyyyy#..", "...##yyyyyy##...", ".....######.....", "................" } },
		{ 111, 8, 8, {	// sell: a coin with a minus
			"................", ".....######.....", "...##yyyyyy##...", "..#yyyyyyyyyy#..",
			"..#yyyyyyyyyy#..", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yrrrrrrrrrry#.",
			".#yrrrrrrrrrry#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", "..#yyyyyyyyyy#..",
			"..#yyyyyyyyyy#..", "...##yyyyyy##...", ".....######.....", "................" } },
		{ 139, 8, 8, {	// camera rotation: a circle of arrows
			"................", "......####......", "....##oooo##.#..", "...#oo####oo#o#.",
			"..#o##....##oo#.", "..#o#.....#ooo#.", ".#o#......#####.", ".#o#............",
			"............#o#.", ".#####......#o#.", ".#ooo#.....#o#..", ".#oo##....##o#..",
			".#o#oo####oo#...", "..#.##oooo##....", "......####......", "................" } },
		{ 140, 8, 8, {	// sizing left and right
			"................", "................", "................", "................",
			"...#........#...", "..##........##..", ".#o##########o#.", "#oooooooooooooo#",
			".#o##########o#.", "..##........##..", "...#........#...", "................",
			"................", "................", "................", "................" } },
		{ 141, 8, 8, {	// sizing up and down
			".......#........", "......#o#.......", ".....##o##......", "....#.#o#.#.....",
			"......#o#.......", "......#o#.......", "......#o#.......", "......#o#.......",
			"......#o#.......", "......#o#.......", "......#o#.......", "....#.#o#.#.....",
			".....##o##......", "......#o#.......", ".......#........", "................" } },
		{ 142, 8, 8, {	// sizing on both axes
			"######..........", "#oooo#..........", "#ooo#...........", "#oo#o#..........",
			"#o#.#o#.........", "##...#o#........", ".....#o#........", "......#o#.......",
			".......#o#......", "........#o#...##", ".........#o#.#o#", "..........#o#oo#",
			"...........#ooo#", "..........#oooo#", "..........######", "................" } },
	};

	// Shape number to image number, in the scripts' order.
	const int c_aiShapeResource[CURSOR_SHAPE_COUNT] =
	{
		102, 104, 104, 109, 107, 108, 106, 105, 105, 110, 111, 139, 140, 141, 142,
	};

	// Has to equal the number of rows in SCursorArt and the grid its hot spots are given in,
	// because pixels and hot spots are both scaled by it.
	enum { ART_SIZE = 16 };

	// The top byte is alpha, so a colour is either fully opaque or fully transparent. A character
	// without a case of its own becomes transparent, just as '.' does.
	uint32_t ArtColour(char cCode)
	{
		switch (cCode)
		{
			case '#': return 0xFF000000u;
			case 'o': return 0xFFFFFFFFu;
			case 'r': return 0xFFD02020u;
			case 'y': return 0xFFE8C040u;
			case 'g': return 0xFF30A030u;
			case 'b': return 0xFF805030u;
			case 'k': return 0xFF808080u;
			default:  return 0x00000000u;
		}
	}

	// The result points into the constant table, so it stays valid for the whole run and must not
	// be freed.
	const SCursorArt* FindArt(int iResource)
	{
		for (const SCursorArt& c_rkArt : c_akArt)
			if (c_rkArt.iResource == iResource)
				return &c_rkArt;
		// GetCursorImage relies on this null to refuse unknown numbers, including the 0 that
		// GetCursorResource gives for a bad shape.
		return nullptr;
	}
}

int GetCursorResource(int iShape)
{
	// CURSOR_SHAPE_COUNT is one past the last shape, so it is refused along with negative numbers
	// before the table is indexed.
	if (iShape < 0 || iShape >= CURSOR_SHAPE_COUNT)
		return 0;
	return c_aiShapeResource[iShape];
}

bool GetCursorImage(int iResource, int iSize, SCursorImage* pkOut)
{
	const SCursorArt* c_pkArt = FindArt(iResource);
	// Checked before anything is written, so a refused call leaves *pkOut as it was. A size of 0
	// must not get past here, since the scaling below divides by iSize.
	if (!c_pkArt || !pkOut || iSize < 1)
		return false;
	pkOut->iSize = iSize;
	// The factors are widened before they are multiplied, so the product is not limited to the
	// range of int. Pixels left from an earlier use of the same SCursorImage are replaced.
	pkOut->kPixels.assign(static_cast<size_t>(iSize) * static_cast<size_t>(iSize), 0);
	// Nearest neighbour: each output pixel takes the drawing's pixel under its centre.
	for (int y = 0; y < iSize; ++y)
	{
		// The division rounds down: at size 32 rows 30 and 31 both take drawing row 15, and at
		// size 24 rows 0, 1, 2 and 3 take 0, 0, 1 and 2. As y is below iSize, the result stays
		// below 16.
		const int c_iArtY = y * ART_SIZE / iSize;
		const char* c_szRow = c_pkArt->c_aszRows[c_iArtY];
		// The length is measured so that a row drawn with fewer than 16 characters is filled up
		// with transparent pixels instead of being read past its end.
		const int c_iRowLength = static_cast<int>(std::strlen(c_szRow));
		for (int x = 0; x < iSize; ++x)
		{
			const int c_iArtX = x * ART_SIZE / iSize;
			pkOut->kPixels[static_cast<size_t>(y) * static_cast<size_t>(iSize) + static_cast<size_t>(x)]
				= c_iArtX < c_iRowLength ? ArtColour(c_szRow[c_iArtX]) : 0u;
		}
	}
	// Uses the same rounding as the pixels, so the hot spot stays on the drawn point: 8 becomes 16
	// at size 32, and 5 becomes 7 at size 24.
	pkOut->iHotX = c_pkArt->iHotX * iSize / ART_SIZE;
	pkOut->iHotY = c_pkArt->iHotY * iSize / ART_SIZE;
	return true;
}

// The old cursors go first and the new ones are gathered in a local list, so a failure part way
// leaves the set empty and IsCreated false, never half filled.
bool CCursorSet::Create(float fScale)
{
	Destroy();
	// Rounds to the nearest pixel: a scale of 1.25 gives 40, and 1.1 gives 35. Zero, a negative
	// scale and NaN fail the comparison and give the unscaled 32. A tiny positive scale such as
	// 0.01 rounds to 0, which GetCursorImage refuses.
	const int c_iSize = fScale > 0.0f ? static_cast<int>(std::lround(static_cast<float>(CURSOR_LOGICAL_SIZE) * fScale)) : CURSOR_LOGICAL_SIZE;
	std::vector<std::unique_ptr<platform::CCursor>> kCursors;
	for (int iShape = 0; iShape < CURSOR_SHAPE_COUNT; ++iShape)
	{
		SCursorImage kImage;
		auto pkCursor = std::make_unique<platform::CCursor>();
		// The drawing has to come first, because the second half reads the pixels and hot spot it
		// fills in.
		if (!GetCursorImage(GetCursorResource(iShape), c_iSize, &kImage)
			|| !pkCursor->Create(kImage.kPixels.data(), kImage.iSize, kImage.iSize, kImage.iHotX, kImage.iHotY))
			return false;
		// Shapes that share an image still get a cursor object each, which keeps the list index
		// equal to the shape number Get is called with.
		kCursors.push_back(std::move(pkCursor));
	}
	m_kCursors.swap(kCursors);
	return true;
}

// Ends the life of the cursors, so pointers obtained from Get are invalid afterwards. Create calls
// this too, so they have to be fetched again after a change of scale.
void CCursorSet::Destroy()
{
	m_kCursors.clear();
}

const platform::CCursor* CCursorSet::Get(int iShape) const
{
	// The negative test comes before the cast, which would turn -1 into a huge index. Before
	// Create the size is 0, so each shape number gives null.
	if (iShape < 0 || static_cast<size_t>(iShape) >= m_kCursors.size())
		return nullptr;
	return m_kCursors[static_cast<size_t>(iShape)].get();
}
