/*
 * Builds small model containers in memory and loads written bytes into a thing without the
 * resource manager. Chain and RigidOn make the skeleton and meshes that OneModel joins into a
 * container; once the model writer has turned that into bytes, LoadThing passes them to the
 * thing's own load entry. SDecisions changes settings kept outside any object, so it has to live
 * as long as the code that depends on them.
 */
#include "tests/model/ModelTestSupport.h"

#include "model/GrannyModel.h"

namespace
{
	// The thing's load entry, reached from the test.
	class CLoadableThing : public CGraphicThing
	{
	public:
		using CGraphicThing::CGraphicThing;
		bool LoadBytes(const std::vector<uint8_t>& c_rvec) { return OnLoad(uint32_t(c_rvec.size()), c_rvec.data()); }
	};
}

namespace modeltest
{
	K4Model::SSkeleton Chain(int iBones)
	{
		K4Model::SSkeleton k;
		for (int i = 0; i < iBones; ++i)
		{
			K4Model::SBone b;
			b.strName = "b" + std::to_string(i);
			// Parents come before their children, and b0 gets -1 as the root.
			b.iParent = i - 1;
			b.afPosition[0] = i ? 10.0f : 0.0f;
			k.vecBones.push_back(b);
		}
		return k;
	}

	K4Model::SMesh RigidOn(const std::string& c_strBone, uint32_t dwVertices, uint32_t dwMaterial, const std::string& c_strName)
	{
		K4Model::SMesh m;
		m.strName = c_strName;
		for (uint32_t i = 0; i < dwVertices; ++i)
		{
			K4Model::SVertex v;
			// Rows of seven: vertex 9 lies at (2, 1).
			v.afPosition[0] = float(i % 7);
			v.afPosition[1] = float(i / 7);
			v.afUV[0] = float(i % 2);
			m.vecVertices.push_back(v);
		}
		// A fan around vertex 0, so 5 vertices give (0,1,2), (0,2,3), (0,3,4). Testing i + 1
		// rather than dwVertices - 1 keeps a count of 0 from wrapping. Indices are 16 bits wide,
		// which limits dwVertices to 65536.
		for (uint32_t i = 1; i + 1 < dwVertices; ++i)
			m.vecIndices.insert(m.vecIndices.end(), {0, uint16_t(i), uint16_t(i + 1)});
		m.vecMaterials = {dwMaterial};
		m.vecBindings = {{c_strBone, {-1, -1, -1}, {1, 1, 1}}};
		return m;
	}

	K4Model::SContainer OneModel(const K4Model::SSkeleton& c_rkSkeleton, std::vector<K4Model::SMesh> vecMeshes, int iMaterials, uint32_t dwComponents)
	{
		K4Model::SContainer k;
		k.vecSkeletons.push_back(c_rkSkeleton);
		for (int i = 0; i < iMaterials; ++i)
		{
			K4Model::SMaterial m;
			m.strTexture1 = m.strMatch1 = "tex" + std::to_string(i) + ".tga";
			k.vecMaterials.push_back(m);
		}
		K4Model::SModel kModel;
		kModel.strName = "model";
		kModel.dwComponents = dwComponents;
		for (size_t i = 0; i < vecMeshes.size(); ++i)
			kModel.vecMeshes.push_back(uint32_t(i));
		// Moved only after the loop above has read the size.
		k.vecMeshes = std::move(vecMeshes);
		k.vecModels.push_back(kModel);
		k.bWriteAnimChunk = false;
		return k;
	}

	std::unique_ptr<CGraphicThing> LoadThing(const std::string& c_strName, const std::vector<uint8_t>& c_rvecBytes)
	{
		// The test's own reference first (its load finds no packs), then the bytes: later
		// references and releases never reach the first-reference load or the last-release clear.
		auto pk = std::make_unique<CLoadableThing>(c_strName.c_str());
		pk->AddRef();
		// A failed load still returns the thing, only without STATE_EXIST.
		if (pk->LoadBytes(c_rvecBytes))
			pk->SetState(CResource::STATE_EXIST);
		return pk;
	}

	SDecisions::SDecisions(int iMerge, int iGpu, uint32_t uBoneLimit)
	{
		SetModelDecisionsForTest(iMerge, iGpu);
		SetModelBoneLimitForTest(uBoneLimit);
	}

	SDecisions::~SDecisions()
	{
		// These are fixed reset values, not the ones found at construction, so scopes must not be
		// nested.
		SetModelDecisionsForTest(-1, -1);
		SetModelBoneLimitForTest(0);
	}
}
