/*
 * Turns a tree description into vertex and index buffers once, then draws it at many positions
 * from those same buffers. Loading computes the tree, reads its box, materials and images, and
 * builds strip buffers for branches and fronds plus one leaf buffer per detail level; MakeInstance
 * hands these to further wrappers that keep their own position. Drawing takes two steps: a setup
 * call binds a tree type's textures and vertex format, and for strips its buffers, then the
 * matching render call places one tree and draws its current level. Leaf positions are written at
 * a level's first draw and reused by the sharing wrappers until ClearLeafLevels. OnRender runs the
 * whole order for a single tree.
 */
#include "world/SpeedTreeWrapper.h"

#include "base/Debug.h"
#include "base/Timer.h"
#include "graphics/Camera.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/treekit/SpeedTreeRT.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

// Receives what GetGeometry reports. Each wrapper has its own record, instances included, and
// later calls overwrite the parts they ask for, so methods fetch the part they need again before
// reading it.
struct CSpeedTreeWrapper::SGeometryRecord
{
	CSpeedTreeRT::SGeometry kGeometry;
};

namespace
{
	// Position 12 bytes, colour 4 and two texture pairs of 8 make the 32 bytes of SBranchVertex.
	// The second pair carries the packed normal and the wind value when the tree is built for the
	// programs.
	constexpr uint32_t c_dwBranchFVF    = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
	// Set 1 is widened to four floats for the normal and the wind value: 12 + 4 + 8 + 16 = 40
	// bytes. The first 24 bytes match the fixed-function leaf vertex, which lets both layouts
	// share the writing code.
	constexpr uint32_t c_dwLeafProgramFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT4, 1);
	// The formats of the trees built for the fixed-function device (declaration objects).
	const uint32_t     c_dwBranchDeclaration = c_dwBranchFVF;
	const uint32_t     c_dwLeafDeclaration   = PDT_FVF;
	// The wind matrix a branch or frond vertex takes (of the tree's own set), and the most of it a
	// vertex takes (at the top of the tree; none at its root).
	constexpr float    c_fBranchWindIndex = 0.0f;
	// Kept below 1 because the weight is added to a whole matrix number: 2 + 0.999 still has whole
	// part 2, whereas a weight of 1 would read as matrix 3 with no weight.
	constexpr float    c_fMaxWindWeight   = 0.999f;
	// LoadTree copies this into the tree and builds its buffers to match, so a later change
	// affects trees loaded afterwards and leaves existing ones, with their instances, in the
	// layout they have.
	bool s_bVertexPrograms = true;
	constexpr uint32_t c_dwBillboardFVF = D3DFVF_XYZ | D3DFVF_TEX1;
	constexpr int      c_aiLeafCorners[6] = {0, 1, 2, 0, 2, 3};	// two triangles over the card's corners

	bool s_bSelfShadow = false;

	// The folder of a path, its last separator included; "" without one. At most 1023
	// characters are kept.
	std::string __GetPathDirectory(const char* c_szPath)
	{
		// A null path counts as an empty one, which gives an empty folder.
		const std::string c_str = c_szPath ? c_szPath : "";
		const size_t c_uSlash = c_str.find_last_of("/\\");
		if (c_uSlash == std::string::npos)
			return std::string();
		// The + 1 turns the separator's position into a length that includes it: in "a/b" the
		// separator is at 1, so two characters, "a/", are kept.
		return c_str.substr(0, std::min<size_t>(c_uSlash + 1, 1023));
	}

	void __CopyMaterial(const CSpeedTreeRT::SMaterial& c_rkFrom, CSpeedTreeWrapper::SMaterial* pkTo)
	{
		for (int i = 0; i < 3; ++i)
		{
			pkTo->afDiffuse[i]  = c_rkFrom.afDiffuse[i];
			pkTo->afAmbient[i]  = c_rkFrom.afAmbient[i];
			pkTo->afSpecular[i] = c_rkFrom.afSpecular[i];
			pkTo->afEmissive[i] = c_rkFrom.afEmissive[i];
		}
		// The source supplies three channels per colour, so the fourth is set to opaque here.
		pkTo->afDiffuse[3] = pkTo->afAmbient[3] = pkTo->afSpecular[3] = pkTo->afEmissive[3] = 1.0f;
		pkTo->fPower = c_rkFrom.fShininess;
	}

	uint32_t __AlphaReference(float fAlphaTest)
	{
		// The fraction is cut off after clamping, so 84.7 becomes 84 and 300 becomes 255. Clamping
		// comes first because converting a negative or too large float to an unsigned integer is
		// undefined.
		return uint32_t(std::clamp(fAlphaTest, 0.0f, 255.0f));
	}
}

// Read each time branches are set up, so the change shows at the next SetupBranchForTreeType
// without rebuilding a buffer.
void CSpeedTreeWrapper::SetSelfShadow(bool bOn) { s_bSelfShadow = bOn; }
void CSpeedTreeWrapper::SetVertexPrograms(bool bOn) { s_bVertexPrograms = bOn; }
bool CSpeedTreeWrapper::IsVertexPrograms()          { return s_bVertexPrograms; }

// Packs a direction into one float by projecting it onto an octahedron and storing the two
// remaining coordinates as 11-bit numbers, x times 2048 plus y. The largest result, 2047 * 2048 +
// 2047 = 4194303, is below 2^24, so a float holds each value exactly. The input need not have unit
// length.
float CSpeedTreeWrapper::PackNormal(const float* c_pfNormal)
{
	float x = c_pfNormal[0], y = c_pfNormal[1];
	const float z = c_pfNormal[2];
	const float c_fSum = std::fabs(x) + std::fabs(y) + std::fabs(z);
	// Written as a negated comparison so that a NaN sum is caught along with zero; both would
	// spoil the divisions below. The value returned is what (0, 0, 1) packs to, since 0.5 * 2047 =
	// 1023.5 rounds to 1024.
	if (!(c_fSum > 0.0f) || !std::isfinite(c_fSum))
		return float(1024 * 2048 + 1024);	// straight up
	x /= c_fSum;
	y /= c_fSum;
	// The lower half of the octahedron is folded over the outer corners of the square, otherwise
	// up and down would pack alike. (0, 0, -1) becomes (1, 1) and packs to 4194303. Both new
	// values are computed before x and y are replaced, as each needs the other's old one.
	if (z < 0.0f)
	{
		const float c_fX = (1.0f - std::fabs(y)) * (x >= 0.0f ? 1.0f : -1.0f);
		const float c_fY = (1.0f - std::fabs(x)) * (y >= 0.0f ? 1.0f : -1.0f);
		x = c_fX;
		y = c_fY;
	}
	const auto c_fnQuantise = [](float f) { return std::clamp(std::lround((f * 0.5f + 0.5f) * 2047.0f), 0L, 2047L); };
	return float(c_fnQuantise(x) * 2048 + c_fnQuantise(y));
}

