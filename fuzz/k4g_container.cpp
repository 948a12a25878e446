// The model container reader on any bytes: validation, then every record of every chunk read
// with its checks; nothing may read outside the image.
#include "model/K4GContainer.h"

#include <cstddef>
#include <cstdint>

// Bytes that fail validation end the run early; otherwise the one view filled here serves four
// passes in turn: models with their skeletons and meshes, materials, animations, curves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	SK4GView kView;
	if (!ValidateK4GImage("fuzz.gr2", c_pData, uSize, &kView))
		return 0;
	// The count comes from the input, so the cap bounds the work of one run.
	for (uint32_t i = 0; i < kView.GetCount("MODL") && i < 64; ++i)
	{
		SK4GModelRecord kModel;
		if (!ReadK4GModel(kView, i, &kModel))
			continue;
		std::vector<SK4GBone> vecBones;
		if (kModel.dwSkeleton != K4G_NONE)
			ReadK4GSkeleton(kView, kModel.dwSkeleton, &vecBones);
		for (uint32_t dwMesh : kModel.vecMeshIndices)
		{
			SK4GMeshRecord kMesh;
			// With no vertices the offset below would wrap round to the largest size_t.
			if (ReadK4GMesh(kView, dwMesh, (kModel.dwComponents & K4G_COMPONENT_TEXTURE2) != 0, &kMesh) && kMesh.dwVertexCount)
			{
				// Reads the last vertex byte, at 95 for 3 vertices of stride 32; volatile keeps
				// the otherwise unused read.
				volatile uint8_t by = kMesh.c_pbyVertices[size_t(kMesh.dwVertexCount) * kMesh.dwStride - 1];
				(void)by;
			}
		}
	}
	for (uint32_t i = 0; i < kView.GetCount("MATL") && i < 64; ++i)
	{
		SK4GMaterialRecord kMaterial;
		ReadK4GMaterial(kView, i, &kMaterial);
	}
	for (uint32_t i = 0; i < kView.GetCount("ANIM") && i < 64; ++i)
	{
		SK4GAnimationRecord kAnim;
		ReadK4GAnimation(kView, i, &kAnim);
	}
	for (uint32_t i = 0; i < kView.GetCount("CURV") && i < 256; ++i)
	{
		SK4GCurveRecord kCurve;
		if (ReadK4GCurve(kView, i, &kCurve) && kCurve.IsKnotted())
		{
			// With 5 knots of dimension 3, this reads control 14 and knot 4, the last of each
			// array.
			volatile float f = kCurve.c_pfControls[size_t(kCurve.dwKnotCount) * kCurve.byDimension - 1] + kCurve.c_pfKnots[kCurve.dwKnotCount - 1];
			(void)f;
		}
	}
	return 0;
}
