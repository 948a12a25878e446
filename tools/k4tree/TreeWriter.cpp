/*
 * Turns tree descriptions into group text and builds two sample trees, broadleaf and pine,
 * together with their bark, composite and shadow images. DescriptionText walks a description and
 * feeds CText, which owns the growing text and its indentation. The images are computed pixel by
 * pixel from hashed noise and simple shapes, so the same seeds give the same pixels. The composite
 * depends on the text path: leaf art is painted first, then the tree is written as text, loaded
 * into CSpeedTreeRT and drawn with that art into the billboard region. The art rectangles in
 * Composite and the regions in BroadleafTree and PineTree describe the same layout and must change
 * together. WriteSampleTrees runs the whole chain and stops at the first file that fails.
 */
#include "tools/k4tree/TreeWriter.h"

#include "tools/k4image/ImageWriter.h"
#include "tools/toolfile/ToolFile.h"
#include "world/treekit/SpeedTreeRT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
	// Nine significant digits are enough for any finite float to read back as exactly the same
	// value. Whole numbers stay short: 3.0f prints as "3", which is why integer fields can pass
	// through float casts.
	std::string Number(float f)
	{
		char sz[32];
		std::snprintf(sz, sizeof(sz), "%.9g", double(f));
		return sz;
	}

	// Builds nested group text line by line. m_iDepth is the number of groups now open, so each
	// Open needs a matching Close; an extra Close would make the depth negative, and Line would
	// turn that into a huge tab count.
	class CText
	{
	public:
		void Open(const std::string& c_strGroup)
		{
			Line("group " + c_strGroup);
			Line("{");
			// Raised after the brace is written, so the brace lines up with the group name and
			// just the contents are indented.
			++m_iDepth;
		}
		void Close()
		{
			// Lowered before the brace is written, so it lands in the same column as the one from
			// Open.
			--m_iDepth;
			Line("}");
		}
		void Key(const std::string& c_strKey, std::initializer_list<float> c_kValues)
		{
			std::string str = c_strKey;
			for (float f : c_kValues)
				str += " " + Number(f);
			Line(str);
		}
		// For array fields. The caller gives the count, and uCount floats are read from c_pValues
		// without any other check.
		void Key(const std::string& c_strKey, const float* c_pValues, size_t uCount)
		{
			std::string str = c_strKey;
			for (size_t i = 0; i < uCount; ++i)
				str += " " + Number(c_pValues[i]);
			Line(str);
		}
		void Word(const std::string& c_strKey, const std::string& c_strWord)
		{
			// An empty word drops the whole line, key included, so an unset texture name leaves no
			// key without a value in the text.
			if (!c_strWord.empty())
				Line(c_strKey + " " + c_strWord);
		}
		const std::string& Text() const { return m_strText; }

	private:
		void Line(const std::string& c_str)
		{
			m_strText.append(size_t(m_iDepth), '\t');
			m_strText += c_str + "\n";
		}
		std::string m_strText;
		int         m_iDepth = 0;
	};

	// Pads the index to two digits: "level" with 0 gives "level00", with 12 "level12". From 100 on
	// the number simply takes three digits.
	std::string Numbered(const char* c_szName, size_t i)
	{
		char sz[64];
		std::snprintf(sz, sizeof(sz), "%s%02u", c_szName, unsigned(i));
		return sz;
	}

	void WriteMaterial(CText& rkText, const char* c_szGroup, const STreeMaterial& c_rk)
	{
		rkText.Open(c_szGroup);
		rkText.Key("diffuse", c_rk.afDiffuse, 3);
		rkText.Key("ambient", c_rk.afAmbient, 3);
		rkText.Key("specular", c_rk.afSpecular, 3);
		rkText.Key("emissive", c_rk.afEmissive, 3);
		rkText.Key("shininess", {c_rk.fShininess});
		rkText.Close();
	}

	// Deterministic value noise in 0 .. 1.
	float Hash(int x, int y, uint32_t uSeed)
	{
		// The mixing relies on unsigned arithmetic wrapping round, which is well defined; negative
		// coordinates are cast first for the same reason.
		uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uSeed * 2246822519u;
		h          = (h ^ (h >> 13)) * 1274126177u;
		// Keeps 24 bits, which a float holds exactly, and divides by the largest 24-bit value, so
		// both 0 and 1 can occur.
		return float((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
	}
	float Noise(float x, float y, uint32_t uSeed)
	{
		// floor, not a plain cast, keeps the fractions in 0 .. 1 for negative coordinates too:
		// -0.25 gives cell -1 and fraction 0.75, where a cast would give cell 0.
		const int   ix = int(std::floor(x)), iy = int(std::floor(y));
		const float fx = x - float(ix), fy = y - float(iy);
		const float a = Hash(ix, iy, uSeed), b = Hash(ix + 1, iy, uSeed), c = Hash(ix, iy + 1, uSeed), d = Hash(ix + 1, iy + 1, uSeed);
		// Smoothstep weights have zero slope at the cell borders, which hides the grid. A fraction
		// of 0.25 becomes 0.0625 * 2.5 = 0.156, while 0.5 stays 0.5.
		const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
		return (a + (b - a) * sx) * (1.0f - sy) + (c + (d - c) * sx) * sy;
	}

	// Writes one pixel from 0 .. 1 channels. Values are clamped first, because converting an
	// out-of-range float to uint8_t is undefined; the conversion truncates, so 0.5 is stored as
	// 127. The coordinates are passed on unchecked and must lie inside the image.
	void Put(SRGBAImage& rkImage, uint32_t x, uint32_t y, float r, float g, float b, float a)
	{
		uint8_t* p = rkImage.At(x, y);
		p[0] = uint8_t(std::clamp(r, 0.0f, 1.0f) * 255.0f);
		p[1] = uint8_t(std::clamp(g, 0.0f, 1.0f) * 255.0f);
		p[2] = uint8_t(std::clamp(b, 0.0f, 1.0f) * 255.0f);
		p[3] = uint8_t(std::clamp(a, 0.0f, 1.0f) * 255.0f);
	}

	SRGBAImage Bark(float r, float g, float b, uint32_t uSeed)
	{
		SRGBAImage kImage(64, 128);
		for (uint32_t y = 0; y < kImage.uHeight; ++y)
			for (uint32_t x = 0; x < kImage.uWidth; ++x)
			{
				// Noise cells are taller than wide, 5 by 24 pixels and 2 by 6, which draws the
				// pattern out into vertical streaks. The weights 0.6 and 0.4 add up to 1, so the
				// streak stays in 0 .. 1 and the shade in 0.55 .. 1. The second layer uses the
				// next seed so the two do not repeat each other.
				const float c_fStreak = Noise(float(x) / 5.0f, float(y) / 24.0f, uSeed) * 0.6f + Noise(float(x) / 2.0f, float(y) / 6.0f, uSeed + 1) * 0.4f;
				const float c_fShade  = 0.55f + 0.45f * c_fStreak;
				Put(kImage, x, y, r * c_fShade, g * c_fShade, b * c_fShade, 1.0f);
			}
		return kImage;
	}

	SRGBAImage Shadow(uint32_t uSeed)
	{
		SRGBAImage kImage(64, 64);
		for (uint32_t y = 0; y < kImage.uHeight; ++y)
			for (uint32_t x = 0; x < kImage.uWidth; ++x)
			{
				// Soft grey blotches on an 8 pixel grid, between 0.6 and 1.0 bright. Alpha is 1
				// throughout, so the pattern lives in the colour alone.
				const float c_fLight = 0.6f + 0.4f * Noise(float(x) / 8.0f, float(y) / 8.0f, uSeed);
				Put(kImage, x, y, c_fLight, c_fLight, c_fLight, 1.0f);
			}
		return kImage;
	}

	// A leaf card: a spray of pointed ovals with midribs round the card's middle, bright so the
	// vertex colour tints it.
	void PaintLeaf(SRGBAImage& rkImage, uint32_t x0, uint32_t y0, uint32_t uSize, float fRound, float r, float g, float b)
	{
		// Each row is one leaf: centre x, centre y and rotation in radians, in card coordinates
		// from -1 to 1.
		static const float c_aafLeaves[5][3] = {{0.0f, 0.0f, 0.0f}, {-0.45f, -0.2f, 0.7f}, {0.45f, -0.15f, -0.7f}, {-0.3f, 0.4f, 2.4f}, {0.35f, 0.4f, -2.3f}};
		for (uint32_t y = 0; y < uSize; ++y)
			for (uint32_t x = 0; x < uSize; ++x)
			{
				// Samples at the pixel centre. With a size of 64, pixel 0 maps to -0.984 and pixel
				// 63 to 0.984, so the card is symmetric about its middle.
				const float c_fX = (float(x) + 0.5f) / float(uSize) * 2.0f - 1.0f;
				const float c_fY = (float(y) + 0.5f) / float(uSize) * 2.0f - 1.0f;
				float fAlpha = 0.0f, fShade = 1.0f;
				for (const auto& c_rafLeaf : c_aafLeaves)
				{
					// Into the leaf's own frame: along its length (-1 tip .. 1 stem) and across.
					const float dx = c_fX - c_rafLeaf[0], dy = c_fY - c_rafLeaf[1];
					const float c_fCos = std::cos(c_rafLeaf[2]), c_fSin = std::sin(c_rafLeaf[2]);
					// Dividing by 0.55 makes that the half length of a leaf: the ends fall at -1
					// and 1 along it, and widths are measured in the same unit.
					const float c_fAlong  = (dx * c_fSin + dy * c_fCos) / 0.55f;
					const float c_fAcross = (dx * c_fCos - dy * c_fSin) / 0.55f;
					const float v         = 0.5f * (c_fAlong + 1.0f);
					if (v <= 0.0f || v >= 1.0f)
						continue;
					// The half width follows a sine, zero at both ends, which gives the points;
					// the factor 0.6 + 0.4 * v makes the leaf fuller towards v = 1. At v = 0.5 it
					// is fRound * 0.8.
					const float c_fHalf = fRound * std::sin(3.14159265f * v) * (0.6f + 0.4f * v);
					if (std::fabs(c_fAcross) < c_fHalf)
					{
						fAlpha = 1.0f;
						// Within 0.05 of the centre line the midrib is drawn darker. Leaves later
						// in the table overwrite the shade of earlier ones, so they appear on top.
						fShade = std::fabs(c_fAcross) < 0.05f ? 0.8f : 0.9f + 0.1f * v;
					}
				}
				// Clear pixels still get the leaf colour with alpha 0, so texture filtering across
				// an edge mixes in leaf colour and not black.
				Put(rkImage, x0 + x, y0 + y, r * fShade, g * fShade, b * fShade, fAlpha);
			}
	}

	// A needle spray: a stem up the middle with needles slanting out towards the tip.
	void PaintNeedles(SRGBAImage& rkImage, uint32_t x0, uint32_t y0, uint32_t uSize)
	{
		for (uint32_t y = 0; y < uSize; ++y)
			for (uint32_t x = 0; x < uSize; ++x)
			{
				const float u     = (float(x) + 0.5f) / float(uSize) * 2.0f - 1.0f;
				const float v     = (float(y) + 0.5f) / float(uSize);
				const float c_fAt = v + std::fabs(u) * 0.6f;	// needles slant towards the tip (v = 0)
				// Twelve needle bands per card height, each 55% needle and 45% gap. At u = 0.5, v
				// = 0.05 the position is 0.35 * 12 = 4.2, whose fraction 0.2 is needle; at v = 0.1
				// it is 4.8 and falls in a gap. The second test trims the outline from a half
				// width of 0.65 at the tip to 0.95 at the base.
				const bool  c_bNeedle = std::fmod(c_fAt * 12.0f, 1.0f) < 0.55f && std::fabs(u) < 0.95f - 0.3f * (1.0f - v);
				const bool  c_bStem   = std::fabs(u) < 0.06f;
				const float c_fShade  = 0.75f + 0.25f * Noise(float(x) / 4.0f, float(y) / 4.0f, 7);
				Put(rkImage, x0 + x, y0 + y, 0.55f * c_fShade, 0.85f * c_fShade, 0.55f * c_fShade, c_bNeedle || c_bStem ? 1.0f : 0.0f);
			}
	}

	// The billboard views of a tree drawn from the tree itself: grown as the client grows it
	// (seed 1), seen from each view's bearing with the kit's own billboard mapping, back to
	// front, branches in their colour, fronds and leaf cards textured from the composite and
	// cut at half alpha.
	void RenderBillboards(const STreeDescription& c_rkTree, SRGBAImage& rkComposite)
	{
		if (!c_rkTree.kBillboard.bEnabled)
			return;
		// Going through the text means the views are drawn from what a reader of the written
		// description would load, not from the record directly.
		const std::string c_strText = TreeWriter::DescriptionText(c_rkTree);
		CSpeedTreeRT::ResetProcessSettings();
		CSpeedTreeRT::SetCameraFacingLeaves(true);
		CSpeedTreeRT kTree;
		// If the text does not load or the tree cannot be computed, the composite keeps its leaf
		// art and no views are drawn; the caller is not told.
		if (!kTree.LoadTree(reinterpret_cast<const uint8_t*>(c_strText.data()), uint32_t(c_strText.size())) || !kTree.Compute(nullptr, 1, true))
			return;
		kTree.SetDropToBillboard(true);
		// Texels are sampled from here and not from rkComposite, whose billboard region is cleared
		// and painted while the loop runs.
		const SRGBAImage c_kSource = rkComposite;
		const float*     r         = c_rkTree.kBillboard.afRegion;
		const int        c_iViews  = c_rkTree.kBillboard.iViews;
		for (int v = 0; v < c_iViews; ++v)
		{
			// Views are spread evenly round the circle, and the camera looks from the bearing back
			// towards the trunk. Two views give bearings 0 and pi, so the directions are -x and
			// +x.
			const float c_fBearing = 2.0f * 3.14159265f * float(v) / float(c_iViews);
			const float c_afDir[3] = {-std::cos(c_fBearing), -std::sin(c_fBearing), 0.0f};
			const float c_afEye[3] = {0.0f, 0.0f, 0.0f};
			CSpeedTreeRT::SetCamera(c_afEye, c_afDir);

			// The kit's quad for this view gives the mapping: along its right axis and up z.
			CSpeedTreeRT::SGeometry kGeometry;
			// The quad is fetched at level 0 and the full geometry later at level 1, so the level
			// has to be set again before each GetGeometry call, for every view.
			kTree.SetLodLevel(0.0f);
			kTree.GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_BILLBOARDS);
			// Corners 0 and 1 are used as the two ends of the bottom edge, and corner 2 supplies
			// the top height. The pointer goes into kGeometry and is read again by Add after the
			// second GetGeometry call, so that call must leave the billboard coordinates alone;
			// its mask does not ask for billboards.
			const float* c_pQuad = kGeometry.m_sBillboard0.m_afCoords;
			const float  c_afRight[3] = {c_pQuad[3] - c_pQuad[0], c_pQuad[4] - c_pQuad[1], 0.0f};
			const float  c_fWidth2    = c_afRight[0] * c_afRight[0] + c_afRight[1] * c_afRight[1];
			const float  c_fBottom = c_pQuad[2], c_fTop = c_pQuad[8];
			// Written as negated comparisons so that NaN is rejected as well as zero or reversed
			// extents. Add divides by both values.
			if (!(c_fWidth2 > 0.0f) || !(c_fTop > c_fBottom))
				continue;
			// The region is cut into equal slices across u, one per view. For region 0, 0.5, 1, 1
			// in a 256 pixel image with two views, view 0 covers x 0 .. 128, view 1 covers 128 ..
			// 256, and both cover y 128 .. 256. A slice's right edge and the next one's left edge
			// come from the same formula, so they round alike.
			const uint32_t c_uX0 = uint32_t(std::lround((r[0] + (r[2] - r[0]) * float(v) / float(c_iViews)) * float(rkComposite.uWidth)));
			const uint32_t c_uX1 = uint32_t(std::lround((r[0] + (r[2] - r[0]) * float(v + 1) / float(c_iViews)) * float(rkComposite.uWidth)));
			const uint32_t c_uY0 = uint32_t(std::lround(r[1] * float(rkComposite.uHeight)));
			const uint32_t c_uY1 = uint32_t(std::lround(r[3] * float(rkComposite.uHeight)));
			// Clears alpha so that pixels no triangle reaches stay see-through; the colour bytes
			// are left as they are.
			for (uint32_t y = c_uY0; y < c_uY1; ++y)
				for (uint32_t x = c_uX0; x < c_uX1; ++x)
					rkComposite.At(x, y)[3] = 0;

			// One projected triangle: corners in composite pixels, texture coordinates, and a
			// single colour and depth for the whole face.
			struct STriangle
			{
				float    afX[3], afY[3], afU[3], afV[3];
				float    fDepth;
				uint32_t dwColour;
				bool     bTextured;
			};
			std::vector<STriangle> vecTriangles;
			// Projects three world points into the current slice. The dot product with the quad's
			// bottom edge over its squared length gives 0 at corner 0 and 1 at corner 1: a point
			// 50 along a 200 wide quad gives 50 * 200 / 40000 = 0.25, or pixel 32 of 128. Height
			// is flipped, because image rows grow downwards. fDepth is the mean distance along the
			// view direction, larger being farther away.
			auto Add = [&](const float* c_apPoints[3], const float* c_apTex[3], uint32_t dwColour, bool bTextured) {
				STriangle k{};
				for (int i = 0; i < 3; ++i)
				{
					const float* p = c_apPoints[i];
					const float  c_fAlong = ((p[0] - c_pQuad[0]) * c_afRight[0] + (p[1] - c_pQuad[1]) * c_afRight[1]) / c_fWidth2;
					k.afX[i] = float(c_uX0) + c_fAlong * float(c_uX1 - c_uX0);
					k.afY[i] = float(c_uY0) + (c_fTop - p[2]) / (c_fTop - c_fBottom) * float(c_uY1 - c_uY0);
					k.afU[i] = c_apTex[i] ? c_apTex[i][0] : 0.0f;
					k.afV[i] = c_apTex[i] ? c_apTex[i][1] : 0.0f;
					k.fDepth += (p[0] * c_afDir[0] + p[1] * c_afDir[1]) / 3.0f;
				}
				k.dwColour  = dwColour;
				k.bTextured = bTextured;
				vecTriangles.push_back(k);
			};

			kTree.SetLodLevel(1.0f);
			kTree.GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_BRANCHES | CSpeedTreeRT::GEOMETRY_FRONDS | CSpeedTreeRT::GEOMETRY_LEAVES);
			for (const CSpeedTreeRT::SGeometry::SIndexed* c_pkPart : {&kGeometry.m_sBranches, &kGeometry.m_sFronds})
			{
				if (c_pkPart->m_usNumStrips == 0)
					continue;
				// Reads strip 0 of the part. A strip of n indices yields n - 2 triangles, and one
				// shorter than three yields none. The alternating winding needs no correction,
				// since the fill accepts both directions.
				const uint16_t* c_pStrip = c_pkPart->m_pStrips[0];
				for (uint16_t i = 0; i + 2 < c_pkPart->m_pStripLengths[0]; ++i)
				{
					const float* c_apPoints[3];
					const float* c_apTex[3];
					for (int k = 0; k < 3; ++k)
					{
						c_apPoints[k] = c_pkPart->m_pCoords + c_pStrip[i + k] * 3;
						c_apTex[k]    = c_pkPart->m_pTexCoords0 + c_pStrip[i + k] * 2;
					}
					// The face takes the colour of its first strip vertex, with no blending
					// between vertices. Branches pass false and are drawn without a texture.
					Add(c_apPoints, c_apTex, c_pkPart->m_pColors[c_pStrip[i]], c_pkPart == &kGeometry.m_sFronds);
				}
			}
			const CSpeedTreeRT::SGeometry::SLeaf& c_rkLeaves = kGeometry.m_sLeaves0;
			// Twelve floats per leaf: four corners of three coordinates. The vector is sized once
			// up front, so pointers into it stay valid while the triangles are added.
			std::vector<float> vecCorners(size_t(c_rkLeaves.m_usLeafCount) * 12);
			for (size_t i = 0; i < c_rkLeaves.m_usLeafCount; ++i)
			{
				// A corner is the leaf's centre plus its card offset. Offsets are stored four
				// floats apart, of which the first three are used.
				for (int k = 0; k < 4; ++k)
					for (int a = 0; a < 3; ++a)
						vecCorners[i * 12 + size_t(k) * 3 + size_t(a)] = c_rkLeaves.m_pCenterCoords[i * 3 + size_t(a)] + c_rkLeaves.m_pLeafMapCoords[i][k * 4 + a];
				static const int c_aaiTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
				for (const auto& c_raiTriangle : c_aaiTriangles)
				{
					const float* c_apPoints[3];
					const float* c_apTex[3];
					for (int k = 0; k < 3; ++k)
					{
						c_apPoints[k] = &vecCorners[i * 12 + size_t(c_raiTriangle[k]) * 3];
						c_apTex[k]    = c_rkLeaves.m_pLeafMapTexCoords[i] + c_raiTriangle[k] * 2;
					}
					Add(c_apPoints, c_apTex, c_rkLeaves.m_pColors[i], true);
				}
			}

			// Painter's order: the farthest triangles are drawn first and nearer ones cover them.
			// There is no depth per pixel, so where triangles cross, their mean depth decides for
			// the whole face.
			std::sort(vecTriangles.begin(), vecTriangles.end(), [](const STriangle& a, const STriangle& b) { return a.fDepth > b.fDepth; });
			for (const STriangle& c_rk : vecTriangles)
			{
				// Twice the signed area. Slivers and the repeated-index triangles of a strip come
				// out near zero and are skipped, which also keeps the divisions below from blowing
				// up.
				const float c_fArea = (c_rk.afX[1] - c_rk.afX[0]) * (c_rk.afY[2] - c_rk.afY[0]) - (c_rk.afY[1] - c_rk.afY[0]) * (c_rk.afX[2] - c_rk.afX[0]);
				if (std::fabs(c_fArea) < 1e-6f)
					continue;
				// The bounding box is clipped to the view's own slice, so geometry reaching past
				// the quad cannot paint over the neighbouring view or the leaf art.
				const int c_iLeft   = std::max(int(c_uX0), int(std::floor(std::min({c_rk.afX[0], c_rk.afX[1], c_rk.afX[2]}))));
				const int c_iRight  = std::min(int(c_uX1) - 1, int(std::ceil(std::max({c_rk.afX[0], c_rk.afX[1], c_rk.afX[2]}))));
				const int c_iTopRow = std::max(int(c_uY0), int(std::floor(std::min({c_rk.afY[0], c_rk.afY[1], c_rk.afY[2]}))));
				const int c_iBotRow = std::min(int(c_uY1) - 1, int(std::ceil(std::max({c_rk.afY[0], c_rk.afY[1], c_rk.afY[2]}))));
				for (int y = c_iTopRow; y <= c_iBotRow; ++y)
					for (int x = c_iLeft; x <= c_iRight; ++x)
					{
						const float px = float(x) + 0.5f, py = float(y) + 0.5f;
						// Barycentric weights at the pixel centre. Dividing by the signed area
						// makes them positive inside for either winding. For corners (0,0), (4,0),
						// (0,4) the area is 16, and pixel (0,0) gets 12 / 16 = 0.75, 2 / 16 =
						// 0.125 and the remaining 0.125.
						const float w0 = ((c_rk.afX[1] - px) * (c_rk.afY[2] - py) - (c_rk.afY[1] - py) * (c_rk.afX[2] - px)) / c_fArea;
						const float w1 = ((c_rk.afX[2] - px) * (c_rk.afY[0] - py) - (c_rk.afY[2] - py) * (c_rk.afX[0] - px)) / c_fArea;
						const float w2 = 1.0f - w0 - w1;
						if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
							continue;
						// Untextured faces use this opaque mid grey, so a branch shows at half its
						// vertex colour.
						float afTexel[4] = {0.5f, 0.5f, 0.5f, 1.0f};
						if (c_rk.bTextured)
						{
							const float u  = c_rk.afU[0] * w0 + c_rk.afU[1] * w1 + c_rk.afU[2] * w2;
							const float tv = c_rk.afV[0] * w0 + c_rk.afV[1] * w1 + c_rk.afV[2] * w2;
							// Nearest texel. Negative coordinates are raised to 0 before the cast,
							// as converting a negative float to unsigned is undefined, and u = 1
							// in a 256 wide image gives 256, which is held to 255.
							const uint32_t c_uSx = std::min(c_kSource.uWidth - 1, uint32_t(std::max(0.0f, u * float(c_kSource.uWidth))));
							const uint32_t c_uSy = std::min(c_kSource.uHeight - 1, uint32_t(std::max(0.0f, tv * float(c_kSource.uHeight))));
							const uint8_t* c_pTexel = c_kSource.At(c_uSx, c_uSy);
							for (int k = 0; k < 4; ++k)
								afTexel[k] = float(c_pTexel[k]) / 255.0f;
							// A stored alpha of 127 is dropped and 128 kept. Skipping the pixel
							// leaves whatever farther triangle was already painted there.
							if (afTexel[3] < 0.5f)
								continue;
						}
						// Unpacks red, green and blue from bits 16, 8 and 0; the top byte is
						// ignored.
						const float c_afColour[3] = {float((c_rk.dwColour >> 16) & 0xFF) / 255.0f, float((c_rk.dwColour >> 8) & 0xFF) / 255.0f,
						                             float(c_rk.dwColour & 0xFF) / 255.0f};
						Put(rkComposite, uint32_t(x), uint32_t(y), afTexel[0] * c_afColour[0], afTexel[1] * c_afColour[1], afTexel[2] * c_afColour[2], 1.0f);
					}
			}
		}
		// The camera and leaf settings were made through static calls, not on kTree, so they would
		// otherwise outlast it.
		CSpeedTreeRT::ResetProcessSettings();
	}

	// Lays out the 256 by 256 sheet: leaf art in the upper half, billboard views in the region the
	// tree names. The art has to be painted before RenderBillboards, which textures the views with
	// it. Each rectangle must match a region in the tree: the frond spray at x 128, size 128, is
	// region 0.5, 0, 1, 0.5 in PineTree.
	SRGBAImage Composite(const STreeDescription& c_rkTree, bool bPine)
	{
		SRGBAImage kImage(256, 256);
		if (bPine)
		{
			PaintNeedles(kImage, 0, 0, 64);
			PaintNeedles(kImage, 128, 0, 128);
		}
		else
		{
			PaintLeaf(kImage, 0, 0, 64, 0.35f, 0.85f, 0.95f, 0.8f);
			PaintLeaf(kImage, 64, 0, 64, 0.5f, 0.95f, 0.95f, 0.75f);
		}
		RenderBillboards(c_rkTree, kImage);
		return kImage;
	}

	// Encodes an image and writes it out. The leading :: picks the global encoder, which this
	// function's name would otherwise hide. An empty result counts as an encoding failure, and
	// pstrError must then point to a string. The bytes travel in a std::string, which keeps
	// embedded zeros.
	bool WriteImage(const std::string& c_rstrPath, const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, std::string* pstrError)
	{
		const std::vector<uint8_t> c_vecBytes = ::WriteImage(c_rkImage, eFormat, true);
		if (c_vecBytes.empty())
		{
			*pstrError = "cannot encode " + c_rstrPath;
			return false;
		}
		return TreeWriter::WriteFile(c_rstrPath, std::string(c_vecBytes.begin(), c_vecBytes.end()), pstrError);
	}
}