CSpeedTreeWrapper::CSpeedTreeWrapper()
	: m_pkSpeedTree(std::make_unique<CSpeedTreeRT>()),
	  m_pkGeometry(std::make_unique<SGeometryRecord>()),
	  m_pvecLeafFilled(std::make_shared<std::vector<uint8_t>>())
{
	// MakeInstance repeats these two settings, because it replaces the tree object they are made
	// on here.
	m_pkSpeedTree->SetWindStrength(1.0f);
	m_pkSpeedTree->SetLocalMatrices(0, 4);
}

// The tree pointer can be null here: MakeInstance deletes a wrapper whose library instance could
// not be made.
CSpeedTreeWrapper::~CSpeedTreeWrapper()
{
	// Buffers, records and images are shared: whichever of the main tree and its instances goes
	// last frees them.
	if (m_pkSpeedTree)
		m_pkSpeedTree->DeleteTransientData();
	m_pkSpeedTree.reset();
	UnregisterCullingSphere();
	ClearCollisionData();
}

bool CSpeedTreeWrapper::IsLeafLevelFilled(uint32_t uLevel) const
{
	// A level beyond the list reads as not filled instead of indexing past its end.
	return uLevel < m_pvecLeafFilled->size() && (*m_pvecLeafFilled)[uLevel] != 0;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool CSpeedTreeWrapper::LoadTree(const char* c_szFileName, const uint8_t* c_pbData, uint32_t uSize, int32_t iSeed, float fSize, float fSizeVariance)
{
	// The layer reads texture coordinates with v running down, as our images do: no flip.
	if (!(c_pbData && uSize && m_pkSpeedTree->LoadTree(c_pbData, uSize)) && !(c_szFileName && m_pkSpeedTree->LoadTree(c_szFileName)))
	{
		// Reached when both sources have failed: the bytes are tried first, and the named file is
		// tried when there are no bytes or they do not load.
		TraceError("SpeedTreeRT Error: %s", CSpeedTreeRT::GetCurrentError());
		return false;
	}
	// The vertex programs light the tree and move it with the wind matrices: the layer then gives
	// the unlit colours and leaves the leaves where they grew.
	m_bProgramVertices = s_bVertexPrograms;
	// Lighting and wind are chosen together from the one flag. Mixing them would, for instance,
	// have the layer move leaves that the wind matrices then move again.
	const CSpeedTreeRT::ELightingMethod c_eLight = m_bProgramVertices ? CSpeedTreeRT::LIGHT_DYNAMIC : CSpeedTreeRT::LIGHT_STATIC;
	const CSpeedTreeRT::EWindMethod     c_eWind  = m_bProgramVertices ? CSpeedTreeRT::WIND_GPU : CSpeedTreeRT::WIND_CPU;
	m_pkSpeedTree->SetBranchLightingMethod(c_eLight);
	m_pkSpeedTree->SetLeafLightingMethod(c_eLight);
	m_pkSpeedTree->SetFrondLightingMethod(c_eLight);
	m_pkSpeedTree->SetBranchWindMethod(c_eWind);
	m_pkSpeedTree->SetLeafWindMethod(c_eWind);
	m_pkSpeedTree->SetFrondWindMethod(c_eWind);
	m_pkSpeedTree->SetNumLeafRockingGroups(1);
	// A negative size or variance keeps the size the tree was loaded with; both must be zero or
	// more for either to be applied.
	if (fSize >= 0.0f && fSizeVariance >= 0.0f)
		m_pkSpeedTree->SetTreeSize(fSize, fSizeVariance);
	if (!m_pkSpeedTree->Compute(nullptr, iSeed, true))
	{
		std::fprintf(stderr, "\nFatal Error, cannot compute tree [%s]\n\n", CSpeedTreeRT::GetCurrentError());
		return false;
	}

	// Elements 0 to 2 are the low corner and 3 to 5 the high one. It has to be read before
	// SetupGeometry, because __WindWeight measures vertex heights against element 5.
	m_pkSpeedTree->GetBoundingBox(m_afBoundingBox);
	m_pkSpeedTree->SetDropToBillboard(true);
	// A static call, so it is not limited to this tree. It is also why leaf positions depend on
	// the view and are written at draw time.
	CSpeedTreeRT::SetCameraFacingLeaves(true);
	__CopyMaterial(m_pkSpeedTree->GetBranchMaterial(), &m_akMaterial[0]);
	__CopyMaterial(m_pkSpeedTree->GetFrondMaterial(), &m_akMaterial[1]);
	__CopyMaterial(m_pkSpeedTree->GetLeafMaterial(), &m_akMaterial[2]);
	const float c_fHeight = m_afBoundingBox[5] - m_afBoundingBox[2];
	// Both distances scale with the tree: a box 10 units high gives a near limit of 20 and a far
	// limit of 90.
	m_pkSpeedTree->SetLodLimits(2.0f * c_fHeight, 9.0f * c_fHeight);

	CSpeedTreeRT::STextures kTextures;
	m_pkSpeedTree->GetTextures(kTextures);
	// The images are looked for beside the tree file. A tree loaded from bytes still needs its
	// file name for this; without one the folder is empty and the bare image names are used.
	const std::string c_strFolder = __GetPathDirectory(c_szFileName);
	m_pkBranchImage    = std::make_shared<CGraphicImageInstance>();
	m_pkShadowImage    = std::make_shared<CGraphicImageInstance>();
	m_pkCompositeImage = std::make_shared<CGraphicImageInstance>();
	// The results are not checked, so a tree with a missing image still loads and is drawn with
	// that texture stage cleared. The three image objects exist either way, which gives instances
	// something to share.
	LoadTreeImage((c_strFolder + kTextures.m_strBranchTextureFilename + ".dds").c_str(), m_pkBranchImage.get());
	if (!kTextures.m_strSelfShadowFilename.empty())
		LoadTreeImage((c_strFolder + kTextures.m_strSelfShadowFilename + ".dds").c_str(), m_pkShadowImage.get());
	if (!kTextures.m_strCompositeFilename.empty())
		LoadTreeImage((c_strFolder + kTextures.m_strCompositeFilename + ".dds").c_str(), m_pkCompositeImage.get());

	SetupGeometry();
	return true;
}

// Starts from full detail, then lets the three builders ask for the levels by number.
void CSpeedTreeWrapper::SetupGeometry()
{
	m_pkSpeedTree->SetLodLevel(1.0f);
	m_pkSpeedTree->GetGeometry(m_pkGeometry->kGeometry, CSpeedTreeRT::GEOMETRY_ALL);
	SetupBranchBuffers();
	SetupFrondBuffers();
	SetupLeafBuffers();
}

void CSpeedTreeWrapper::SetupBranchBuffers() { __BuildStripBuffers(true); }
void CSpeedTreeWrapper::SetupFrondBuffers()  { __BuildStripBuffers(false); }

// The part's vertices once, its strip length per level of detail and one index buffer that
// every level draws from the start of. The buffer is sized for the longest strip of any level
// and filled from that strip, each coarser strip being the start of a richer one; a level
// whose strip names a vertex outside the part gets length 0 and draws nothing.
void CSpeedTreeWrapper::__BuildStripBuffers(bool bBranches)
{
	CSpeedTreeRT::SGeometry& rkGeometry = m_pkGeometry->kGeometry;
	const uint32_t c_uMask = bBranches ? CSpeedTreeRT::GEOMETRY_BRANCHES : CSpeedTreeRT::GEOMETRY_FRONDS;
	const auto     fnPart  = [&]() -> const CSpeedTreeRT::SGeometry::SIndexed& { return bBranches ? rkGeometry.m_sBranches : rkGeometry.m_sFronds; };
	uint32_t&                              ruVertexCount = bBranches ? m_uBranchVertexCount : m_uFrondVertexCount;
	std::vector<uint16_t>&                 rvecLengths   = bBranches ? m_vecBranchStripLengths : m_vecFrondStripLengths;
	std::shared_ptr<CGraphicVertexBuffer>& rpkVertices   = bBranches ? m_pkBranchVertexBuffer : m_pkFrondVertexBuffer;
	std::shared_ptr<CGraphicIndexBuffer>&  rpkIndices    = bBranches ? m_pkBranchIndexBuffer : m_pkFrondIndexBuffer;
	// Emptied first, so that the early returns below leave the part without buffers rather than
	// with those of an earlier build.
	rvecLengths.clear();
	rpkVertices.reset();
	rpkIndices.reset();

	// Level 0 of the wanted part, with -1 for the others. These vertices serve all levels of the
	// part, which is why the strips are checked against this count further down.
	m_pkSpeedTree->GetGeometry(rkGeometry, c_uMask, bBranches ? 0 : -1, bBranches ? -1 : 0, -1);
	const uint32_t c_uCount = fnPart().m_usVertexCount;
	ruVertexCount = c_uCount;
	// Normals and the second texture pair may be missing, as they have substitutes below. Without
	// the other streams no index buffer is made, and __DrawStrip stops when it finds none.
	if (c_uCount < 2 || !fnPart().m_pCoords || !fnPart().m_pColors || !fnPart().m_pTexCoords0)
		return;

	auto pkVertices = std::make_shared<CGraphicVertexBuffer>();
	void* pvLock = nullptr;
	if (!pkVertices->Create(c_uCount, c_dwBranchFVF, D3DUSAGE_WRITEONLY, 1) || !pkVertices->Lock(&pvLock))
		return;
	{
		const CSpeedTreeRT::SGeometry::SIndexed& c_rk = fnPart();
		auto* pkOut = static_cast<SBranchVertex*>(pvLock);
		for (uint32_t i = 0; i < c_uCount; ++i)
		{
			std::copy(c_rk.m_pCoords + 3 * i, c_rk.m_pCoords + 3 * i + 3, pkOut[i].afPosition);
			pkOut[i].dwColor = c_rk.m_pColors[i];
			std::copy(c_rk.m_pTexCoords0 + 2 * i, c_rk.m_pTexCoords0 + 2 * i + 2, pkOut[i].afTexCoord0);
			if (m_bProgramVertices)
			{
				static const float c_afUp[3] = {0.0f, 0.0f, 1.0f};
				pkOut[i].afTexCoord1[0] = PackNormal(c_rk.m_pNormals ? c_rk.m_pNormals + 3 * i : c_afUp);
				// The whole part names the wind matrix and the fraction is the weight: 0 at the
				// root, 0.24975 at half the tree's top height, 0.999 at the top.
				pkOut[i].afTexCoord1[1] = c_fBranchWindIndex + __WindWeight(c_rk.m_pCoords[3 * i + 2]);
			}
			else if (c_rk.m_pTexCoords1)
				std::copy(c_rk.m_pTexCoords1 + 2 * i, c_rk.m_pTexCoords1 + 2 * i + 2, pkOut[i].afTexCoord1);
			else
				pkOut[i].afTexCoord1[0] = pkOut[i].afTexCoord1[1] = 0.0f;
		}
	}
	pkVertices->Unlock();
	// Handed to the member once it is filled and unlocked, so a failed creation or lock leaves the
	// member null.
	rpkVertices = pkVertices;

	const int c_iLevels = bBranches ? m_pkSpeedTree->GetNumBranchLodLevels() : m_pkSpeedTree->GetNumFrondLodLevels();
	std::vector<uint16_t> vecLongest;
	for (int l = 0; l < c_iLevels; ++l)
	{
		m_pkSpeedTree->GetGeometry(rkGeometry, c_uMask, bBranches ? l : -1, bBranches ? -1 : l, -1);
		const CSpeedTreeRT::SGeometry::SIndexed& c_rk = fnPart();
		uint16_t wLength = 0;
		if (c_rk.m_usNumStrips > 0 && c_rk.m_pStripLengths && c_rk.m_pStrips && c_rk.m_pStrips[0])
		{
			wLength = c_rk.m_pStripLengths[0];
			const uint16_t* c_pwStrip = c_rk.m_pStrips[0];
			// An index equal to the count is already outside, since vertices are numbered from 0.
			// One such index would make the device read past the vertex buffer.
			if (std::any_of(c_pwStrip, c_pwStrip + wLength, [c_uCount](uint16_t w) { return w >= c_uCount; }))
				wLength = 0;
			else if (wLength > vecLongest.size())
				vecLongest.assign(c_pwStrip, c_pwStrip + wLength);
		}
		// Pushed even when it is 0, because __DrawStrip uses the level number as the index into
		// this list.
		rvecLengths.push_back(wLength);
	}
	// A strip shorter than the one kept cannot be drawn from its start unless it is its start.
	for (size_t l = 0; l < rvecLengths.size(); ++l)
	{
		// A second pass is needed because the longest strip is known only after all levels were
		// seen. With 5 7 6 8 kept, a level of 5 7 6 can use the first three indices, while 5 6 7
		// would draw other triangles and gets length 0. No length exceeds the kept strip's, so the
		// comparison stays within it.
		m_pkSpeedTree->GetGeometry(rkGeometry, c_uMask, bBranches ? int(l) : -1, bBranches ? -1 : int(l), -1);
		const CSpeedTreeRT::SGeometry::SIndexed& c_rk = fnPart();
		if (rvecLengths[l] && !std::equal(c_rk.m_pStrips[0], c_rk.m_pStrips[0] + rvecLengths[l], vecLongest.begin()))
			rvecLengths[l] = 0;
	}
	if (vecLongest.empty())
		return;
	auto pkIndices = std::make_shared<CGraphicIndexBuffer>();
	// Copy takes bytes, and each index is 16 bits wide, hence the factor 2.
	if (!pkIndices->Create(uint32_t(vecLongest.size()), D3DFMT_INDEX16) || !pkIndices->Copy(uint32_t(vecLongest.size() * 2), vecLongest.data()))
		return;
	rpkIndices = pkIndices;
	// The loops left the record on the last level they asked for; this call asks again without
	// naming one.
	m_pkSpeedTree->GetGeometry(rkGeometry, c_uMask);
}

// One dynamic buffer per leaf level, six vertices a leaf, colours and texture coordinates
// written once; the positions are written when a frame draws the level.
void CSpeedTreeWrapper::SetupLeafBuffers()
{
	CSpeedTreeRT::SGeometry& rkGeometry = m_pkGeometry->kGeometry;
	m_vecLeafBuffers.clear();
	// A negative level count is treated as none.
	const int c_iLevels = std::max(0, m_pkSpeedTree->GetNumLeafLodLevels());
	for (int l = 0; l < c_iLevels; ++l)
	{
		m_pkSpeedTree->GetGeometry(rkGeometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, l);
		const CSpeedTreeRT::SGeometry::SLeaf& c_rk = rkGeometry.m_sLeaves0;
		// The cap bounds the buffer size, and RenderLeaves tests the same limit before it draws.
		const uint32_t c_uLeaves = std::min<uint32_t>(c_rk.m_usLeafCount, LEAF_LIMIT);
		std::shared_ptr<CGraphicVertexBuffer> pkBuffer;
		void* pvLock = nullptr;
		if (c_uLeaves > 0 && c_rk.m_pCenterCoords && c_rk.m_pColors && c_rk.m_pLeafMapTexCoords)
		{
			pkBuffer = std::make_shared<CGraphicVertexBuffer>();
			const uint32_t c_uStride = GetLeafVertexSize();
			if (pkBuffer->Create(6 * c_uLeaves, m_bProgramVertices ? c_dwLeafProgramFVF : PDT_FVF, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0) &&
			    pkBuffer->Lock(&pvLock))
			{
				uint8_t* pbyOut = static_cast<uint8_t*>(pvLock);
				for (uint32_t i = 0; i < c_uLeaves; ++i)
				{
					const float* c_pfTex = c_rk.m_pLeafMapTexCoords[i];
					const float* c_pfCentre = c_rk.m_pCenterCoords + 3 * i;
					for (int v = 0; v < 6; ++v)
					{
						// The two layouts share their first 24 bytes.
						SLeafVertex& rkVertex = *reinterpret_cast<SLeafVertex*>(pbyOut + size_t(6 * i + v) * c_uStride);
						// All six vertices start on the leaf's centre, so the card has no area
						// until RenderLeaves adds the corner offsets.
						std::copy(c_pfCentre, c_pfCentre + 3, rkVertex.afPosition);
						rkVertex.dwColor       = c_rk.m_pColors[i];
						// Two floats a corner: vertex 4 of the leaf is corner 2, so it reads
						// floats 4 and 5. A leaf without coordinates gets zeros.
						rkVertex.afTexCoord[0] = c_pfTex ? c_pfTex[2 * c_aiLeafCorners[v]] : 0.0f;
						rkVertex.afTexCoord[1] = c_pfTex ? c_pfTex[2 * c_aiLeafCorners[v] + 1] : 0.0f;
						if (!m_bProgramVertices)
							continue;
						// Neighbouring leaves rock on different matrices of the tree's set.
						float* pfNormalWind = reinterpret_cast<SLeafProgramVertex&>(rkVertex).afNormalWind;
						// Without normals the leaf is lit as if it faced straight up.
						for (int k = 0; k < 3; ++k)
							pfNormalWind[k] = c_rk.m_pNormals ? c_rk.m_pNormals[3 * i + k] : (k == 2 ? 1.0f : 0.0f);
						// The weight comes from the leaf's centre, not the corner, so all six
						// vertices get the same value and the card moves as one piece. With four
						// matrices, leaf 5 at half the top height gets 1 + 0.24975 = 1.24975.
						pfNormalWind[3] = float(i % CSpeedTreeForest::WIND_MATRIX_COUNT) + __WindWeight(c_pfCentre[2]);
					}
				}
				pkBuffer->Unlock();
			}
			else
				pkBuffer.reset();
		}
		// A level without leaves, or whose buffer failed, still takes its place as null, keeping
		// list positions equal to level numbers.
		m_vecLeafBuffers.push_back(pkBuffer);
	}
	// One flag per level, cleared because the buffers so far hold centres instead of real corner
	// positions.
	m_pvecLeafFilled->assign(m_vecLeafBuffers.size(), 0);
	m_pkSpeedTree->GetGeometry(rkGeometry, CSpeedTreeRT::GEOMETRY_ALL);
}

// ---------------------------------------------------------------------------------------------
// Instances

CSpeedTreeWrapper* CSpeedTreeWrapper::MakeInstance()
{
	// An instance passes the request on to its main tree, so all instances are listed in one place
	// and none has instances of its own.
	if (m_bIsInstance)
		return m_pkMainTree ? m_pkMainTree->MakeInstance() : nullptr;
	auto* pkInstance = new CSpeedTreeWrapper;
	pkInstance->m_bIsInstance = true;
	pkInstance->m_pkSpeedTree->DeleteTransientData();
	pkInstance->m_pkSpeedTree.reset(m_pkSpeedTree->MakeInstance());
	// The library may refuse an instance. The half-made wrapper is deleted before it is listed, so
	// the main tree's list does not change.
	if (!pkInstance->m_pkSpeedTree)
	{
		std::fprintf(stderr, "SpeedTreeRT Error: %s\n", CSpeedTreeRT::GetCurrentError());
		delete pkInstance;
		return nullptr;
	}
	// The constructor made these settings on the tree object that was just replaced, so the new
	// one needs them again.
	pkInstance->m_pkSpeedTree->SetWindStrength(1.0f);
	pkInstance->m_pkSpeedTree->SetLocalMatrices(0, 4);
	{
		float fNear = 0.0f, fFar = 0.0f;
		m_pkSpeedTree->GetLodLimits(fNear, fFar);
		pkInstance->m_pkSpeedTree->SetLodLimits(fNear, fFar);
	}
	pkInstance->m_pkSpeedTree->SetDropToBillboard(m_pkSpeedTree->GetDropToBillboard());
	std::copy(std::begin(m_akMaterial), std::end(m_akMaterial), pkInstance->m_akMaterial);
	// Has to agree with the shared buffers: it decides the vertex format, the leaf stride and
	// which constants are uploaded.
	pkInstance->m_bProgramVertices       = m_bProgramVertices;
	pkInstance->m_pkBranchImage          = m_pkBranchImage;
	pkInstance->m_pkShadowImage          = m_pkShadowImage;
	pkInstance->m_pkCompositeImage       = m_pkCompositeImage;
	pkInstance->m_uBranchVertexCount     = m_uBranchVertexCount;
	pkInstance->m_uFrondVertexCount      = m_uFrondVertexCount;
	pkInstance->m_vecBranchStripLengths  = m_vecBranchStripLengths;
	pkInstance->m_vecFrondStripLengths   = m_vecFrondStripLengths;
	pkInstance->m_pkBranchVertexBuffer   = m_pkBranchVertexBuffer;
	pkInstance->m_pkFrondVertexBuffer    = m_pkFrondVertexBuffer;
	pkInstance->m_pkBranchIndexBuffer    = m_pkBranchIndexBuffer;
	pkInstance->m_pkFrondIndexBuffer     = m_pkFrondIndexBuffer;
	pkInstance->m_vecLeafBuffers         = m_vecLeafBuffers;
	// Shared and not copied, because it describes the shared leaf buffers. Once one wrapper has
	// filled a level, the others draw it without writing it again.
	pkInstance->m_pvecLeafFilled         = m_pvecLeafFilled;
	std::copy(std::begin(m_afBoundingBox), std::end(m_afBoundingBox), pkInstance->m_afBoundingBox);
	// A plain pointer in both directions: neither link keeps the other wrapper alive, so the main
	// tree has to outlive calls that go through this one.
	pkInstance->m_pkMainTree = this;
	m_vecInstances.push_back(pkInstance);
	return pkInstance;
}

// Takes the wrapper out of the list without deleting it; freeing it is left to the caller. False
// means it was not listed here, and then nothing changes.
bool CSpeedTreeWrapper::DeleteInstance(CSpeedTreeWrapper* pkInstance)
{
	const auto it = std::remove(m_vecInstances.begin(), m_vecInstances.end(), pkInstance);
	// Tested before the erase, which invalidates the iterator.
	const bool c_bListed = it != m_vecInstances.end();
	m_vecInstances.erase(it, m_vecInstances.end());
	return c_bListed;
}

CSpeedTreeWrapper** CSpeedTreeWrapper::GetInstances(uint32_t* puCount)
{
	*puCount = uint32_t(m_vecInstances.size());
	// Points into the list itself, so it holds until MakeInstance or DeleteInstance next changes
	// the list. An empty list gives null and a count of 0.
	return m_vecInstances.empty() ? nullptr : m_vecInstances.data();
}

// ---------------------------------------------------------------------------------------------
// Placement, bounds, collision

void CSpeedTreeWrapper::SetPosition(float x, float y, float z)
{
	// Stored first, because the bounding sphere and the collision shapes are worked out from this
	// copy. The tree object gets its own copy below, which SetWorldTransform reads when drawing.
	m_afPosition[0] = x;
	m_afPosition[1] = y;
	m_afPosition[2] = z;
	m_pkSpeedTree->SetTreePosition(x, y, z);
	CGraphicObjectInstance::SetPosition(x, y, z);
	// Must come before the bounding box update, which sends its corners through the transform.
	UpdateTransform();
	OnUpdateBoundingBox();
	UpdateCollisionData(nullptr);
	if (GetCullingNode())
		UpdateCullingSphere();
}

// The centre sits half the box height above the tree's position, and the radius is nine tenths of
// half the box diagonal. A box of 6 by 6 by 7 has diagonal 11, so the radius is 4.95 and the
// centre lies 3.5 above the ground point.
void CSpeedTreeWrapper::GetBoundingSphere(SVector3* pv3Center, float* pfRadius)
{
	const float* b = m_afBoundingBox;
	*pv3Center = SVector3(m_afPosition[0], m_afPosition[1], m_afPosition[2] + (b[5] - b[2]) * 0.5f);
	const SVector3 c_kDiagonal(b[3] - b[0], b[4] - b[1], b[5] - b[2]);
	*pfRadius = Vec3Length(c_kDiagonal) * 0.5f * 0.9f;
}

// Centres the box on the tree's position sideways and stands it on the ground, then takes the
// extremes of its eight transformed corners, which gives an axis-aligned box even under a rotated
// transform.
void CSpeedTreeWrapper::OnUpdateBoundingBox()
{
	const float* b = m_afBoundingBox;
	const float c_fW = (b[3] - b[0]) * 0.5f, c_fD = (b[4] - b[1]) * 0.5f, c_fH = b[5] - b[2];
	for (int i = 0; i < 3; ++i)
	{
		// Starts inside out, so that the first corner replaces all six values.
		m_afWorldBoundingBox[i]     = FLT_MAX;
		m_afWorldBoundingBox[i + 3] = -FLT_MAX;
	}
	for (int c = 0; c < 8; ++c)
	{
		// The three bits of c choose the sides: c = 5 is binary 101, which gives +width, -depth
		// and the top.
		const SVector3 c_kCorner((c & 1) ? c_fW : -c_fW, (c & 2) ? c_fD : -c_fD, (c & 4) ? c_fH : 0.0f);
		SVector3 kWorld;
		Vec3TransformCoord(&kWorld, c_kCorner, GetTransform());
		const float c_af[3] = {kWorld.x, kWorld.y, kWorld.z};
		for (int i = 0; i < 3; ++i)
		{
			m_afWorldBoundingBox[i]     = std::min(m_afWorldBoundingBox[i], c_af[i]);
			m_afWorldBoundingBox[i + 3] = std::max(m_afWorldBoundingBox[i + 3], c_af[i]);
		}
	}
}

void CSpeedTreeWrapper::OnUpdateCollisionData(const CStaticCollisionDataVector*)
{
	// Cleared first, so that moving a tree replaces its shapes instead of adding a second set at
	// the new place.
	ClearCollisionData();
	SMatrix kWorld;
	MatrixTranslation(&kWorld, m_afPosition[0], m_afPosition[1], m_afPosition[2]);
	const uint32_t c_uCount = GetCollisionObjectCount();
	for (uint32_t i = 0; i < c_uCount; ++i)
	{
		uint32_t uType = 0;
		float    afPosition[3], afDimensions[3];
		// Boxes get no collision shape. Of the rest, spheres stay spheres and everything else
		// becomes a cylinder.
		if (!GetCollisionObject(i, &uType, afPosition, afDimensions) || uType == CSpeedTreeRT::CO_BOX)
			continue;
		SCollisionShapeRecord kRecord;
		kRecord.dwType     = uType == CSpeedTreeRT::CO_SPHERE ? COLLISION_TYPE_SPHERE : COLLISION_TYPE_CYLINDER;
		kRecord.v3Position = SVector3(afPosition[0], afPosition[1], afPosition[2]);
		std::copy(afDimensions, afDimensions + 3, kRecord.afDimensions);
		BuildCollisionData(kRecord, kWorld);
	}
}

uint32_t CSpeedTreeWrapper::GetCollisionObjectCount() const
{
	return m_pkSpeedTree ? uint32_t(std::max(0, m_pkSpeedTree->GetCollisionObjectCount())) : 0;
}

// The outputs are to be used when it returns true; on failure the type is left untouched.
bool CSpeedTreeWrapper::GetCollisionObject(uint32_t uIndex, uint32_t* puType, float* pfPosition, float* pfDimensions) const
{
	if (!m_pkSpeedTree || uIndex >= GetCollisionObjectCount())
		return false;
	CSpeedTreeRT::ECollisionObjectType eType = CSpeedTreeRT::CO_SPHERE;
	if (!m_pkSpeedTree->GetCollisionObject(int(uIndex), eType, pfPosition, pfDimensions))
		return false;
	*puType = uint32_t(eType);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CSpeedTreeWrapper::UpdateLod()
{
	m_pkSpeedTree->ComputeLodLevel();
}

void CSpeedTreeWrapper::SetWorldTransform()
{
	// The position goes out twice, as the world matrix for fixed-function drawing and as a
	// constant for the vertex programs, so the same call serves either kind of tree.
	const float* c_pfPosition = m_pkSpeedTree->GetTreePosition();
	SMatrix kWorld;
	MatrixTranslation(&kWorld, c_pfPosition[0], c_pfPosition[1], c_pfPosition[2]);
	CStateManager& rkState = CStateManager::Instance();
	rkState.SetTransform(D3DTS_WORLD, &kWorld);
	const float c_afConstant[4] = {c_pfPosition[0], c_pfPosition[1], c_pfPosition[2], 0.0f};
	rkState.SetVertexShaderConstant(CSpeedTreeForest::VSC_POSITION, c_afConstant, 1);
	if (m_bProgramVertices)
	{
		// The self-shadow image over the tree's box, from above, as the layer maps it.
		const float* b = m_afBoundingBox;
		// The box's low corner, then the inverse of its width and depth. For x from -3 to 5 the
		// scale is 0.125, so x = 1 lands at (1 + 3) * 0.125 = 0.5, the middle of the image. A box
		// without width or depth gets scale 0 instead of a division by zero.
		const float c_afShadow[4] = {b[0], b[1], b[3] > b[0] ? 1.0f / (b[3] - b[0]) : 0.0f, b[4] > b[1] ? 1.0f / (b[4] - b[1]) : 0.0f};
		rkState.SetVertexShaderConstant(CSpeedTreeForest::VSC_SELF_SHADOW, c_afShadow, 1);
	}
}

// Needed before RenderBranches, which binds no texture, format or buffer itself. One call serves
// all instances of the tree type, as they share these.
void CSpeedTreeWrapper::SetupBranchForTreeType()
{
	SetTextureOrNull(m_pkBranchImage.get(), 0, 0);
	SetTextureOrNull(s_bSelfShadow ? m_pkShadowImage.get() : nullptr, 1, 0);
	__SetVertexFormat(false);
	// Without both buffers the previous ones stay bound. That does no harm, because __DrawStrip
	// draws nothing when the part has no index buffer.
	if (m_pkBranchVertexBuffer && m_pkBranchIndexBuffer)
	{
		m_pkBranchVertexBuffer->SetStream(sizeof(SBranchVertex));
		SetIndicesOrNull(m_pkBranchIndexBuffer.get(), 0);
	}
}

void CSpeedTreeWrapper::SetupFrondForTreeType()
{
	SetTextureOrNull(m_pkCompositeImage.get(), 0, 0);
	// Unlike the branches, fronds take the shadow image whatever SetSelfShadow says.
	SetTextureOrNull(m_pkShadowImage.get(), 1, 0);
	__SetVertexFormat(false);
	if (m_pkFrondVertexBuffer && m_pkFrondIndexBuffer)
	{
		m_pkFrondVertexBuffer->SetStream(sizeof(SBranchVertex));
		SetIndicesOrNull(m_pkFrondIndexBuffer.get(), 0);
	}
}

// Binds no vertex buffer: each leaf level has its own, which RenderLeaves binds just before
// drawing it.
void CSpeedTreeWrapper::SetLeafTexture()
{
	SetTextureOrNull(m_pkCompositeImage.get(), 0, 0);
	SetTextureOrNull(nullptr, 1, 0);
	__SetVertexFormat(true);
}

// The tree's branch (or leaf) program when it was built for the programs and the program
// exists, else its vertices' fixed-function format.
void CSpeedTreeWrapper::__SetVertexFormat(bool bLeaves) const
{
	CStateManager& rkState = CStateManager::Instance();
	const SVertexProgram* c_pkProgram = bLeaves ? CSpeedTreeForestDirectX8::GetLeafShader() : CSpeedTreeForestDirectX8::GetBranchShader();
	// The test on the tree's own flag matters as much as the program: the vertices keep their
	// built layout when no program is usable, so the fallback has to be chosen by that layout.
	if (m_bProgramVertices && c_pkProgram && c_pkProgram->dwFVF)
		rkState.SetVertexProgram(c_pkProgram);
	else if (m_bProgramVertices)
		rkState.SetVertexDeclaration(bLeaves ? &c_dwLeafProgramFVF : &c_dwBranchDeclaration);
	else
		rkState.SetVertexDeclaration(bLeaves ? &c_dwLeafDeclaration : &c_dwBranchDeclaration);
}

// Grows with the square of the height, so the lower trunk barely moves: a quarter of the way up
// gives 0.999 * 0.0625, about 0.062. Heights below 0 or above the top are clamped, and a tree
// whose top is not above 0 gets no wind.
float CSpeedTreeWrapper::__WindWeight(float fHeight) const
{
	const float c_fTop = m_afBoundingBox[5];
	if (!(c_fTop > 0.0f))
		return 0.0f;
	const float c_f = std::clamp(fHeight / c_fTop, 0.0f, 1.0f);
	return c_fMaxWindWeight * c_f * c_f;
}

// Draws the level the tree object currently reports, from the buffers the matching setup call has
// bound. All levels start at index 0 and differ just in length.
void CSpeedTreeWrapper::__DrawStrip(bool bBranches)
{
	CSpeedTreeRT::SGeometry& rkGeometry = m_pkGeometry->kGeometry;
	m_pkSpeedTree->GetGeometry(rkGeometry, bBranches ? CSpeedTreeRT::GEOMETRY_BRANCHES : CSpeedTreeRT::GEOMETRY_FRONDS);
	const CSpeedTreeRT::SGeometry::SIndexed& c_rk = bBranches ? rkGeometry.m_sBranches : rkGeometry.m_sFronds;
	// A test value of zero or less skips the part at its present level of detail.
	if (c_rk.m_fAlphaTestValue <= 0.0f)
		return;
	const std::vector<uint16_t>& c_rvecLengths = bBranches ? m_vecBranchStripLengths : m_vecFrondStripLengths;
	const CGraphicIndexBuffer*   c_pkIndices   = bBranches ? m_pkBranchIndexBuffer.get() : m_pkFrondIndexBuffer.get();
	const int c_iLevel = c_rk.m_nDiscreteLodLevel;
	if (c_iLevel < 0 || size_t(c_iLevel) >= c_rvecLengths.size() || !c_pkIndices)
		return;
	// The second bound keeps the draw inside the index buffer.
	const uint32_t c_uLength = std::min<uint32_t>(c_rvecLengths[c_iLevel], c_pkIndices->GetIndexCount());
	SetWorldTransform();
	CStateManager& rkState = CStateManager::Instance();
	rkState.SetRenderState(D3DRS_ALPHAREF, __AlphaReference(c_rk.m_fAlphaTestValue));
	// A strip of n indices makes n - 2 triangles, so 10 indices give 8. With two or fewer the
	// unsigned subtraction below would give zero or wrap to a huge count.
	if (c_uLength <= 2)
		return;
	rkState.DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, bBranches ? m_uBranchVertexCount : m_uFrondVertexCount, 0, c_uLength - 2);
	CGraphicBase::ms_dwFaceCount += c_uLength - 2;
}

void CSpeedTreeWrapper::RenderBranches() { __DrawStrip(true); }
void CSpeedTreeWrapper::RenderFronds()   { __DrawStrip(false); }

// Works in two passes over up to two active leaf sets: the first writes the positions of levels
// not yet filled, the second draws. SetLeafTexture has to come first.
void CSpeedTreeWrapper::RenderLeaves()
{
	CSpeedTreeRT::SGeometry& rkGeometry = m_pkGeometry->kGeometry;
	m_pkSpeedTree->GetGeometry(rkGeometry, CSpeedTreeRT::GEOMETRY_LEAVES);
	const CSpeedTreeRT::SGeometry::SLeaf* c_apkSets[2] = {&rkGeometry.m_sLeaves0, &rkGeometry.m_sLeaves1};
	uint32_t auDraw[2] = {0, 0};
	for (int s = 0; s < 2; ++s)
	{
		const CSpeedTreeRT::SGeometry::SLeaf& c_rk = *c_apkSets[s];
		if (!c_rk.m_bIsActive || c_rk.m_nDiscreteLodLevel < 0)
			continue;
		CGraphicVertexBuffer* pkBuffer = GetLeafBuffer(uint32_t(c_rk.m_nDiscreteLodLevel));
		if (!pkBuffer)
			continue;
		if (c_rk.m_usLeafCount > LEAF_LIMIT)
			return;
		// Never more leaves than the level's buffer was made for.
		const uint32_t c_uLeaves = std::min<uint32_t>(c_rk.m_usLeafCount, pkBuffer->GetVertexCount() / 6);
		// Recorded before the filled test, so a level that another wrapper has already filled
		// skips the writing but is still drawn.
		auDraw[s] = c_uLeaves;
		uint8_t& rbyFilled = (*m_pvecLeafFilled)[size_t(c_rk.m_nDiscreteLodLevel)];
		if (rbyFilled || c_uLeaves == 0 || !c_rk.m_pCenterCoords || !c_rk.m_pLeafMapCoords)
			continue;
		void* pvLock = nullptr;
		// If the lock fails the flag stays 0, and the next draw of the level tries again.
		if (!pkBuffer->Lock(&pvLock))
			continue;
		uint8_t* pbyOut = static_cast<uint8_t*>(pvLock);
		const uint32_t c_uStride = GetLeafVertexSize();
		for (uint32_t i = 0; i < c_uLeaves; ++i)
		{
			const float* c_pfCenter = c_rk.m_pCenterCoords + 3 * i;
			const float* c_pfCorner = c_rk.m_pLeafMapCoords[i];
			for (int v = 0; v < 6; ++v)
			{
				float* pfPosition = reinterpret_cast<SLeafVertex*>(pbyOut + size_t(6 * i + v) * c_uStride)->afPosition;
				// Corners are four floats apart, of which three are used: corner 2 reads floats 8
				// to 10. Positions are relative to the tree, which is what lets instances
				// elsewhere reuse them. Colours and texture coordinates stay as SetupLeafBuffers
				// wrote them.
				for (int k = 0; k < 3; ++k)
					pfPosition[k] = c_pfCenter[k] + (c_pfCorner ? c_pfCorner[4 * c_aiLeafCorners[v] + k] : 0.0f);
			}
		}
		pkBuffer->Unlock();
		rbyFilled = 1;
	}
	if (!auDraw[0] && !auDraw[1])
		return;
	SetWorldTransform();
	CStateManager& rkState = CStateManager::Instance();
	for (int s = 0; s < 2; ++s)
	{
		if (!auDraw[s])
			continue;
		CGraphicVertexBuffer* pkBuffer = GetLeafBuffer(uint32_t(c_apkSets[s]->m_nDiscreteLodLevel));
		// Set separately for each set, since the two can carry different test values.
		rkState.SetRenderState(D3DRS_ALPHAREF, __AlphaReference(c_apkSets[s]->m_fAlphaTestValue));
		pkBuffer->SetStream(GetLeafVertexSize());
		rkState.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * auDraw[s]);
		CGraphicBase::ms_dwFaceCount += 2 * auDraw[s];
	}
}

