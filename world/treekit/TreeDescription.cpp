// The tree description: group text (CTextFileLoader) with one group "tree". Keys not listed
// are ignored; a listed key with a wrong number of values, a value that is no number or one
// outside its range refuses the whole description. Numbers must be plain decimals in full
// ("1.5", "-2", "3e2"; not "1.5x"). Names are 1 to 64 letters, digits, '_', '-' or '.', never
// "..": they become files beside the tree file.
//
//   group tree
//   {
//       size              900 120        height in units (0 < h <= 100000) and its variance (< h)
//       branch_lods       3              branch levels of detail, 1 .. 8 (at most the level count)
//       branch_texture    bark           optional names of the branch, composite and self-shadow images
//       composite_texture oak_composite
//       shadow_texture    oak_shadow
//       group level00                    the trunk; level01 .. level03 follow, each on the one before
//       {
//           count     6 1                children per parent branch, 0 .. 32 each (not the trunk)
//           start     0.3 0.95           where on the parent they grow, 0 .. 1, start <= end
//           angle     50 10              degrees off the parent's direction, 0 .. 180
//           length    0.4 0.1            trunk: of the height; others: of the parent's length (0 < v <= 2)
//           radius    0.5 0.05           trunk: of the height; others: of the parent's radius there (0 < v <= 1)
//           profile   round              flat | cone (longest at the base) | round (longest midway)
//           taper     0.3                tip radius over base radius, 0 .. 1
//           segments  5                  1 .. 32 rings along the branch
//           sides     8                  3 .. 16 vertices around it
//           bend      0.05               random turn per segment, 0 .. 3.1416 radians
//           gravity   0.02               downward pull per segment, -1 .. 1
//           colour    0.45 0.35 0.25     0 .. 1 each
//           repeat    1 3                texture repeats around and along, 0 < r <= 64
//       }
//       group fronds                     optional ribbons along the branches of one level
//       {
//           level     2                  the branch level (default the last)
//           width     60 10              units
//           blades    2                  crossed ribbons per branch, 1 .. 4
//           lods      3                  1 .. 8
//           region    0 0 1 0.5          u0 v0 u1 v1 of the composite image, 0 .. 1
//           colour    1 1 1
//           texture   frond              the name of the image packed there (for the tools)
//       }
//       group leaves                     optional cards along the branches of one level
//       {
//           level     2
//           count     8 2                per branch, 0 .. 64
//           size      60 50              card width and height in units
//           size_variance 0.2            0 .. 0.99
//           spread    20                 units off the branch
//           colour    0.3 0.6 0.2
//           colour_variance 0.1          0 .. 1
//           lods      3                  1 .. 8
//           group cluster00              one at least, up to cluster07: the card images
//           {
//               region    0 0 0.5 0.5
//               texture   leaf
//           }
//       }
//       group billboard                  optional images of the whole tree
//       {
//           region    0 0.5 1 1
//           views     1                  1 .. 8 images side by side, around the tree
//       }
//       group collision
//       {
//           group object00               up to object15
//           {
//               type       cylinder      sphere | cylinder | box
//               position   0 0 0         units at the described height
//               dimensions 30 400        sphere: radius; cylinder: radius height; box: width depth height
//           }
//       }
//       group branch_material            also frond_material and leaf_material
//       {
//           diffuse   1 1 1              ambient, specular and emissive likewise, 0 .. 1
//           shininess 5                  0 .. 128
//       }
//   }
//
// Every key sits on a line of its own; "{" and "}" too.
#include "world/treekit/TreeDescription.h"