std::string TreeWriter::DescriptionText(const STreeDescription& c_rk)
{
	// Both tables are indexed by the numeric value of the record's field, so their order has to
	// follow those values. Callers clamp to 0 .. 2, which turns an out-of-range value into the
	// nearest entry.
	static const char* const c_aszProfiles[] = {"flat", "cone", "round"};
	static const char* const c_aszTypes[]    = {"sphere", "cylinder", "box"};
	CText kText;
	kText.Open("tree");
	kText.Key("size", {c_rk.fSize, c_rk.fSizeVariance});
	kText.Key("branch_lods", {float(c_rk.iBranchLods)});
	kText.Word("branch_texture", c_rk.strBranchTexture);
	kText.Word("composite_texture", c_rk.strCompositeTexture);
	kText.Word("shadow_texture", c_rk.strShadowTexture);
	for (size_t i = 0; i < c_rk.vecLevels.size(); ++i)
	{
		const STreeLevel& c_rkLevel = c_rk.vecLevels[i];
		kText.Open(Numbered("level", i));
		// The first level is the trunk, with no parent to be placed on, so its count, start and
		// angle are left out of the text.
		if (i > 0)
		{
			kText.Key("count", {c_rkLevel.kCount.fValue, c_rkLevel.kCount.fVariance});
			kText.Key("start", {c_rkLevel.fStart, c_rkLevel.fEnd});
			kText.Key("angle", {c_rkLevel.kAngle.fValue, c_rkLevel.kAngle.fVariance});
		}
		kText.Key("length", {c_rkLevel.kLength.fValue, c_rkLevel.kLength.fVariance});
		kText.Key("radius", {c_rkLevel.kRadius.fValue, c_rkLevel.kRadius.fVariance});
		kText.Word("profile", c_aszProfiles[std::clamp(int(c_rkLevel.eProfile), 0, 2)]);
		kText.Key("taper", {c_rkLevel.fTaper});
		kText.Key("segments", {float(c_rkLevel.iSegments)});
		kText.Key("sides", {float(c_rkLevel.iSides)});
		kText.Key("bend", {c_rkLevel.fBend});
		kText.Key("gravity", {c_rkLevel.fGravity});
		kText.Key("colour", c_rkLevel.afColour, 3);
		kText.Key("repeat", c_rkLevel.afRepeat, 2);
		kText.Close();
	}
	// The fronds, leaves, billboard and collision groups are optional: a disabled or empty one is
	// absent altogether, and its other settings do not reach the text.
	if (c_rk.kFronds.bEnabled)
	{
		const STreeFronds& c_rkFronds = c_rk.kFronds;
		kText.Open("fronds");
		kText.Key("level", {float(c_rkFronds.iLevel)});
		kText.Key("width", {c_rkFronds.kWidth.fValue, c_rkFronds.kWidth.fVariance});
		kText.Key("blades", {float(c_rkFronds.iBlades)});
		kText.Key("lods", {float(c_rkFronds.iLods)});
		kText.Key("region", c_rkFronds.afRegion, 4);
		kText.Key("colour", c_rkFronds.afColour, 3);
		kText.Word("texture", c_rkFronds.strTexture);
		kText.Close();
	}
	if (c_rk.kLeaves.bEnabled)
	{
		const STreeLeaves& c_rkLeaves = c_rk.kLeaves;
		kText.Open("leaves");
		kText.Key("level", {float(c_rkLeaves.iLevel)});
		kText.Key("count", {c_rkLeaves.kCount.fValue, c_rkLeaves.kCount.fVariance});
		kText.Key("size", {c_rkLeaves.fWidth, c_rkLeaves.fHeight});
		kText.Key("size_variance", {c_rkLeaves.fSizeVariance});
		kText.Key("spread", {c_rkLeaves.fSpread});
		kText.Key("colour", c_rkLeaves.afColour, 3);
		kText.Key("colour_variance", {c_rkLeaves.fColourVariance});
		kText.Key("lods", {float(c_rkLeaves.iLods)});
		for (size_t i = 0; i < c_rkLeaves.vecClusters.size(); ++i)
		{
			kText.Open(Numbered("cluster", i));
			kText.Key("region", c_rkLeaves.vecClusters[i].afRegion, 4);
			kText.Word("texture", c_rkLeaves.vecClusters[i].strTexture);
			kText.Close();
		}
		kText.Close();
	}
	if (c_rk.kBillboard.bEnabled)
	{
		kText.Open("billboard");
		kText.Key("region", c_rk.kBillboard.afRegion, 4);
		kText.Key("views", {float(c_rk.kBillboard.iViews)});
		kText.Close();
	}
	if (!c_rk.vecCollisionObjects.empty())
	{
		kText.Open("collision");
		for (size_t i = 0; i < c_rk.vecCollisionObjects.size(); ++i)
		{
			const STreeCollisionObject& c_rkObject = c_rk.vecCollisionObjects[i];
			const int c_iType = std::clamp(c_rkObject.iType, 0, 2);
			kText.Open(Numbered("object", i));
			kText.Word("type", c_aszTypes[c_iType]);
			kText.Key("position", c_rkObject.afPosition, 3);
			// The type number also sets how many dimensions are written: one for a sphere, two for
			// a cylinder, three for a box.
			kText.Key("dimensions", c_rkObject.afDimensions, size_t(c_iType + 1));
			kText.Close();
		}
		kText.Close();
	}
	WriteMaterial(kText, "branch_material", c_rk.kBranchMaterial);
	WriteMaterial(kText, "frond_material", c_rk.kFrondMaterial);
	WriteMaterial(kText, "leaf_material", c_rk.kLeafMaterial);
	kText.Close();
	return kText.Text();
}