void CSpeedTreeWrapper::RenderBillboards()
{
	// With no composite image the texture already on stage 0 is left in place, where
	// SetTextureOrNull would have cleared it.
	if (m_pkCompositeImage && !m_pkCompositeImage->IsEmpty())
		SetTextureOrNull(m_pkCompositeImage.get(), 0, 0);
	SetWorldTransform();
	CSpeedTreeRT::SGeometry& rkGeometry = m_pkGeometry->kGeometry;
	m_pkSpeedTree->GetGeometry(rkGeometry, CSpeedTreeRT::GEOMETRY_BILLBOARDS);
	CStateManager& rkState = CStateManager::Instance();
	const CSpeedTreeRT::SGeometry::SBillboard* c_apk[2] = {&rkGeometry.m_sBillboard0, &rkGeometry.m_sBillboard1};
	bool bFormat = false;
	for (const CSpeedTreeRT::SGeometry::SBillboard* c_pk : c_apk)
	{
		if (!c_pk->m_bIsActive)
			continue;
		struct SBillboardVertex { float x, y, z, u, v; } akQuad[4];
		for (int i = 0; i < 4; ++i)
			akQuad[i] = {c_pk->m_afCoords[3 * i], c_pk->m_afCoords[3 * i + 1], c_pk->m_afCoords[3 * i + 2], c_pk->m_afTexCoords[2 * i], c_pk->m_afTexCoords[2 * i + 1]};
		// The format is set at the first active billboard, so a tree without one leaves the vertex
		// format alone.
		if (!bFormat)
		{
			rkState.SetFVF(c_dwBillboardFVF);
			bFormat = true;
		}
		rkState.SetRenderState(D3DRS_ALPHAREF, __AlphaReference(c_pk->m_fAlphaTestValue));
		// Four corners drawn as a fan make two triangles. The quad is passed straight from the
		// stack, so billboards need no buffer.
		rkState.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, akQuad, sizeof(SBillboardVertex));
		CGraphicBase::ms_dwFaceCount += 2;
	}
}

