#pragma once
// Model fixtures for the tests, built with the model writer: skeletons of named bones, rigid
// meshes on one bone, and a thing loaded straight from the written bytes.
#include "model/GraphicThing.h"
#include "tools/k4model/ModelWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace modeltest
{
	// A chain of bones "b0", "b1", ... each 10 units along x from its parent.
	K4Model::SSkeleton Chain(int iBones);
	// A rigid mesh of iVertices vertices (a fan of triangles) on one bone, with one material.
	K4Model::SMesh RigidOn(const std::string& c_strBone, uint32_t dwVertices, uint32_t dwMaterial, const std::string& c_strName = "rigid");
	// A container with one model over all given meshes and one material per texture name.
	K4Model::SContainer OneModel(const K4Model::SSkeleton& c_rkSkeleton, std::vector<K4Model::SMesh> vecMeshes, int iMaterials = 1, uint32_t dwComponents = 7);

	// A thing of that name loaded from the bytes (not through the resource manager).
	std::unique_ptr<CGraphicThing> LoadThing(const std::string& c_strName, const std::vector<uint8_t>& c_rvecBytes);

	// Forces the model decisions for one test and puts them back.
	struct SDecisions
	{
		SDecisions(int iMerge, int iGpu, uint32_t uBoneLimit = 0);
		~SDecisions();
	};
}