STreeDescription TreeWriter::BroadleafTree()
{
	STreeDescription k;
	k.fSize               = 900.0f;
	k.fSizeVariance       = 100.0f;
	k.iBranchLods         = 3;
	k.strBranchTexture    = "broadleaf_bark";
	k.strCompositeTexture = "broadleaf_composite";
	k.strShadowTexture    = "broadleaf_shadow";

	STreeLevel kTrunk;
	kTrunk.kLength   = {0.6f, 0.03f};
	kTrunk.kRadius   = {0.035f, 0.003f};
	kTrunk.fTaper    = 0.5f;
	kTrunk.iSegments = 6;
	kTrunk.iSides    = 10;
	kTrunk.fBend     = 0.06f;
	kTrunk.afColour[0] = 0.75f, kTrunk.afColour[1] = 0.65f, kTrunk.afColour[2] = 0.55f;
	kTrunk.afRepeat[0] = 2.0f, kTrunk.afRepeat[1] = 3.0f;

	// Starts as a copy of the trunk, so anything not set below, such as the colour, carries over.
	// The twigs copy the limbs in the same way and keep their end, radius and repeat; changing an
	// earlier level therefore changes the later ones.
	STreeLevel kLimbs = kTrunk;
	kLimbs.kCount   = {7.0f, 1.0f};
	kLimbs.fStart   = 0.4f;
	kLimbs.fEnd     = 1.0f;
	kLimbs.kAngle   = {50.0f, 12.0f};
	kLimbs.kLength  = {0.7f, 0.1f};
	kLimbs.kRadius  = {0.5f, 0.05f};
	kLimbs.eProfile = TREE_PROFILE_ROUND;
	kLimbs.fTaper   = 0.3f;
	kLimbs.iSegments = 4;
	kLimbs.iSides    = 6;
	kLimbs.fBend     = 0.12f;
	kLimbs.fGravity  = 0.03f;
	kLimbs.afRepeat[0] = 1.0f, kLimbs.afRepeat[1] = 2.0f;

	STreeLevel kTwigs = kLimbs;
	kTwigs.kCount   = {5.0f, 1.0f};
	kTwigs.fStart   = 0.3f;
	kTwigs.kAngle   = {45.0f, 15.0f};
	kTwigs.kLength  = {0.5f, 0.1f};
	kTwigs.eProfile = TREE_PROFILE_FLAT;
	kTwigs.fTaper   = 0.2f;
	kTwigs.iSegments = 2;
	kTwigs.iSides    = 4;
	kTwigs.fBend     = 0.15f;
	kTwigs.fGravity  = 0.05f;
	k.vecLevels      = {kTrunk, kLimbs, kTwigs};

	k.kLeaves.bEnabled        = true;
	// Counts from 0 in vecLevels, so 2 means the twigs.
	k.kLeaves.iLevel          = 2;
	k.kLeaves.kCount          = {14.0f, 3.0f};
	k.kLeaves.fWidth          = 100.0f;
	k.kLeaves.fHeight         = 100.0f;
	k.kLeaves.fSizeVariance   = 0.25f;
	k.kLeaves.fSpread         = 20.0f;
	k.kLeaves.afColour[0]     = 0.45f, k.kLeaves.afColour[1] = 0.75f, k.kLeaves.afColour[2] = 0.35f;
	k.kLeaves.fColourVariance = 0.12f;
	k.kLeaves.iLods           = 3;
	STreeLeafCluster kLeafA, kLeafB;
	// A quarter of the 256 pixel composite is 64 pixels, so this is the card painted at (0, 0) and
	// the next region the one at (64, 0).
	kLeafA.afRegion[0] = 0.0f, kLeafA.afRegion[1] = 0.0f, kLeafA.afRegion[2] = 0.25f, kLeafA.afRegion[3] = 0.25f;
	kLeafA.strTexture  = "broadleaf_leaf_a";
	kLeafB.afRegion[0] = 0.25f, kLeafB.afRegion[1] = 0.0f, kLeafB.afRegion[2] = 0.5f, kLeafB.afRegion[3] = 0.25f;
	kLeafB.strTexture  = "broadleaf_leaf_b";
	k.kLeaves.vecClusters = {kLeafA, kLeafB};

	k.kBillboard.bEnabled    = true;
	k.kBillboard.iViews      = 2;
	// The lower half of the composite, clear of the leaf art above it; two views share it at 128
	// by 128 pixels each.
	k.kBillboard.afRegion[0] = 0.0f, k.kBillboard.afRegion[1] = 0.5f, k.kBillboard.afRegion[2] = 1.0f, k.kBillboard.afRegion[3] = 1.0f;

	STreeCollisionObject kStem, kCrown;
	kStem.iType = CSpeedTreeRT::CO_CYLINDER;
	// 540 equals the trunk length 0.6 times the size 900, so it needs a fresh look when either
	// changes.
	kStem.afDimensions[0] = 30.0f, kStem.afDimensions[1] = 540.0f;
	kCrown.iType = CSpeedTreeRT::CO_SPHERE;
	kCrown.afPosition[2]   = 700.0f;
	kCrown.afDimensions[0] = 300.0f;
	k.vecCollisionObjects = {kStem, kCrown};
	return k;
}

