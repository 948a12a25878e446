// k4model: the model container tool for people who build game data.
//   k4model build DESCRIPTION OUT     a container from a group-text description
//   k4model dump FILE                 what the client's reader sees in a container
#include "model/K4GContainer.h"
#include "tools/k4model/ModelWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	// Returns 2 for a wrong call, so a script can tell it from the 1 of a failed read, parse or
	// write.
	int Usage()
	{
		std::fprintf(stderr,
		             "usage:\n"
		             "  k4model build DESCRIPTION OUT\n"
		             "      groups skeletonNN { boneNN { name, parent, position, orientation } }, materialNN\n"
		             "      { texture1, texture2, match1, match2, twosided }, meshNN { name, skinned, materials,\n"
		             "      list vertices (x y z nx ny nz u v [u2 v2] [bone weight x4]), list indices, list groups,\n"
		             "      list bindings (bone minx miny minz maxx maxy maxz) }, modelNN { name, skeleton,\n"
		             "      components, flags, meshes }, curveNN { dimension, degree, list knots, list controls },\n"
		             "      animationNN { name, duration, trackgroupNN { name, flags, looptranslation,\n"
		             "      periodicloop, list tracks (bone orientation position scaleshear flags) } },\n"
		             "      textureNN { file NAME.tga|NAME.png, size W H, color 0xAARRGGBB } (written beside OUT)\n"
		             "  k4model dump FILE\n"
		             "      models, bones, meshes, materials, animations and curves as the client reads them\n");
		return 2;
	}

	// Replaces the vector's contents with the whole file, read in binary mode so that no line ends
	// are translated. An empty file succeeds with an empty vector; false means that the file did
	// not open.
	bool ReadFile(const char* c_szName, std::vector<uint8_t>* pvecOut)
	{
		std::ifstream kIn(c_szName, std::ios::binary);
		if (!kIn)
			return false;
		pvecOut->assign(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
		return true;
	}

	// Validates the container first, then walks it through the record readers. A model, mesh,
	// material, animation or curve that fails to read is counted in iBad and skipped, so the
	// listing goes on and the failure shows in the exit code: 0 when iBad stays zero, 1 otherwise.
	int Dump(const char* c_szFile)
	{
		std::vector<uint8_t> vec;
		if (!ReadFile(c_szFile, &vec))
		{
			std::fprintf(stderr, "k4model: cannot read %s\n", c_szFile);
			return 1;
		}
		SK4GView kView;
		if (!ValidateK4GImage(c_szFile, vec.data(), vec.size(), &kView))
		{
			std::fprintf(stderr, "k4model: %s is not a valid container\n", c_szFile);
			return 1;
		}
		std::printf("container %s: %zu bytes, %zu chunks\n", c_szFile, kView.uSize, kView.vecChunks.size());
		for (const SK4GChunk& c : kView.vecChunks)
			std::printf("  chunk %s at %u: %u elements, %u bytes\n", c.szTag, c.dwOffset, c.dwCount, c.dwSize);
		int iBad = 0;
		for (uint32_t i = 0; i < kView.GetCount("MODL"); ++i)
		{
			SK4GModelRecord m;
			if (!ReadK4GModel(kView, i, &m))
			{
				++iBad;
				continue;
			}
			// A model without a skeleton prints -1 in place of the K4G_NONE marker.
			std::printf("model %u \"%s\": skeleton %d, flags %u, components 0x%x, %zu meshes\n", i, m.strName.c_str(),
			            m.dwSkeleton == K4G_NONE ? -1 : int(m.dwSkeleton), m.dwFlags, m.dwComponents, m.vecMeshIndices.size());
			std::vector<SK4GBone> vecBones;
			// K4G_NONE has to be ruled out first, as it is a marker and no skeleton index.
			if (m.dwSkeleton != K4G_NONE && ReadK4GSkeleton(kView, m.dwSkeleton, &vecBones))
				for (size_t b = 0; b < vecBones.size(); ++b)
					std::printf("  bone %zu \"%s\" parent %d position %g %g %g\n", b, vecBones[b].strName.c_str(), vecBones[b].iParent,
					            vecBones[b].kLocal.afPosition[0], vecBones[b].kLocal.afPosition[1], vecBones[b].kLocal.afPosition[2]);
			// Meshes are listed under their models because the mesh reader has to be told whether
			// the second texture set is present, and that flag sits in the model's components. A
			// mesh named by two models is printed twice, one named by none not at all.
			for (uint32_t dwMesh : m.vecMeshIndices)
			{
				SK4GMeshRecord kMesh;
				if (!ReadK4GMesh(kView, dwMesh, (m.dwComponents & K4G_COMPONENT_TEXTURE2) != 0, &kMesh))
				{
					++iBad;
					continue;
				}
				std::printf("  mesh %u \"%s\": %s, stride %u, %u vertices, %u indices, %zu groups, %zu materials, %zu bindings\n", dwMesh,
				            kMesh.strName.c_str(), kMesh.bDeformable ? "skinned" : "rigid", kMesh.dwStride, kMesh.dwVertexCount,
				            kMesh.dwIndexCount, kMesh.vecGroups.size(), kMesh.vecMaterials.size(), kMesh.vecBindings.size());
			}
		}
		for (uint32_t i = 0; i < kView.GetCount("MATL"); ++i)
		{
			SK4GMaterialRecord m;
			// Bit 0 of the flags means two-sided; ParseDescription sets it from the twosided key.
			if (ReadK4GMaterial(kView, i, &m))
				std::printf("material %u: \"%s\" \"%s\" two-sided %u\n", i, m.strTexture1.c_str(), m.strTexture2.c_str(), m.dwFlags & 1);
			else
				++iBad;
		}
		for (uint32_t i = 0; i < kView.GetCount("ANIM"); ++i)
		{
			SK4GAnimationRecord a;
			if (!ReadK4GAnimation(kView, i, &a))
			{
				++iBad;
				continue;
			}
			std::printf("animation %u \"%s\": %g s, %zu track groups\n", i, a.strName.c_str(), a.fDuration, a.vecTrackGroups.size());
			for (const SK4GTrackGroupRecord& g : a.vecTrackGroups)
				std::printf("  track group \"%s\": %zu tracks%s\n", g.strName.c_str(), g.vecTracks.size(), g.bPeriodicLoop ? ", periodic loop" : "");
		}
		for (uint32_t i = 0; i < kView.GetCount("CURV"); ++i)
		{
			SK4GCurveRecord c;
			if (!ReadK4GCurve(kView, i, &c))
			{
				++iBad;
				continue;
			}
			std::printf("curve %u: format %u, dimension %u, degree %u, %u knots\n", i, c.byFormat, c.byDimension, c.byDegree, c.dwKnotCount);
		}
		return iBad ? 1 : 0;
	}
}