#include "base/TextFileLoader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
	// The reader over the loader's current group; the first fault is kept.
	class CDescriptionReader
	{
	public:
		CDescriptionReader(CTextFileLoader& rkLoader, std::string* pstrError) : m_rkLoader(rkLoader), m_pstrError(pstrError) {}

		bool Ok() const { return m_bOk; }
		bool Fail(const std::string& c_strWhy)
		{
			if (m_bOk && m_pstrError)
				*m_pstrError = m_strWhere + c_strWhy;
			m_bOk = false;
			return false;
		}
		void SetWhere(const std::string& c_strWhere) { m_strWhere = c_strWhere.empty() ? "" : c_strWhere + ": "; }

		// 1 .. uMax numbers in [fMin, fMax]; false (no fault) when the key is missing.
		bool Floats(const char* c_szKey, size_t uMinCount, size_t uMaxCount, float fMin, float fMax, float* pfOut, size_t* puCount = nullptr)
		{
			const TTokenVector* c_pkTokens = nullptr;
			if (!m_bOk || !m_rkLoader.GetTokenVector(c_szKey, &c_pkTokens))
				return false;
			if (c_pkTokens->size() < uMinCount || c_pkTokens->size() > uMaxCount)
				return Fail(std::string("\"") + c_szKey + "\" wants " + std::to_string(uMinCount) +
				            (uMaxCount != uMinCount ? " to " + std::to_string(uMaxCount) : std::string()) + " values");
			for (size_t i = 0; i < c_pkTokens->size(); ++i)
			{
				float f = 0.0f;
				if (!ParseFloat((*c_pkTokens)[i], &f))
					return Fail(std::string("\"") + c_szKey + "\" has no number: " + Clip((*c_pkTokens)[i]));
				if (!(f >= fMin && f <= fMax))
					return Fail(std::string("\"") + c_szKey + "\" is out of range: " + Clip((*c_pkTokens)[i]));
				pfOut[i] = f;
			}
			if (puCount)
				*puCount = c_pkTokens->size();
			return true;
		}
		bool Float(const char* c_szKey, float fMin, float fMax, float* pfOut) { return Floats(c_szKey, 1, 1, fMin, fMax, pfOut); }
		// A value and an optional variance.
		bool Range(const char* c_szKey, float fMin, float fMax, float fMaxVariance, STreeRange* pkOut)
		{
			float af[2] = {0.0f, 0.0f};
			size_t uCount = 0;
			if (!m_bOk || !m_rkLoader.GetTokenVector(c_szKey, nullptr))
				return false;
			if (!Floats(c_szKey, 1, 2, -1e9f, 1e9f, af, &uCount))
				return false;
			if (!(af[0] >= fMin && af[0] <= fMax) || !(af[1] >= 0.0f && af[1] <= fMaxVariance))
				return Fail(std::string("\"") + c_szKey + "\" is out of range");
			pkOut->fValue    = af[0];
			pkOut->fVariance = uCount > 1 ? af[1] : 0.0f;
			return true;
		}
		bool Int(const char* c_szKey, int iMin, int iMax, int* piOut)
		{
			float f = 0.0f;
			if (!Float(c_szKey, float(iMin), float(iMax), &f))
				return false;
			if (f != std::floor(f))
				return Fail(std::string("\"") + c_szKey + "\" is no whole number");
			*piOut = int(f);
			return true;
		}
		bool Name(const char* c_szKey, std::string* pstrOut)
		{
			const TTokenVector* c_pkTokens = nullptr;
			if (!m_bOk || !m_rkLoader.GetTokenVector(c_szKey, &c_pkTokens))
				return false;
			if (c_pkTokens->size() != 1)
				return Fail(std::string("\"") + c_szKey + "\" wants one name");
			const std::string& c_rstr = (*c_pkTokens)[0];
			if (!IsSafeName(c_rstr))
				return Fail(std::string("\"") + c_szKey + "\" is no plain file name: " + Clip(c_rstr));
			*pstrOut = c_rstr;
			return true;
		}
		bool Word(const char* c_szKey, std::string* pstrOut)
		{
			const TTokenVector* c_pkTokens = nullptr;
			if (!m_bOk || !m_rkLoader.GetTokenVector(c_szKey, &c_pkTokens))
				return false;
			if (c_pkTokens->size() != 1)
				return Fail(std::string("\"") + c_szKey + "\" wants one word");
			*pstrOut = (*c_pkTokens)[0];
			return true;
		}
		bool Has(const char* c_szKey) const { return m_rkLoader.GetTokenVector(c_szKey, nullptr); }

		static bool ParseFloat(const std::string& c_rstr, float* pfOut)
		{
			if (c_rstr.empty() || c_rstr.size() > 64)
				return false;
			char* pszEnd = nullptr;
			errno = 0;
			const double d = std::strtod(c_rstr.c_str(), &pszEnd);
			if (pszEnd != c_rstr.c_str() + c_rstr.size() || errno == ERANGE || !std::isfinite(d))
				return false;
			for (char c : c_rstr)	// no hexadecimal, "inf" or "nan" spellings
				if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
					return false;
			*pfOut = float(d);
			return std::isfinite(*pfOut);
		}
		static bool IsSafeName(const std::string& c_rstr)
		{
			if (c_rstr.empty() || c_rstr.size() > STreeDescription::MAX_NAME_LENGTH || c_rstr.find("..") != std::string::npos)
				return false;
			for (char c : c_rstr)
				if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'))
					return false;
			return true;
		}
		static std::string Clip(const std::string& c_rstr) { return c_rstr.size() > 32 ? c_rstr.substr(0, 32) + "..." : c_rstr; }

	private:
		CTextFileLoader& m_rkLoader;
		std::string*     m_pstrError;
		std::string      m_strWhere;
		bool             m_bOk = true;
	};

	bool ReadRegion(CDescriptionReader& rkReader, float afRegion[4])
	{
		if (!rkReader.Floats("region", 4, 4, 0.0f, 1.0f, afRegion))
			return rkReader.Ok();
		if (afRegion[0] >= afRegion[2] || afRegion[1] >= afRegion[3])
			return rkReader.Fail("\"region\" is empty");
		return true;
	}

	bool ReadLevel(CDescriptionReader& rkReader, int iLevel, STreeLevel* pkLevel)
	{
		if (iLevel > 0)
		{
			float af[2] = {0.0f, 0.0f};
			size_t uCount = 0;
			if (rkReader.Floats("count", 1, 2, 0.0f, float(STreeDescription::MAX_CHILDREN), af, &uCount))
			{
				if (af[0] != std::floor(af[0]) || af[1] != std::floor(af[1]))
					return rkReader.Fail("\"count\" is no whole number");
				pkLevel->kCount = {af[0], uCount > 1 ? af[1] : 0.0f};
			}
			else
				pkLevel->kCount = {4.0f, 0.0f};
			float afSpan[2] = {pkLevel->fStart, pkLevel->fEnd};
			if (rkReader.Floats("start", 2, 2, 0.0f, 1.0f, afSpan))
			{
				if (afSpan[0] > afSpan[1])
					return rkReader.Fail("\"start\" ends before it begins");
				pkLevel->fStart = afSpan[0];
				pkLevel->fEnd   = afSpan[1];
			}
			rkReader.Range("angle", 0.0f, 180.0f, 180.0f, &pkLevel->kAngle);
			pkLevel->kLength = {0.5f, 0.0f};
			pkLevel->kRadius = {0.5f, 0.0f};
		}
		rkReader.Range("length", 0.0001f, 2.0f, 1.0f, &pkLevel->kLength);
		rkReader.Range("radius", 0.0001f, 1.0f, 1.0f, &pkLevel->kRadius);
		std::string strProfile;
		if (rkReader.Word("profile", &strProfile))
		{
			if (strProfile == "flat")
				pkLevel->eProfile = TREE_PROFILE_FLAT;
			else if (strProfile == "cone")
				pkLevel->eProfile = TREE_PROFILE_CONE;
			else if (strProfile == "round")
				pkLevel->eProfile = TREE_PROFILE_ROUND;
			else
				return rkReader.Fail("\"profile\" is none of flat, cone, round");
		}
		rkReader.Float("taper", 0.0f, 1.0f, &pkLevel->fTaper);
		rkReader.Int("segments", 1, STreeDescription::MAX_SEGMENTS, &pkLevel->iSegments);
		rkReader.Int("sides", 3, STreeDescription::MAX_SIDES, &pkLevel->iSides);
		rkReader.Float("bend", 0.0f, 3.1416f, &pkLevel->fBend);
		rkReader.Float("gravity", -1.0f, 1.0f, &pkLevel->fGravity);
		rkReader.Floats("colour", 3, 3, 0.0f, 1.0f, pkLevel->afColour);
		rkReader.Floats("repeat", 2, 2, 0.0001f, 64.0f, pkLevel->afRepeat);
		return rkReader.Ok();
	}

	bool ReadMaterial(CTextFileLoader& rkLoader, CDescriptionReader& rkReader, const char* c_szGroup, STreeMaterial* pkMaterial)
	{
		if (!rkLoader.SetChildNode(c_szGroup))
			return true;
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		rkReader.SetWhere(c_szGroup);
		rkReader.Floats("diffuse", 3, 3, 0.0f, 1.0f, pkMaterial->afDiffuse);
		rkReader.Floats("ambient", 3, 3, 0.0f, 1.0f, pkMaterial->afAmbient);
		rkReader.Floats("specular", 3, 3, 0.0f, 1.0f, pkMaterial->afSpecular);
		rkReader.Floats("emissive", 3, 3, 0.0f, 1.0f, pkMaterial->afEmissive);
		rkReader.Float("shininess", 0.0f, 128.0f, &pkMaterial->fShininess);
		return rkReader.Ok();
	}

	bool ReadFronds(CTextFileLoader& rkLoader, CDescriptionReader& rkReader, int iLevels, STreeFronds* pkFronds)
	{
		if (!rkLoader.SetChildNode("fronds"))
			return true;
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		rkReader.SetWhere("fronds");
		pkFronds->bEnabled = true;
		pkFronds->iLevel   = iLevels - 1;
		rkReader.Int("level", 0, iLevels - 1, &pkFronds->iLevel);
		rkReader.Range("width", 0.01f, 10000.0f, 10000.0f, &pkFronds->kWidth);
		rkReader.Int("blades", 1, 4, &pkFronds->iBlades);
		rkReader.Int("lods", 1, STreeDescription::MAX_LODS, &pkFronds->iLods);
		rkReader.Floats("colour", 3, 3, 0.0f, 1.0f, pkFronds->afColour);
		rkReader.Name("texture", &pkFronds->strTexture);
		return ReadRegion(rkReader, pkFronds->afRegion) && rkReader.Ok();
	}

	bool ReadLeaves(CTextFileLoader& rkLoader, CDescriptionReader& rkReader, int iLevels, STreeLeaves* pkLeaves)
	{
		if (!rkLoader.SetChildNode("leaves"))
			return true;
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		rkReader.SetWhere("leaves");
		pkLeaves->bEnabled = true;
		pkLeaves->iLevel   = iLevels - 1;
		rkReader.Int("level", 0, iLevels - 1, &pkLeaves->iLevel);
		float af[2] = {0.0f, 0.0f};
		size_t uCount = 0;
		if (rkReader.Floats("count", 1, 2, 0.0f, float(STreeDescription::MAX_LEAVES_PER_BRANCH), af, &uCount))
		{
			if (af[0] != std::floor(af[0]) || af[1] != std::floor(af[1]))
				return rkReader.Fail("\"count\" is no whole number");
			pkLeaves->kCount = {af[0], uCount > 1 ? af[1] : 0.0f};
		}
		float afSize[2] = {pkLeaves->fWidth, pkLeaves->fHeight};
		if (rkReader.Floats("size", 2, 2, 0.01f, 10000.0f, afSize))
		{
			pkLeaves->fWidth  = afSize[0];
			pkLeaves->fHeight = afSize[1];
		}
		rkReader.Float("size_variance", 0.0f, 0.99f, &pkLeaves->fSizeVariance);
		rkReader.Float("spread", 0.0f, 10000.0f, &pkLeaves->fSpread);
		rkReader.Floats("colour", 3, 3, 0.0f, 1.0f, pkLeaves->afColour);
		rkReader.Float("colour_variance", 0.0f, 1.0f, &pkLeaves->fColourVariance);
		rkReader.Int("lods", 1, STreeDescription::MAX_LODS, &pkLeaves->iLods);
		if (!rkReader.Ok())
			return false;

		for (uint32_t i = 0; rkLoader.SetChildNodeNumbered("cluster", i); ++i)
		{
			CTextFileLoader::ChildNodeGuard kClusterGuard(rkLoader);
			if (i >= STreeDescription::MAX_CLUSTERS)
				return rkReader.Fail("more than 8 clusters");
			rkReader.SetWhere("leaves cluster" + std::to_string(i));
			STreeLeafCluster kCluster;
			if (!ReadRegion(rkReader, kCluster.afRegion))
				return false;
			rkReader.Name("texture", &kCluster.strTexture);
			if (!rkReader.Ok())
				return false;
			pkLeaves->vecClusters.push_back(kCluster);
		}
		if (pkLeaves->vecClusters.empty())
		{
			rkReader.SetWhere("leaves");
			return rkReader.Fail("no cluster00");
		}
		return true;
	}

	bool ReadCollision(CTextFileLoader& rkLoader, CDescriptionReader& rkReader, std::vector<STreeCollisionObject>* pvecObjects)
	{
		if (!rkLoader.SetChildNode("collision"))
			return true;
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		for (uint32_t i = 0; rkLoader.SetChildNodeNumbered("object", i); ++i)
		{
			CTextFileLoader::ChildNodeGuard kObjectGuard(rkLoader);
			rkReader.SetWhere("collision object" + std::to_string(i));
			if (i >= STreeDescription::MAX_COLLISION_OBJECTS)
				return rkReader.Fail("more than 16 objects");
			STreeCollisionObject kObject;
			std::string strType;
			if (!rkReader.Word("type", &strType))
				return rkReader.Ok() ? rkReader.Fail("no \"type\"") : false;
			size_t uWant = 0;
			if (strType == "sphere")
				kObject.iType = 0, uWant = 1;
			else if (strType == "cylinder")
				kObject.iType = 1, uWant = 2;
			else if (strType == "box")
				kObject.iType = 2, uWant = 3;
			else
				return rkReader.Fail("\"type\" is none of sphere, cylinder, box");
			if (!rkReader.Floats("position", 3, 3, -100000.0f, 100000.0f, kObject.afPosition) && rkReader.Ok())
				return rkReader.Fail("no \"position\"");
			if (!rkReader.Floats("dimensions", uWant, uWant, 0.0001f, 100000.0f, kObject.afDimensions) && rkReader.Ok())
				return rkReader.Fail("no \"dimensions\"");
			if (!rkReader.Ok())
				return false;
			pvecObjects->push_back(kObject);
		}
		return true;
	}
}