// To be called once the trees sharing these buffers are drawn for a view. Without it the flags
// would stay set and the leaves would go on facing the earlier camera. It clears the levels for
// all sharing wrappers.
void CSpeedTreeWrapper::ClearLeafLevels()
{
	std::fill(m_pvecLeafFilled->begin(), m_pvecLeafFilled->end(), 0);
}

// The tree drawn by itself, with every state it changes put back.
void CSpeedTreeWrapper::OnRender()
{
	if (!CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	CSpeedTreeForestDirectX8::InitVertexShaders();
	CSpeedTreeForestDirectX8* pkForest = CSpeedTreeForestDirectX8::InstancePtr();
	// The forest may not exist; the tree is then drawn without advancing the time or passing on a
	// camera.
	if (pkForest)
		pkForest->AdvanceTime(CSpeedTreeForestDirectX8::GetClockSeconds());
	// Full detail, whatever the distance to the camera.
	m_pkSpeedTree->SetLodLevel(1.0f);
	if (const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr)
	{
		if (pkForest)
			pkForest->SetCamera(c_pkCamera->GetEye(), CGraphicBase::ms_kView, CGraphicBase::ms_kProjection);
	}

	CStateSaveGuard kStates;
	kStates.SaveTextureStageModulate(0, D3DTA_DIFFUSE);
	kStates.SaveTextureStageStates(1, {{D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
	                                   {D3DTSS_ALPHAOP, D3DTOP_MODULATE}});
	// The alpha reference, cull mode, lighting and vertex colour states are listed because the
	// draws below change them, and Restore can put back just what was saved here.
	kStates.SaveRenderStates({{D3DRS_LIGHTING, 0}, {D3DRS_COLORVERTEX, 1}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_ALPHATESTENABLE, 1},
	                          {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_CULLMODE, D3DCULL_CW}, {D3DRS_FOGENABLE, 0},
	                          {D3DRS_ALPHAREF, 0}});

	SetupBranchForTreeType();
	RenderBranches();
	SetupFrondForTreeType();
	// Fronds, leaves and billboards are flat and must show from both sides; the branches before
	// them are drawn with culling on.
	rkState.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	RenderFronds();
	SetLeafTexture();
	RenderLeaves();
	// Cleared at once, so that the next draw, perhaps with another camera, writes the leaf
	// positions afresh.
	ClearLeafLevels();
	rkState.SetRenderState(D3DRS_LIGHTING, 0);
	// Billboard vertices hold a position and one texture pair but no colour.
	rkState.SetRenderState(D3DRS_COLORVERTEX, 0);
	RenderBillboards();

	kStates.Restore();
	// Neither stage 1's texture nor the vertex program is in the guard's lists, so both are
	// cleared by hand.
	SetTextureOrNull(nullptr, 1, 0);
	rkState.SetVertexProgram(nullptr);
}