STreeDescription TreeWriter::PineTree()
{
	STreeDescription k;
	k.fSize               = 1100.0f;
	k.fSizeVariance       = 150.0f;
	k.iBranchLods         = 2;
	k.strBranchTexture    = "pine_bark";
	k.strCompositeTexture = "pine_composite";
	k.strShadowTexture    = "pine_shadow";

	STreeLevel kTrunk;
	kTrunk.kLength   = {1.0f, 0.02f};
	kTrunk.kRadius   = {0.025f, 0.002f};
	kTrunk.fTaper    = 0.1f;
	kTrunk.iSegments = 8;
	kTrunk.iSides    = 8;
	kTrunk.fBend     = 0.02f;
	kTrunk.afColour[0] = 0.65f, kTrunk.afColour[1] = 0.5f, kTrunk.afColour[2] = 0.4f;
	kTrunk.afRepeat[0] = 2.0f, kTrunk.afRepeat[1] = 4.0f;

	// Copied from the trunk, so the bark colour carries over while the fields set below replace
	// the trunk's shape.
	STreeLevel kBoughs = kTrunk;
	kBoughs.kCount   = {28.0f, 3.0f};
	kBoughs.fStart   = 0.15f;
	kBoughs.fEnd     = 0.95f;
	kBoughs.kAngle   = {80.0f, 8.0f};
	kBoughs.kLength  = {0.36f, 0.05f};
	kBoughs.kRadius  = {0.35f, 0.05f};
	kBoughs.eProfile = TREE_PROFILE_CONE;
	kBoughs.fTaper   = 0.2f;
	kBoughs.iSegments = 3;
	kBoughs.iSides    = 4;
	kBoughs.fBend     = 0.05f;
	kBoughs.fGravity  = 0.08f;
	kBoughs.afRepeat[0] = 1.0f, kBoughs.afRepeat[1] = 1.0f;
	k.vecLevels = {kTrunk, kBoughs};

	k.kFronds.bEnabled    = true;
	k.kFronds.iLevel      = 1;
	k.kFronds.kWidth      = {170.0f, 25.0f};
	k.kFronds.iBlades     = 3;
	k.kFronds.iLods       = 3;
	// The upper right quarter of the composite, where Composite paints the 128 pixel needle spray.
	k.kFronds.afRegion[0] = 0.5f, k.kFronds.afRegion[1] = 0.0f, k.kFronds.afRegion[2] = 1.0f, k.kFronds.afRegion[3] = 0.5f;
	k.kFronds.afColour[0] = 1.0f, k.kFronds.afColour[1] = 1.0f, k.kFronds.afColour[2] = 1.0f;
	k.kFronds.strTexture  = "pine_needles";
	// The crown's shaded side not much darker than its lit one, as bright as the lit ground.
	k.kFrondMaterial.afAmbient[0] = 0.8f, k.kFrondMaterial.afAmbient[1] = 0.8f, k.kFrondMaterial.afAmbient[2] = 0.8f;
	k.kLeafMaterial.afAmbient[0]  = 0.8f, k.kLeafMaterial.afAmbient[1]  = 0.8f, k.kLeafMaterial.afAmbient[2]  = 0.8f;

	k.kLeaves.bEnabled        = true;
	k.kLeaves.iLevel          = 1;
	k.kLeaves.kCount          = {2.0f, 1.0f};
	// Small tufts close on the boughs, inside the fronds, not cards floating beside them.
	k.kLeaves.fWidth          = 40.0f;
	k.kLeaves.fHeight         = 40.0f;
	k.kLeaves.fSizeVariance   = 0.2f;
	k.kLeaves.fSpread         = 8.0f;
	k.kLeaves.afColour[0]     = 0.8f, k.kLeaves.afColour[1] = 0.95f, k.kLeaves.afColour[2] = 0.8f;
	k.kLeaves.fColourVariance = 0.1f;
	k.kLeaves.iLods           = 2;
	STreeLeafCluster kTuft;
	// The 64 pixel needle card at the composite's top left corner.
	kTuft.afRegion[0] = 0.0f, kTuft.afRegion[1] = 0.0f, kTuft.afRegion[2] = 0.25f, kTuft.afRegion[3] = 0.25f;
	kTuft.strTexture  = "pine_tuft";
	k.kLeaves.vecClusters = {kTuft};

	k.kBillboard.bEnabled    = true;
	k.kBillboard.iViews      = 2;
	k.kBillboard.afRegion[0] = 0.0f, k.kBillboard.afRegion[1] = 0.5f, k.kBillboard.afRegion[2] = 1.0f, k.kBillboard.afRegion[3] = 1.0f;

	STreeCollisionObject kStem;
	kStem.iType = CSpeedTreeRT::CO_CYLINDER;
	kStem.afDimensions[0] = 25.0f, kStem.afDimensions[1] = 900.0f;
	k.vecCollisionObjects = {kStem};
	return k;
}

