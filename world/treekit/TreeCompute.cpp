/*
 * Grows a parsed tree description into the shared geometry of one tree: branch spines first, then
 * the tubes, fronds and leaf cards hung on those spines, then colours, collision objects, bounding
 * box and texture coordinates. GrowTree runs the stages, and each later stage reads what the
 * earlier ones left in the output. One random stream goes through all stages in a fixed order, so
 * adding, dropping or moving a draw changes everything grown after it. Branches and fronds are
 * laid out so that a coarser level of detail is a prefix of the full one. Tables of pointers into
 * the output's own arrays are built once those arrays have reached their final size.
 */
#include "world/treekit/TreeCompute.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr float c_fPi          = 3.14159265358979f;
	constexpr float c_fGoldenAngle = 2.39996323f;
	// Bounds vertices, strip indices, pieces and leaves, so that counts and vertex numbers fit
	// uint16_t.
	constexpr size_t c_uMaxIndex   = 65535;

	struct SV3
	{
		float x = 0.0f, y = 0.0f, z = 0.0f;
	};
	SV3   operator+(SV3 a, SV3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
	SV3   operator-(SV3 a, SV3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
	SV3   operator*(SV3 a, float f) { return {a.x * f, a.y * f, a.z * f}; }
	float Dot(SV3 a, SV3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
	SV3   Cross(SV3 a, SV3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
	float Length(SV3 a) { return std::sqrt(Dot(a, a)); }
	// Vectors of 1e-6 or shorter have no usable direction, so the fallback is returned for them as
	// it is; callers pass a unit vector that suits the place.
	SV3   Normalize(SV3 a, SV3 kFallback = {0.0f, 0.0f, 1.0f})
	{
		const float f = Length(a);
		return f > 1e-6f ? a * (1.0f / f) : kFallback;
	}
	// A unit vector at right angles to the unit d.
	SV3 AnyPerpendicular(SV3 d)
	{
		// The axis must not be nearly parallel to d or the cross product vanishes. With |d.x| at
		// 0.9 or more, |d.y| is at most about 0.44, so the y axis is far enough away.
		const SV3 kAxis = std::fabs(d.x) < 0.9f ? SV3{1.0f, 0.0f, 0.0f} : SV3{0.0f, 1.0f, 0.0f};
		return Normalize(Cross(d, kAxis), {0.0f, 1.0f, 0.0f});
	}

	// Takes exactly one draw and lies evenly within value - variance .. value + variance; callers
	// clamp the result where a negative or huge value would do harm.
	float Vary(CTreeRandom& rkRandom, const STreeRange& c_rkRange) { return c_rkRange.fValue + c_rkRange.fVariance * rkRandom.Signed(); }

	uint32_t PackColour(const float afColour[3])
	{
		// Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps an
		// overbright channel from spilling into its neighbour.
		auto c = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
		return 0xFF000000u | c(afColour[0]) << 16 | c(afColour[1]) << 8 | c(afColour[2]);
	}

	// The colour of a surface of base colour c_afBase with normal n under the light.
	uint32_t LitColour(const float c_afBase[3], SV3 n, bool bStatic, const float* c_pLight)
	{
		if (!bStatic || !c_pLight)
			return PackColour(c_afBase);
		// The light holds its direction at 0 .. 2, diffuse at 3 .. 5 and ambient at 6 .. 8. A
		// direction of zero length counts as light from straight above.
		const SV3   kTowards = Normalize({c_pLight[0], c_pLight[1], c_pLight[2]});
		const float fLambert = std::max(0.0f, Dot(n, kTowards));
		float afOut[3];
		for (int i = 0; i < 3; ++i)
			afOut[i] = c_afBase[i] * (c_pLight[6 + i] + c_pLight[3 + i] * fLambert);
		return PackColour(afOut);
	}

	// Appends a strip to a joined one through degenerate triangles; every part starts at an
	// even index so its triangles keep their winding.
	void JoinStrip(std::vector<uint16_t>& rvecStrip, const std::vector<uint16_t>& c_rvecPart)
	{
		// An empty part must leave before front() is called on it, and it adds no joining indices
		// either.
		if (c_rvecPart.empty())
			return;
		if (!rvecStrip.empty())
		{
			// Repeating the last index and the part's first one makes triangles without area: 0 1
			// 2 3 joined with 4 5 6 7 becomes 0 1 2 3 3 4 4 5 6 7.
			rvecStrip.push_back(rvecStrip.back());
			rvecStrip.push_back(c_rvecPart.front());
			// After an odd strip the two joining indices leave the length odd, for example 5 + 2 =
			// 7; one more repeat makes it 8, so the part starts at an even place.
			if (rvecStrip.size() % 2)
				rvecStrip.push_back(c_rvecPart.front());
		}
		rvecStrip.insert(rvecStrip.end(), c_rvecPart.begin(), c_rvecPart.end());
	}

	// A grown branch before it becomes triangles. The four vectors run in parallel, one entry per
	// spine point, and SampleBranch needs at least two points.
	struct SBranch
	{
		int              iLevel = 0;
		std::vector<SV3> vecSpine;	// segments + 1 points
		std::vector<SV3> vecDirection;	// per point
		std::vector<SV3> vecSide;	// per point, at right angles to the direction
		std::vector<float> vecRadius;
		float            fLength = 0.0f;
	};

	// The spine point, direction and radius at t (0 base .. 1 tip).
	void SampleBranch(const SBranch& c_rkBranch, float t, SV3* pkPoint, SV3* pkDirection, float* pfRadius)
	{
		const size_t c_uSegments = c_rkBranch.vecSpine.size() - 1;
		const float  f           = std::clamp(t, 0.0f, 1.0f) * float(c_uSegments);
		// Capping at the last segment lets t = 1 answer the tip as w = 1 instead of reading past
		// the end. With 4 segments t = 0.6 gives f = 2.4, so segment 2 and w = 0.4.
		const size_t i           = std::min(size_t(f), c_uSegments - 1);
		const float  w           = f - float(i);
		*pkPoint     = c_rkBranch.vecSpine[i] * (1.0f - w) + c_rkBranch.vecSpine[i + 1] * w;
		*pkDirection = Normalize(c_rkBranch.vecDirection[i] * (1.0f - w) + c_rkBranch.vecDirection[i + 1] * w);
		*pfRadius    = c_rkBranch.vecRadius[i] * (1.0f - w) + c_rkBranch.vecRadius[i + 1] * w;
	}

	// Walks from kStart in equal steps, turning a little at each, and appends one point,
	// direction, side and radius per step. The level needs at least one segment, because the step
	// length and the taper divide by the count. The branch passed in must have empty vectors.
	void GrowSpine(CTreeRandom& rkRandom, const STreeLevel& c_rkLevel, SV3 kStart, SV3 kDirection, float fLength, float fRadius,
	               SBranch* pkBranch)
	{
		const int c_iSegments = c_rkLevel.iSegments;
		SV3       d           = Normalize(kDirection);
		SV3       kSide       = AnyPerpendicular(d);
		SV3       p           = kStart;
		pkBranch->fLength     = fLength;
		for (int s = 0; s <= c_iSegments; ++s)
		{
			if (s > 0)
			{
				// One draw a statement, the side's first: the order in which a call's operands are
				// evaluated is the compiler's, and the tree must be the same whatever built it.
				const float c_fSide  = rkRandom.Signed();
				const float c_fCross = rkRandom.Signed();
				const SV3   kTurn    = Normalize(Cross(d, kSide) * c_fCross + kSide * c_fSide, kSide);
				// The turn is at right angles to the current direction and at most fBend long
				// before normalizing; gravity then pulls the direction down, or lifts it when
				// negative. This is the third draw of the segment.
				d = Normalize(d + kTurn * (c_rkLevel.fBend * rkRandom.Unit()) - SV3{0.0f, 0.0f, c_rkLevel.fGravity}, d);
				p = p + d * (fLength / float(c_iSegments));
			}
			// The side follows the direction without twisting about it.
			kSide = Normalize(kSide - d * Dot(d, kSide), AnyPerpendicular(d));
			// Point 0 is stored before any turn, so a branch starts exactly at kStart.
			pkBranch->vecSpine.push_back(p);
			pkBranch->vecDirection.push_back(d);
			pkBranch->vecSide.push_back(kSide);
			const float c_fAlong = float(s) / float(c_iSegments);
			// The radius runs linearly from fRadius at the base to fRadius * fTaper at the tip:
			// with a taper of 0.2 the middle has 1 - 0.8 * 0.5 = 0.6 of the base radius.
			pkBranch->vecRadius.push_back(fRadius * (1.0f - (1.0f - c_rkLevel.fTaper) * c_fAlong));
		}
		// A ring's direction is the mean of its two segments.
		for (int s = 1; s < c_iSegments; ++s)
			pkBranch->vecDirection[s] = Normalize((pkBranch->vecSpine[s + 1] - pkBranch->vecSpine[s - 1]), pkBranch->vecDirection[s]);
	}

	// Length factor by place along the parent's bearing span: a cone falls from 1 to 0.15, a round
	// crown goes from 0.3 through 1 in the middle back to 0.3.
	float ProfileFactor(ETreeProfile eProfile, float t)
	{
		switch (eProfile)
		{
		case TREE_PROFILE_CONE: return 1.0f - 0.85f * t;
		case TREE_PROFILE_ROUND: return 0.3f + 0.7f * std::sin(c_fPi * t);
		default: return 1.0f;
		}
	}

	// Keeps the per-vertex arrays in step. Packed colours and the second texture coordinates are
	// left for later, since they need the light and the finished bounding box.
	void AddVertex(STreeIndexedPart& rkPart, SV3 p, SV3 n, const float c_afColour[3], float u, float v)
	{
		rkPart.vecCoords.insert(rkPart.vecCoords.end(), {p.x, p.y, p.z});
		rkPart.vecNormals.insert(rkPart.vecNormals.end(), {n.x, n.y, n.z});
		rkPart.vecBaseColours.insert(rkPart.vecBaseColours.end(), {c_afColour[0], c_afColour[1], c_afColour[2]});
		rkPart.vecTexCoords0.insert(rkPart.vecTexCoords0.end(), {u, v});
	}

	// One finished piece (a branch or a frond) of a part: joined or kept apart.
	bool AddPiece(STreeIndexedPart& rkPart, const std::vector<uint16_t>& c_rvecPiece)
	{
		// The limits are tested after the piece has gone in, so on false the part already holds it
		// and the caller has to give up the whole tree.
		if (rkPart.bComposite)
			JoinStrip(rkPart.vecStrip, c_rvecPiece);
		else
		{
			rkPart.vecSeparateIndices.insert(rkPart.vecSeparateIndices.end(), c_rvecPiece.begin(), c_rvecPiece.end());
			rkPart.vecSeparateLengths.push_back(uint16_t(c_rvecPiece.size()));
		}
		return rkPart.vecStrip.size() <= c_uMaxIndex && c_rvecPiece.size() <= c_uMaxIndex &&
		       rkPart.vecSeparateLengths.size() <= c_uMaxIndex;
	}
	// Where a part stands now: its joined length or its count of pieces.
	uint16_t PartMark(const STreeIndexedPart& c_rkPart)
	{
		// The cast loses nothing as long as AddPiece has answered true for the last piece.
		return uint16_t(c_rkPart.bComposite ? c_rkPart.vecStrip.size() : c_rkPart.vecSeparateLengths.size());
	}
	// A level is stored as a prefix: the number of joined indices to draw, or the number of
	// separate strips.
	void PushLevel(STreeIndexedPart& rkPart, uint16_t wMark)
	{
		(rkPart.bComposite ? rkPart.vecLevelLengths : rkPart.vecLevelStripCounts).push_back(wMark);
	}

	// Branches in level order; pvecAfterLevel receives the part's mark after each level.
	bool BuildBranchGeometry(const STreeDescription& c_rkDescription, const std::vector<SBranch>& c_rvecBranches, STreeIndexedPart& rkPart,
	                         std::vector<uint16_t>* pvecAfterLevel, std::string* pstrError)
	{
		// Starting at zero covers a description level that comes before any piece has been added.
		pvecAfterLevel->assign(c_rkDescription.vecLevels.size(), 0);
		for (const SBranch& c_rkBranch : c_rvecBranches)
		{
			const STreeLevel& c_rkLevel   = c_rkDescription.vecLevels[size_t(c_rkBranch.iLevel)];
			const int         c_iSides    = c_rkLevel.iSides;
			const int         c_iSegments = int(c_rkBranch.vecSpine.size()) - 1;
			const size_t      c_uFirst    = rkPart.VertexCount();
			// The highest index is one below the vertex count, so 65535 vertices still fit 16
			// bits. Testing ahead of the ring loop keeps the index casts below from wrapping.
			if (c_uFirst + size_t(c_iSegments + 1) * size_t(c_iSides + 1) > c_uMaxIndex)
			{
				*pstrError = "the branches need more than 65535 vertices";
				return false;
			}
			for (int s = 0; s <= c_iSegments; ++s)
			{
				const SV3 d = c_rkBranch.vecDirection[s];
				const SV3 u = c_rkBranch.vecSide[s];
				const SV3 w = Cross(d, u);
				// Each ring repeats its first vertex at the end, so the image can close at u =
				// repeat instead of running back to 0. Six sides make seven vertices per ring.
				for (int j = 0; j <= c_iSides; ++j)
				{
					// The remainder gives the last vertex the same angle as the first, so both get
					// the same position and the seam does not gape through rounding.
					const float c_fAngle = 2.0f * c_fPi * float(j % c_iSides) / float(c_iSides);
					const SV3   n        = u * std::cos(c_fAngle) + w * std::sin(c_fAngle);
					AddVertex(rkPart, c_rkBranch.vecSpine[s] + n * c_rkBranch.vecRadius[s], n, c_rkLevel.afColour,
					          c_rkLevel.afRepeat[0] * float(j) / float(c_iSides), c_rkLevel.afRepeat[1] * float(s) / float(c_iSegments));
				}
			}
			// Row by row, the upper ring first: counter-clockwise seen from outside.
			std::vector<uint16_t> vecPiece;
			for (int s = 0; s < c_iSegments; ++s)
			{
				std::vector<uint16_t> vecRow;
				for (int j = 0; j <= c_iSides; ++j)
				{
					vecRow.push_back(uint16_t(c_uFirst + size_t(s + 1) * size_t(c_iSides + 1) + size_t(j)));
					vecRow.push_back(uint16_t(c_uFirst + size_t(s) * size_t(c_iSides + 1) + size_t(j)));
				}
				// Each row has an even number of indices, so a join costs two: 4 segments of 6
				// sides give 4 * 14 + 3 * 2 = 62 indices.
				JoinStrip(vecPiece, vecRow);
			}
			if (!AddPiece(rkPart, vecPiece))
			{
				*pstrError = "the branches need more than 65535 strip indices";
				return false;
			}
			// The mark is written for this level and every deeper one, so a level without branches
			// inherits the mark of the level before it. This relies on the branches coming in
			// level order, as GrowBranches leaves them.
			for (size_t l = size_t(c_rkBranch.iLevel); l < pvecAfterLevel->size(); ++l)
				(*pvecAfterLevel)[l] = PartMark(rkPart);
		}
		return true;
	}

}

// The seed is added between two steps, so even close seeds are mixed by the multiplier before the
// first value is handed out.
CTreeRandom::CTreeRandom(uint64_t qwSeed)
{
	m_qwState = 0;
	Next();
	m_qwState += qwSeed;
	Next();
}

// A 64-bit linear congruential state whose output is a xorshift and a rotation of the old state,
// as in the PCG generators. It uses unsigned integers throughout, so a seed gives the same values
// on any platform.
uint32_t CTreeRandom::Next()
{
	const uint64_t c_qwOld = m_qwState;
	m_qwState              = c_qwOld * 6364136223846793005ull + 1442695040888963407ull;
	const uint32_t c_uXorShifted = uint32_t(((c_qwOld >> 18u) ^ c_qwOld) >> 27u);
	const uint32_t c_uRotate     = uint32_t(c_qwOld >> 59u);
	// With a rotation of 0 the left shift would be by 32, which is undefined; the mask turns it
	// into 0.
	return (c_uXorShifted >> c_uRotate) | (c_uXorShifted << ((32u - c_uRotate) & 31u));
}

float CTreeRandom::Unit()
{
	// Keeps 24 bits, which a float holds exactly, and divides by the largest 24-bit value, so both
	// 0 and 1 can come out. Code that uses the result as a position has to cope with exactly 1.
	return float(Next() >> 8) * (1.0f / 16777215.0f);
}

float CTreeRandom::Signed()
{
	return Unit() * 2.0f - 1.0f;
}

uint32_t CTreeRandom::Below(uint32_t uBound)
{
	// The high half of the 64-bit product maps a draw onto 0 .. uBound - 1: a draw of 0x80000000
	// with bound 3 gives 1. A bound of 0 answers 0 and takes no draw.
	return uBound ? uint32_t((uint64_t(Next()) * uBound) >> 32) : 0;
}

namespace
{
	// Fisher-Yates over 0 .. n - 1.
	std::vector<uint32_t> ShuffledOrder(CTreeRandom& rkRandom, size_t uCount)
	{
		std::vector<uint32_t> vecOrder(uCount);
		for (size_t i = 0; i < uCount; ++i)
			vecOrder[i] = uint32_t(i);
		// Takes uCount - 1 draws, and none for zero or one element.
		for (size_t i = uCount; i > 1; --i)
			std::swap(vecOrder[i - 1], vecOrder[rkRandom.Below(uint32_t(i))]);
		return vecOrder;
	}

	// Pieces kept by level l of detail of n pieces: n, n / 2, n / 4, ... (one at least).
	size_t HalvedCount(size_t uCount, int iLevel)
	{
		if (uCount == 0)
			return 0;
		const size_t c_uDivisor = size_t(1) << iLevel;
		// The division rounds up: 10 pieces give 10, 5, 3, 2, 1 for levels 0 to 4.
		return std::max<size_t>(1, (uCount + c_uDivisor - 1) / c_uDivisor);
	}

	// Grows the trunk, then each level from the branches of the level before, and leaves all of
	// them in level order in pvecBranches, which has to come in empty. Lengths and radii of the
	// trunk are fractions of the tree height; those of a child are fractions of its parent.
	bool GrowBranches(const STreeDescription& c_rkDescription, CTreeRandom& rkRandom, float fHeight, std::vector<SBranch>* pvecBranches,
	                  std::string* pstrError)
	{
		const std::vector<STreeLevel>& c_rvecLevels = c_rkDescription.vecLevels;
		size_t uVertices = 0;
		// Adds up the vertices BuildBranchGeometry will need, before the branch is grown, so a
		// description that multiplies too far stops here instead of filling memory first.
		auto Count = [&](const STreeLevel& c_rkLevel) {
			uVertices += size_t(c_rkLevel.iSegments + 1) * size_t(c_rkLevel.iSides + 1);
			if (uVertices <= c_uMaxIndex)
				return true;
			*pstrError = "the branches need more than 65535 vertices";
			return false;
		};

		SBranch kTrunk;
		kTrunk.iLevel = 0;
		const float c_fLength = std::max(0.001f, Vary(rkRandom, c_rvecLevels[0].kLength)) * fHeight;
		const float c_fRadius = std::max(0.0001f, Vary(rkRandom, c_rvecLevels[0].kRadius)) * fHeight;
		if (!Count(c_rvecLevels[0]))
			return false;
		GrowSpine(rkRandom, c_rvecLevels[0], {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, c_fLength, c_fRadius, &kTrunk);
		pvecBranches->push_back(std::move(kTrunk));

		// The parents of a level are the range uParentsBegin .. c_uParentsEnd - 1, the branches
		// added by the previous round. If that round added none, the range is empty and deeper
		// levels stay empty too.
		size_t uParentsBegin = 0;
		for (size_t lv = 1; lv < c_rvecLevels.size(); ++lv)
		{
			const STreeLevel& c_rkLevel      = c_rvecLevels[lv];
			const size_t      c_uParentsEnd  = pvecBranches->size();
			// Children wait here because appending to pvecBranches at once could move its storage
			// and leave c_rkParent dangling.
			std::vector<SBranch> vecChildren;
			for (size_t uParent = uParentsBegin; uParent < c_uParentsEnd; ++uParent)
			{
				const SBranch& c_rkParent = (*pvecBranches)[uParent];
				const long     c_lCount   = std::clamp(std::lround(Vary(rkRandom, c_rkLevel.kCount)), 0L, long(STreeDescription::MAX_CHILDREN));
				const float    c_fAzimuth = rkRandom.Unit() * 2.0f * c_fPi;
				for (long k = 0; k < c_lCount; ++k)
				{
					// Each child has its own slot and wanders 0.35 of a slot to either side, so
					// neighbours keep their order: with 4 children the first lies between 0.0375
					// and 0.2125, the second between 0.2875 and 0.4625.
					const float c_fAlong = std::clamp((float(k) + 0.5f + 0.35f * rkRandom.Signed()) / float(c_lCount), 0.0f, 1.0f);
					const float t        = c_rkLevel.fStart + (c_rkLevel.fEnd - c_rkLevel.fStart) * c_fAlong;
					SV3   p, d;
					float r = 0.0f;
					SampleBranch(c_rkParent, t, &p, &d, &r);
					const SV3   u       = AnyPerpendicular(d);
					const SV3   w       = Cross(d, u);
					// Successive children turn by the golden angle, about 137.5 degrees, so they
					// spread around the parent without lining up; the jitter is up to 0.3 radians.
					const float c_fTurn = c_fAzimuth + float(k) * c_fGoldenAngle + 0.3f * rkRandom.Signed();
					const SV3   kSide   = u * std::cos(c_fTurn) + w * std::sin(c_fTurn);
					// Degrees away from the parent's direction: 0 continues along it, 90 stands
					// straight out, 180 points back towards the base.
					const float c_fOff  = std::clamp(Vary(rkRandom, c_rkLevel.kAngle), 0.0f, 180.0f) * (c_fPi / 180.0f);
					const SV3   kDir    = Normalize(d * std::cos(c_fOff) + kSide * std::sin(c_fOff), kSide);
					const float c_fLen  = std::max(0.001f * fHeight, c_rkParent.fLength * Vary(rkRandom, c_rkLevel.kLength) *
					                                                     ProfileFactor(c_rkLevel.eProfile, c_fAlong));
					// The upper bound is raised to the lower one where the parent is thinner than
					// the minimum, since std::clamp needs its bounds in order. Otherwise a child
					// is no thicker than its parent at that point.
					const float c_fRad  = std::clamp(r * Vary(rkRandom, c_rkLevel.kRadius), 0.0001f * fHeight, std::max(r, 0.0001f * fHeight));
					if (!Count(c_rkLevel))
						return false;
					SBranch kChild;
					kChild.iLevel = int(lv);
					GrowSpine(rkRandom, c_rkLevel, p, kDir, c_fLen, c_fRad, &kChild);
					vecChildren.push_back(std::move(kChild));
				}
			}
			uParentsBegin = c_uParentsEnd;
			for (SBranch& rkChild : vecChildren)
				pvecBranches->push_back(std::move(rkChild));
		}
		return true;
	}

	// Puts crossed blades along each branch of the frond level, one piece per branch. Pieces are
	// added in shuffled order, so the prefix drawn at a coarser level is a scattering over the
	// tree and not one side of it.
	bool BuildFronds(const STreeDescription& c_rkDescription, CTreeRandom& rkRandom, float fScale, const std::vector<SBranch>& c_rvecBranches,
	                 STreeIndexedPart& rkPart, std::string* pstrError)
	{
		const STreeFronds& c_rkFronds = c_rkDescription.kFronds;
		std::vector<const SBranch*> vecCarriers;
		for (const SBranch& c_rkBranch : c_rvecBranches)
			if (c_rkBranch.iLevel == c_rkFronds.iLevel)
				vecCarriers.push_back(&c_rkBranch);
		const std::vector<uint32_t> c_vecOrder = ShuffledOrder(rkRandom, vecCarriers.size());

		std::vector<uint16_t> vecMarks;	// after each frond
		for (uint32_t uIndex : c_vecOrder)
		{
			const SBranch& c_rkBranch   = *vecCarriers[uIndex];
			const int      c_iSegments  = int(c_rkBranch.vecSpine.size()) - 1;
			const float    c_fWidth     = std::max(0.01f, Vary(rkRandom, c_rkFronds.kWidth)) * fScale;
			const float    c_fPhase     = rkRandom.Unit() * c_fPi;
			std::vector<uint16_t> vecPiece;
			for (int b = 0; b < c_rkFronds.iBlades; ++b)
			{
				const size_t c_uFirst = rkPart.VertexCount();
				if (c_uFirst + size_t(c_iSegments + 1) * 2 > c_uMaxIndex)
				{
					*pstrError = "the fronds need more than 65535 vertices";
					return false;
				}
				// Blades share half a turn evenly, as a blade reaches to both sides of the spine:
				// two blades stand at 0 and 90 degrees, three at 0, 60 and 120.
				const float c_fTurn = c_fPhase + c_fPi * float(b) / float(c_rkFronds.iBlades);
				std::vector<uint16_t> vecBlade;
				for (int s = 0; s <= c_iSegments; ++s)
				{
					const SV3   d      = c_rkBranch.vecDirection[s];
					const SV3   u      = c_rkBranch.vecSide[s];
					const SV3   kSide  = u * std::cos(c_fTurn) + Cross(d, u) * std::sin(c_fTurn);
					const SV3   n      = Normalize(Cross(d, kSide));
					const float c_fAt  = float(s) / float(c_iSegments);
					// The half width narrows with the square of the distance: full at the base,
					// 0.85 halfway, 0.4 at the tip.
					const float c_fHalf = 0.5f * c_fWidth * (1.0f - 0.6f * c_fAt * c_fAt);
					// The base of the blade takes the region's bottom edge and the tip its top
					// edge, as v runs down the image.
					const float v      = c_rkFronds.afRegion[3] - (c_rkFronds.afRegion[3] - c_rkFronds.afRegion[1]) * c_fAt;
					AddVertex(rkPart, c_rkBranch.vecSpine[s] - kSide * c_fHalf, n, c_rkFronds.afColour, c_rkFronds.afRegion[0], v);
					AddVertex(rkPart, c_rkBranch.vecSpine[s] + kSide * c_fHalf, n, c_rkFronds.afColour, c_rkFronds.afRegion[2], v);
					vecBlade.push_back(uint16_t(c_uFirst + size_t(s) * 2));
					vecBlade.push_back(uint16_t(c_uFirst + size_t(s) * 2 + 1));
				}
				JoinStrip(vecPiece, vecBlade);
			}
			if (!AddPiece(rkPart, vecPiece))
			{
				*pstrError = "the fronds need more than 65535 strip indices";
				return false;
			}
			vecMarks.push_back(PartMark(rkPart));
		}
		// Without a carrying branch there is no mark to read, so the part gets no levels and this
		// is no failure.
		if (vecMarks.empty())
			return true;
		rkPart.iLevels = c_rkFronds.iLods;
		// Level l ends at the mark of its last kept frond: 10 fronds keep 10, 5 and 3, which reads
		// marks 9, 4 and 2.
		for (int l = 0; l < c_rkFronds.iLods; ++l)
			PushLevel(rkPart, vecMarks[HalvedCount(vecMarks.size(), l) - 1]);
		return true;
	}

	// A leaf as grown, before it is copied into levels of detail. The colour is still unlit and
	// may exceed 1; wSizeClass indexes vecSizeClasses (0 small, 1 plain, 2 large).
	struct SLeafSeed
	{
		SV3      kCentre;
		float    afColour[3];
		uint16_t wCluster;
		uint16_t wSizeClass;
	};

	bool BuildLeaves(const STreeDescription& c_rkDescription, CTreeRandom& rkRandom, float fScale, const std::vector<SBranch>& c_rvecBranches,
	                 std::vector<SLeafSeed>* pvecLeaves, std::string* pstrError)
	{
		const STreeLeaves& c_rkLeaves = c_rkDescription.kLeaves;
		for (const SBranch& c_rkBranch : c_rvecBranches)
		{
			if (c_rkBranch.iLevel != c_rkLeaves.iLevel)
				continue;
			const long c_lCount = std::clamp(std::lround(Vary(rkRandom, c_rkLeaves.kCount)), 0L, long(STreeDescription::MAX_LEAVES_PER_BRANCH));
			for (long k = 0; k < c_lCount; ++k)
			{
				if (pvecLeaves->size() >= c_uMaxIndex)
				{
					*pstrError = "more than 65535 leaves";
					return false;
				}
				SV3   p, d;
				float r = 0.0f;
				// Leaves sit on the outer three quarters of the branch, leaving the first quarter
				// bare.
				SampleBranch(c_rkBranch, 0.25f + 0.75f * rkRandom.Unit(), &p, &d, &r);
				const SV3   u       = AnyPerpendicular(d);
				const float c_fTurn = rkRandom.Unit() * 2.0f * c_fPi;
				const SV3   kOut    = u * std::cos(c_fTurn) + Cross(d, u) * std::sin(c_fTurn);
				SLeafSeed   kLeaf;
				// The offset starts at the branch's radius, so a leaf's centre is not buried
				// inside the wood.
				kLeaf.kCentre         = p + kOut * (r + c_rkLeaves.fSpread * fScale * rkRandom.Unit());
				const float c_fShade  = 1.0f + c_rkLeaves.fColourVariance * rkRandom.Signed();
				// Green gets a second, half as strong variation on top of the common shade, so
				// leaves differ in hue and not just in brightness.
				const float c_fGreen  = 1.0f + 0.5f * c_rkLeaves.fColourVariance * rkRandom.Signed();
				kLeaf.afColour[0]     = c_rkLeaves.afColour[0] * c_fShade;
				kLeaf.afColour[1]     = c_rkLeaves.afColour[1] * c_fShade * c_fGreen;
				kLeaf.afColour[2]     = c_rkLeaves.afColour[2] * c_fShade;
				kLeaf.wCluster        = uint16_t(rkRandom.Below(uint32_t(c_rkLeaves.vecClusters.size())));
				// Without size variance no draw is taken here, so turning the variance on changes
				// the leaves that follow as well.
				kLeaf.wSizeClass      = uint16_t(c_rkLeaves.fSizeVariance > 0.0f ? rkRandom.Below(3) : 1);
				pvecLeaves->push_back(kLeaf);
			}
		}
		return true;
	}

	SV3 TransformPoint(const float* c_pM, SV3 p)
	{
		// Row vector times matrix: the translation is in elements 12 .. 14, and the fourth column
		// is not read.
		return {p.x * c_pM[0] + p.y * c_pM[4] + p.z * c_pM[8] + c_pM[12], p.x * c_pM[1] + p.y * c_pM[5] + p.z * c_pM[9] + c_pM[13],
		        p.x * c_pM[2] + p.y * c_pM[6] + p.z * c_pM[10] + c_pM[14]};
	}
	SV3 TransformNormal(const float* c_pM, SV3 n)
	{
		// Leaves the translation out, as a normal has no position, and restores unit length. A
		// normal the matrix squashes to almost nothing keeps its old value.
		return Normalize({n.x * c_pM[0] + n.y * c_pM[4] + n.z * c_pM[8], n.x * c_pM[1] + n.y * c_pM[5] + n.z * c_pM[9],
		                  n.x * c_pM[2] + n.y * c_pM[6] + n.z * c_pM[10]},
		                 n);
	}
	// Works in place and keeps the sizes, so pointers into other arrays stay good. The normals,
	// when given, must run parallel to the points.
	void TransformArrays(const float* c_pM, std::vector<float>& rvecPoints, std::vector<float>* pvecNormals)
	{
		for (size_t i = 0; i + 2 < rvecPoints.size(); i += 3)
		{
			const SV3 p = TransformPoint(c_pM, {rvecPoints[i], rvecPoints[i + 1], rvecPoints[i + 2]});
			rvecPoints[i] = p.x, rvecPoints[i + 1] = p.y, rvecPoints[i + 2] = p.z;
			if (pvecNormals)
			{
				std::vector<float>& rvecN = *pvecNormals;
				const SV3 n = TransformNormal(c_pM, {rvecN[i], rvecN[i + 1], rvecN[i + 2]});
				rvecN[i] = n.x, rvecN[i + 1] = n.y, rvecN[i + 2] = n.z;
			}
		}
	}

	void ExtendBox(float afBox[6], const std::vector<float>& c_rvecPoints, float fPad, bool* pbAny)
	{
		for (size_t i = 0; i + 2 < c_rvecPoints.size(); i += 3)
			for (int a = 0; a < 3; ++a)
			{
				const float c_fLo = c_rvecPoints[i + a] - fPad, c_fHi = c_rvecPoints[i + a] + fPad;
				afBox[a]     = *pbAny ? std::min(afBox[a], c_fLo) : c_fLo;
				afBox[a + 3] = *pbAny ? std::max(afBox[a + 3], c_fHi) : c_fHi;
				// The flag goes up after the third axis, so the first point sets all six values
				// instead of being compared with whatever the box held. It carries over between
				// calls, and without points the box is left alone.
				if (a == 2)
					*pbAny = true;
			}
	}

	// Packs the vertex colours and builds the pointer tables over the index arrays. It has to run
	// after the last piece is added, because growing or copying those arrays later would leave the
	// pointers behind.
	void FinishPart(STreeIndexedPart& rkPart, bool bStatic, const float* c_pLight)
	{
		const size_t c_uCount = rkPart.VertexCount();
		rkPart.vecColours.resize(c_uCount);
		for (size_t i = 0; i < c_uCount; ++i)
			rkPart.vecColours[i] = LitColour(&rkPart.vecBaseColours[i * 3],
			                                 {rkPart.vecNormals[i * 3], rkPart.vecNormals[i * 3 + 1], rkPart.vecNormals[i * 3 + 2]}, bStatic, c_pLight);
		rkPart.vecStripStart.assign(1, rkPart.vecStrip.data());
		rkPart.vecSeparateStarts.clear();
		size_t uAt = 0;
		for (uint16_t wLength : rkPart.vecSeparateLengths)
		{
			rkPart.vecSeparateStarts.push_back(rkPart.vecSeparateIndices.data() + uAt);
			uAt += wLength;
		}
	}
}

// Expects a fresh pkOut, since the stages append to its arrays. On false pstrError is set and
// pkOut may be half filled, so the caller must drop it.
bool GrowTree(const STreeDescription& c_rkDescription, const STreeGrowth& c_rkGrowth, STreeComputed* pkOut, std::string* pstrError)
{
	// Written as not greater than zero so that a NaN size is refused too; the size divides the
	// height below.
	if (c_rkDescription.vecLevels.empty() || !(c_rkDescription.fSize > 0.0f))
	{
		*pstrError = "no tree description";
		return false;
	}
	// Going through uint32_t keeps a negative seed from being sign-extended: -1 becomes
	// 4294967295.
	CTreeRandom kRandom(uint64_t(uint32_t(c_rkGrowth.iSeed)));
	// The draw is taken even when the variance is 0, so changing the variance does not shift the
	// draws of later stages.
	const float c_fHeight = std::max(0.01f, c_rkGrowth.fSize + c_rkGrowth.fVariance * kRandom.Signed());
	// Carries the description's own units over to the grown size: a description of 10 units grown
	// to 12 scales frond widths, leaf cards and collision objects by 1.2.
	const float c_fScale  = c_fHeight / c_rkDescription.fSize;
	pkOut->fHeight        = c_fHeight;
	pkOut->fScale         = c_fScale;

	std::vector<SBranch> vecBranches;
	if (!GrowBranches(c_rkDescription, kRandom, c_fHeight, &vecBranches, pstrError))
		return false;

	// Branches: level l of detail keeps the branch levels 0 .. K(l), K falling from the last to 0.
	STreeIndexedPart& rkBranches = pkOut->kBranches;
	rkBranches.bComposite        = c_rkGrowth.bCompositeStrips;
	std::vector<uint16_t> vecAfterLevel;
	if (!BuildBranchGeometry(c_rkDescription, vecBranches, rkBranches, &vecAfterLevel, pstrError))
		return false;
	const int c_iLevels = int(c_rkDescription.vecLevels.size());
	const int c_iLods   = std::min(c_rkDescription.iBranchLods, c_iLevels);
	rkBranches.iLevels  = c_iLods;
	for (int l = 0; l < c_iLods; ++l)
	{
		// Spreads the kept depth evenly from all levels down to the trunk alone: 4 branch levels
		// over 3 levels of detail keep up to level 3, 1 and 0. A single level of detail is taken
		// apart because the formula would divide by zero.
		const int c_iKeep = c_iLods == 1 ? c_iLevels - 1 : (c_iLevels - 1) - int(std::lround(float(l) * float(c_iLevels - 1) / float(c_iLods - 1)));
		PushLevel(rkBranches, vecAfterLevel[size_t(c_iKeep)]);
	}

	pkOut->kFronds.bComposite = c_rkGrowth.bCompositeStrips;
	if (c_rkDescription.kFronds.bEnabled && !BuildFronds(c_rkDescription, kRandom, c_fScale, vecBranches, pkOut->kFronds, pstrError))
		return false;

	std::vector<SLeafSeed> vecLeaves;
	if (c_rkDescription.kLeaves.bEnabled && !BuildLeaves(c_rkDescription, kRandom, c_fScale, vecBranches, &vecLeaves, pstrError))
		return false;

	// Leaf normals point away from the middle of the crown.
	SV3 kCrown;
	for (const SLeafSeed& c_rkLeaf : vecLeaves)
		kCrown = kCrown + c_rkLeaf.kCentre * (1.0f / float(vecLeaves.size()));
	const STreeLeaves& c_rkLeaves = c_rkDescription.kLeaves;
	pkOut->iClusters              = int(c_rkLeaves.vecClusters.size());
	pkOut->afCardSize[0]          = c_rkLeaves.fWidth * c_fScale;
	pkOut->afCardSize[1]          = c_rkLeaves.fHeight * c_fScale;
	pkOut->vecSizeClasses         = {1.0f - c_rkLeaves.fSizeVariance, 1.0f, 1.0f + c_rkLeaves.fSizeVariance};
	for (const STreeLeafCluster& c_rkCluster : c_rkLeaves.vecClusters)
	{
		const float* r = c_rkCluster.afRegion;
		// Corner order is top right, top left, bottom left, bottom right, eight floats per
		// cluster; it must match the order of the card corners.
		pkOut->vecClusterTexCoords.insert(pkOut->vecClusterTexCoords.end(), {r[2], r[1], r[0], r[1], r[0], r[3], r[2], r[3]});
	}
	if (!vecLeaves.empty())
	{
		// One shuffle serves every level, so the leaves of a coarser level are a subset of the
		// richer one and none jump to new places when the level changes.
		const std::vector<uint32_t> c_vecOrder = ShuffledOrder(kRandom, vecLeaves.size());
		for (int l = 0; l < c_rkLeaves.iLods; ++l)
		{
			STreeLeafLevel kLevel;
			const size_t   c_uCount = HalvedCount(vecLeaves.size(), l);
			// Fewer cards grow so that the total leaf area stays about the same: keeping 25 of 100
			// leaves gives a scale of 2, four times the area each. The cap of 4 is reached at one
			// leaf in sixteen.
			kLevel.fCardScale       = std::min(4.0f, std::sqrt(float(vecLeaves.size()) / float(c_uCount)));
			for (size_t i = 0; i < c_uCount; ++i)
			{
				const SLeafSeed& c_rkLeaf = vecLeaves[c_vecOrder[i]];
				const SV3        n        = Normalize(c_rkLeaf.kCentre - kCrown);
				kLevel.vecCentres.insert(kLevel.vecCentres.end(), {c_rkLeaf.kCentre.x, c_rkLeaf.kCentre.y, c_rkLeaf.kCentre.z});
				kLevel.vecNormals.insert(kLevel.vecNormals.end(), {n.x, n.y, n.z});
				kLevel.vecColours.push_back(LitColour(c_rkLeaf.afColour, n, c_rkGrowth.abStaticLight[2], c_rkGrowth.pLight));
				// Packs level, cluster and size class into one number: with 4 clusters, level 1,
				// cluster 2 and size 2 give (4 + 2) * 3 + 2 = 20. The texture pointers at the end
				// take it apart again, so both must change together.
				kLevel.vecCornerSet.push_back(uint16_t((l * pkOut->iClusters + c_rkLeaf.wCluster) * 3 + c_rkLeaf.wSizeClass));
			}
			pkOut->vecLeafLevels.push_back(std::move(kLevel));
		}
	}

	// Colours are baked from the normals as grown, ahead of the transform below, like those of the
	// leaves above.
	FinishPart(rkBranches, c_rkGrowth.abStaticLight[0], c_rkGrowth.pLight);
	FinishPart(pkOut->kFronds, c_rkGrowth.abStaticLight[1], c_rkGrowth.pLight);

	pkOut->vecCollisionObjects = c_rkDescription.vecCollisionObjects;
	for (STreeCollisionObject& rkObject : pkOut->vecCollisionObjects)
		for (int i = 0; i < 3; ++i)
		{
			rkObject.afPosition[i] *= c_fScale;
			rkObject.afDimensions[i] *= c_fScale;
		}

	// Comes before the bounding box and the self-shadow coordinates, because both are measured on
	// the moved geometry.
	if (c_rkGrowth.pTransform)
	{
		const float* c_pM = c_rkGrowth.pTransform;
		TransformArrays(c_pM, rkBranches.vecCoords, &rkBranches.vecNormals);
		TransformArrays(c_pM, pkOut->kFronds.vecCoords, &pkOut->kFronds.vecNormals);
		for (STreeLeafLevel& rkLevel : pkOut->vecLeafLevels)
			TransformArrays(c_pM, rkLevel.vecCentres, &rkLevel.vecNormals);
		for (STreeCollisionObject& rkObject : pkOut->vecCollisionObjects)
		{
			const SV3 p = TransformPoint(c_pM, {rkObject.afPosition[0], rkObject.afPosition[1], rkObject.afPosition[2]});
			rkObject.afPosition[0] = p.x, rkObject.afPosition[1] = p.y, rkObject.afPosition[2] = p.z;
		}
	}

	// The box holds every card at its largest.
	bool bAny = false;
	ExtendBox(pkOut->afBoundingBox, rkBranches.vecCoords, 0.0f, &bAny);
	ExtendBox(pkOut->afBoundingBox, pkOut->kFronds.vecCoords, 0.0f, &bAny);
	for (const STreeLeafLevel& c_rkLevel : pkOut->vecLeafLevels)
	{
		// Half the card's diagonal covers the card whichever way it turns: a 3 by 4 card has 2.5,
		// times a largest size of 1.2 and a card scale of 2 makes 6 units.
		const float c_fPad = 0.5f * std::hypot(pkOut->afCardSize[0], pkOut->afCardSize[1]) * pkOut->vecSizeClasses[2] * c_rkLevel.fCardScale;
		ExtendBox(pkOut->afBoundingBox, c_rkLevel.vecCentres, c_fPad, &bAny);
	}

	// The self-shadow image lies over the tree from above.
	const float* c_pBox = pkOut->afBoundingBox;
	for (STreeIndexedPart* pkPart : {&rkBranches, &pkOut->kFronds})
	{
		pkPart->vecTexCoords1.resize(pkPart->VertexCount() * 2);
		for (size_t i = 0; i < pkPart->VertexCount(); ++i)
			for (int a = 0; a < 2; ++a)
			{
				const float c_fSpan = c_pBox[3 + a] - c_pBox[a];
				// Places x and y within the box as 0 .. 1. A box with no extent on an axis gives 0
				// instead of a division by zero.
				pkPart->vecTexCoords1[i * 2 + a] = c_fSpan > 0.0f ? (pkPart->vecCoords[i * 3 + a] - c_pBox[a]) / c_fSpan : 0.0f;
			}
	}

	const STreeBillboard& c_rkBillboard = c_rkDescription.kBillboard;
	if (c_rkBillboard.bEnabled)
	{
		const float* r = c_rkBillboard.afRegion;
		// The views lie side by side in the region: with u from 0 to 0.5 and two views, the first
		// takes 0 .. 0.25 and the second 0.25 .. 0.5.
		for (int v = 0; v < c_rkBillboard.iViews; ++v)
		{
			const float c_fU0 = r[0] + (r[2] - r[0]) * float(v) / float(c_rkBillboard.iViews);
			const float c_fU1 = r[0] + (r[2] - r[0]) * float(v + 1) / float(c_rkBillboard.iViews);
			pkOut->vecBillboardTexCoords.insert(pkOut->vecBillboardTexCoords.end(), {c_fU0, r[3], c_fU1, r[3], c_fU1, r[1], c_fU0, r[1]});
		}
	}

	// Must come after all texture coordinates are made and touch each array once, as a second flip
	// would undo the first. The odd elements are the v values, so 0.25 becomes 0.75.
	if (c_rkGrowth.bTextureFlip)
	{
		auto Flip = [](std::vector<float>& rvec) {
			for (size_t i = 1; i < rvec.size(); i += 2)
				rvec[i] = 1.0f - rvec[i];
		};
		Flip(rkBranches.vecTexCoords0);
		Flip(rkBranches.vecTexCoords1);
		Flip(pkOut->kFronds.vecTexCoords0);
		Flip(pkOut->kFronds.vecTexCoords1);
		Flip(pkOut->vecClusterTexCoords);
		Flip(pkOut->vecBillboardTexCoords);
	}
	for (STreeLeafLevel& rkLevel : pkOut->vecLeafLevels)
	{
		rkLevel.vecTexCoordPointers.clear();
		// Undoes the corner set number: 20 / 3 = 6, and 6 % 4 clusters = cluster 2. Size and level
		// drop out, as they change a card's corners but not its image. The pointers lead into
		// pkOut's own array, which must not grow afterwards.
		for (uint16_t wSet : rkLevel.vecCornerSet)
			rkLevel.vecTexCoordPointers.push_back(&pkOut->vecClusterTexCoords[size_t((wSet / 3) % uint16_t(pkOut->iClusters)) * 8]);
	}
	return true;
}