// argc counts the program name too, so dump needs 3 and build 4. A different count or command
// falls through to the usage text.
int main(int argc, char** argv)
{
	if (argc == 3 && std::string(argv[1]) == "dump")
		return Dump(argv[2]);
	if (argc == 4 && std::string(argv[1]) == "build")
	{
		std::vector<uint8_t> vec;
		if (!ReadFile(argv[2], &vec))
		{
			std::fprintf(stderr, "k4model: cannot read %s\n", argv[2]);
			return 1;
		}
		const std::string c_strOut = argv[3];
		// The folder keeps its separator so that a texture name can be appended directly:
		// out/a.bin gives out/. A bare file name gives an empty folder, which puts the textures in
		// the current directory.
		const size_t c_uSlash = c_strOut.find_last_of("/\\");
		const std::string c_strFolder = c_uSlash == std::string::npos ? std::string() : c_strOut.substr(0, c_uSlash + 1);
		K4Model::SContainer kContainer;
		std::string strError;
		// Parsing finishes before OUT is touched, so a faulty description leaves an existing
		// container as it was. Textures are different: they are written during the parse.
		if (!K4Model::ParseDescription(std::string(vec.begin(), vec.end()), c_strFolder, &kContainer, &strError))
		{
			std::fprintf(stderr, "k4model: %s: %s\n", argv[2], strError.c_str());
			return 1;
		}
		if (!K4Model::WriteContainerFile(c_strOut, kContainer))
		{
			std::fprintf(stderr, "k4model: cannot write %s\n", argv[3]);
			return 1;
		}
		return 0;
	}
	return Usage();
}