bool ReadTreeDescription(const char* c_szName, const void* c_pvData, uint32_t dwSize, STreeDescription* pkOut, std::string* pstrError)
{
	*pkOut = STreeDescription();
	CTextFileLoader kLoader;
	if (!kLoader.LoadFromMemory(c_szName ? c_szName : "", c_pvData, dwSize))
	{
		*pstrError = "the groups do not close";
		return false;
	}
	if (!kLoader.SetChildNode("tree"))
	{
		*pstrError = "no group \"tree\"";
		return false;
	}

	CDescriptionReader kReader(kLoader, pstrError);
	float afSize[2] = {0.0f, 0.0f};
	size_t uCount = 0;
	if (!kReader.Floats("size", 1, 2, 0.0f, 100000.0f, afSize, &uCount))
		return kReader.Ok() ? kReader.Fail("no \"size\"") : false;
	if (afSize[0] <= 0.0f || (uCount > 1 && afSize[1] >= afSize[0]))
		return kReader.Fail("\"size\" is out of range");
	pkOut->fSize         = afSize[0];
	pkOut->fSizeVariance = uCount > 1 ? afSize[1] : 0.0f;
	kReader.Name("branch_texture", &pkOut->strBranchTexture);
	kReader.Name("composite_texture", &pkOut->strCompositeTexture);
	kReader.Name("shadow_texture", &pkOut->strShadowTexture);
	if (!kReader.Ok())
		return false;

	for (uint32_t i = 0; kLoader.SetChildNodeNumbered("level", i); ++i)
	{
		CTextFileLoader::ChildNodeGuard kGuard(kLoader);
		kReader.SetWhere("level" + std::to_string(i));
		if (i >= STreeDescription::MAX_LEVELS)
			return kReader.Fail("more than 4 levels");
		STreeLevel kLevel;
		if (!ReadLevel(kReader, int(i), &kLevel))
			return false;
		pkOut->vecLevels.push_back(kLevel);
	}
	kReader.SetWhere("");
	if (pkOut->vecLevels.empty())
		return kReader.Fail("no group \"level00\"");
	const int c_iLevels = int(pkOut->vecLevels.size());
	pkOut->iBranchLods = c_iLevels;
	if (kReader.Int("branch_lods", 1, STreeDescription::MAX_LODS, &pkOut->iBranchLods) && pkOut->iBranchLods > c_iLevels)
		return kReader.Fail("\"branch_lods\" exceeds the levels");
	if (!kReader.Ok())
		return false;

	if (!ReadFronds(kLoader, kReader, c_iLevels, &pkOut->kFronds) || !ReadLeaves(kLoader, kReader, c_iLevels, &pkOut->kLeaves))
		return false;
	if (kLoader.SetChildNode("billboard"))
	{
		CTextFileLoader::ChildNodeGuard kGuard(kLoader);
		kReader.SetWhere("billboard");
		pkOut->kBillboard.bEnabled = true;
		kReader.Int("views", 1, STreeDescription::MAX_VIEWS, &pkOut->kBillboard.iViews);
		if (!ReadRegion(kReader, pkOut->kBillboard.afRegion) || !kReader.Ok())
			return false;
	}
	if (!ReadCollision(kLoader, kReader, &pkOut->vecCollisionObjects))
		return false;
	return ReadMaterial(kLoader, kReader, "branch_material", &pkOut->kBranchMaterial) &&
	       ReadMaterial(kLoader, kReader, "frond_material", &pkOut->kFrondMaterial) &&
	       ReadMaterial(kLoader, kReader, "leaf_material", &pkOut->kLeafMaterial);
}
