#pragma once
// Objects for area render tests: a one-quad model and the text of an object property file.
#include "tools/k4model/ModelWriter.h"

#include <cstdint>
#include <string>

namespace areatest
{
	// A quad in the xy plane facing +z on bone "root", one material.
	inline K4Model::SContainer QuadModel(float x0, float y0, float x1, float y1, const char* c_szTexture)
	{
		K4Model::SContainer k;
		k.vecSkeletons.push_back({{K4Model::SBone{}}});
		k.vecSkeletons[0].vecBones[0].strName = "root";
		K4Model::SMaterial kMaterial;
		kMaterial.strTexture1 = kMaterial.strMatch1 = c_szTexture;
		k.vecMaterials = {kMaterial};
		K4Model::SMesh m;
		m.strName = "quad";
		const float c_af[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
		for (int i = 0; i < 4; ++i)
		{
			K4Model::SVertex v;
			v.afPosition[0] = c_af[i][0];
			v.afPosition[1] = c_af[i][1];
			v.afUV[0] = float(i & 1);
			v.afUV[1] = float(i >> 1);
			m.vecVertices.push_back(v);
		}
		m.vecIndices = {0, 2, 1, 1, 2, 3};
		m.vecMaterials = {0};
		m.vecBindings = {{"root", {x0, y0, -1}, {x1, y1, 1}}};
		k.vecMeshes = {m};
		k.vecModels.push_back({"quad", 0, 0, 7, {0}});
		k.bWriteAnimChunk = false;
		return k;
	}

	inline std::string Property(uint32_t dwCRC, const std::string& c_rstrType, const std::string& c_rstrLines)
	{
		return "VPRT\r\n" + std::to_string(dwCRC) + "\r\nPropertyType\t" + c_rstrType + "\r\nPropertyName\tp\r\n" + c_rstrLines;
	}
}