// A hand-kept list: a file added to or renamed in WriteSampleTrees has to be changed here too.
std::vector<std::string> TreeWriter::SampleTreeFiles()
{
	return {"broadleaf.spt", "pine.spt", "broadleaf_bark.dds", "broadleaf_composite.dds", "broadleaf_shadow.dds",
	        "pine_bark.dds", "pine_composite.dds", "pine_shadow.dds"};
}

bool TreeWriter::WriteSampleTrees(const std::string& c_rstrOutDir, std::string* pstrError)
{
	// Without this, an empty directory would give "/broadleaf.spt", a path at the file system
	// root.
	const std::string c_strDir = c_rstrOutDir.empty() ? std::string(".") : c_rstrOutDir;
	// The && chain stops at the first failure, leaving its reason in pstrError and the files
	// already written in place. Composites use DXT5 because they carry alpha; bark and shadow
	// images are fully opaque, so DXT1 is enough. Each tree is built twice from fixed values, so
	// the text and the billboards agree.
	return WriteFile(c_strDir + "/broadleaf.spt", DescriptionText(BroadleafTree()), pstrError) &&
	       WriteFile(c_strDir + "/pine.spt", DescriptionText(PineTree()), pstrError) &&
	       WriteImage(c_strDir + "/broadleaf_bark.dds", Bark(0.55f, 0.42f, 0.3f, 11), IMAGE_WRITE_DDS_DXT1, pstrError) &&
	       WriteImage(c_strDir + "/broadleaf_composite.dds", Composite(BroadleafTree(), false), IMAGE_WRITE_DDS_DXT5, pstrError) &&
	       WriteImage(c_strDir + "/broadleaf_shadow.dds", Shadow(12), IMAGE_WRITE_DDS_DXT1, pstrError) &&
	       WriteImage(c_strDir + "/pine_bark.dds", Bark(0.45f, 0.3f, 0.22f, 21), IMAGE_WRITE_DDS_DXT1, pstrError) &&
	       WriteImage(c_strDir + "/pine_composite.dds", Composite(PineTree(), true), IMAGE_WRITE_DDS_DXT5, pstrError) &&
	       WriteImage(c_strDir + "/pine_shadow.dds", Shadow(22), IMAGE_WRITE_DDS_DXT1, pstrError);
}

// Also carries encoded images, so the content must be treated as raw bytes with a length, not as
// text ending at a zero.
bool TreeWriter::WriteFile(const std::string& c_rstrPath, const std::string& c_rstrText, std::string* pstrError)
{
	return ToolFile::WriteFile(c_rstrPath, c_rstrText, pstrError);
}
