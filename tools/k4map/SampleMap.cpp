#include "tools/k4map/SampleMap.h"

#include "tools/k4image/ImageWriter.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/TerrainWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "tools/k4tree/TreeWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace MapWriter
{
	namespace
	{
		const char c_szTextureFolder[] = "d:/vesk work/terrain/sample_a1/";
		const char c_szModelFolder[]   = "d:/vesk work/building/sample_a1/";
		const char c_szSkyFolder[]     = "d:/vesk work/environment/sample_a1/";
		const uint32_t c_dwHouseCRC    = 4100001;
		const uint32_t c_dwDungeonCRC  = 4100002;
		const char c_szTreeFolder[]    = "d:/vesk work/tree/sample_a1/";
		const uint32_t c_dwBroadleafCRC = 4100003;
		const uint32_t c_dwPineCRC      = 4100004;

		// A closed box of twelve triangles on one bone, its material naming the given texture.
		K4Model::SContainer Box(const float (&c_afMin)[3], const float (&c_afMax)[3], const std::string& c_rstrTexture)
		{
			K4Model::SContainer k;
			K4Model::SSkeleton kSkeleton;
			K4Model::SBone kRoot;
			kRoot.strName = "root";
			kSkeleton.vecBones.push_back(kRoot);
			k.vecSkeletons.push_back(kSkeleton);
			K4Model::SMaterial kMaterial;
			kMaterial.strTexture1 = kMaterial.strMatch1 = c_rstrTexture;
			k.vecMaterials.push_back(kMaterial);

			K4Model::SMesh kMesh;
			kMesh.strName = "box";
			for (int i = 0; i < 8; ++i)
			{
				K4Model::SVertex v;
				v.afPosition[0] = (i & 1) ? c_afMax[0] : c_afMin[0];
				v.afPosition[1] = (i & 2) ? c_afMax[1] : c_afMin[1];
				v.afPosition[2] = (i & 4) ? c_afMax[2] : c_afMin[2];
				v.afUV[0] = (i & 1) ? 1.0f : 0.0f;
				v.afUV[1] = (i & 2) ? 1.0f : 0.0f;
				kMesh.vecVertices.push_back(v);
			}
			kMesh.vecIndices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
			kMesh.vecMaterials = {0};
			K4Model::SBinding kBinding;
			kBinding.strBone = "root";
			for (int a = 0; a < 3; ++a)
			{
				kBinding.afMin[a] = c_afMin[a];
				kBinding.afMax[a] = c_afMax[a];
			}
			kMesh.vecBindings = {kBinding};
			k.vecMeshes.push_back(kMesh);
			K4Model::SModel kModel;
			kModel.strName   = "box";
			kModel.vecMeshes = {0};
			k.vecModels.push_back(kModel);
			k.bWriteAnimChunk = false;
			return k;
		}

		SRGBAImage Ground(uint32_t dwDark, uint32_t dwLight)
		{
			SRGBAImage k(64, 64);
			for (uint32_t y = 0; y < 64; ++y)
				for (uint32_t x = 0; x < 64; ++x)
					k.Set(x, y, ((x / 8 + y / 8) & 1) ? dwLight : dwDark);
			return k;
		}

		// The packs hold lower-case names (the client asks in lower case): every file and folder
		// written is renamed to its lower-case name, deepest first.
		bool LowerCaseTree(const std::string& c_rstrRoot, std::string* pstrError)
		{
			std::vector<std::filesystem::path> vecPaths;
			std::error_code kError;
			for (auto it = std::filesystem::recursive_directory_iterator(c_rstrRoot, kError); !kError && it != std::filesystem::recursive_directory_iterator();
			     it.increment(kError))
				vecPaths.push_back(it->path());
			std::sort(vecPaths.begin(), vecPaths.end(), [](const auto& a, const auto& b) { return a.string().size() > b.string().size(); });
			for (const std::filesystem::path& c_rkPath : vecPaths)
			{
				std::string strName = c_rkPath.filename().string();
				bool bUpper = false;
				for (char& c : strName)
					if (c >= 'A' && c <= 'Z')
					{
						c = char(c - 'A' + 'a');
						bUpper = true;
					}
				if (!bUpper)
					continue;
				std::filesystem::rename(c_rkPath, c_rkPath.parent_path() / strName, kError);
				if (kError)
				{
					if (pstrError)
						*pstrError = "cannot rename " + c_rkPath.string();
					return false;
				}
			}
			return true;
		}

		// The writers of images and models expect their folder to exist.
		const std::string& InFolder(const std::string& c_rstrPath)
		{
			std::error_code kError;
			std::filesystem::create_directories(std::filesystem::path(c_rstrPath).parent_path(), kError);
			return c_rstrPath;
		}

		bool Fail(std::string* pstrError, const std::string& c_rstrWhat)
		{
			if (pstrError)
				*pstrError = "cannot write " + c_rstrWhat;
			return false;
		}
	}

	namespace
	{
		// A square whose colour runs from one colour at the top to another at the bottom.
		SRGBAImage Vertical(uint32_t dwTop, uint32_t dwBottom, uint32_t uSize)
		{
			SRGBAImage k(uSize, uSize);
			for (uint32_t y = 0; y < uSize; ++y)
				for (uint32_t x = 0; x < uSize; ++x)
					for (int c = 0; c < 4; ++c)
					{
						const float c_fT = float(y) / float(uSize - 1);
						const float c_fA = float((dwTop >> (c * 8)) & 0xFF), c_fB = float((dwBottom >> (c * 8)) & 0xFF);
						// ARGB words to RGBA bytes: blue is the low byte.
						static const int sc_aiOut[4] = {2, 1, 0, 3};
						k.vecPixels[(size_t(y) * uSize + x) * 4 + sc_aiOut[c]] = uint8_t(c_fA + (c_fB - c_fA) * c_fT + 0.5f);
					}
			return k;
		}

		// A soft disc (alpha falling from the centre to the rim), a ring, or a flake (solid to
		// 0.6 of the radius, then soft: it stays visible when it is drawn a few pixels across).
		enum EDisc
		{
			DISC_SOFT,
			DISC_RING,
			DISC_FLAKE,
		};
		SRGBAImage Disc(uint32_t uSize, uint32_t dwRGB, EDisc eShape)
		{
			SRGBAImage k(uSize, uSize);
			const float c_fR = float(uSize) * 0.5f;
			for (uint32_t y = 0; y < uSize; ++y)
				for (uint32_t x = 0; x < uSize; ++x)
				{
					const float c_fD = std::hypot(float(x) + 0.5f - c_fR, float(y) + 0.5f - c_fR) / c_fR;
					const float c_fA = eShape == DISC_RING    ? std::max(0.0f, 1.0f - std::fabs(c_fD - 0.8f) * 6.0f)
					                   : eShape == DISC_FLAKE ? std::clamp((1.0f - c_fD) * 2.5f, 0.0f, 1.0f)
					                                          : std::clamp(1.0f - c_fD, 0.0f, 1.0f);
					uint8_t* p = &k.vecPixels[(size_t(y) * uSize + x) * 4];
					p[0] = uint8_t(dwRGB >> 16);
					p[1] = uint8_t(dwRGB >> 8);
					p[2] = uint8_t(dwRGB);
					p[3] = uint8_t(c_fA * 255.0f);
				}
			return k;
		}

		// Soft white clouds, their colour already multiplied by their alpha (the cloud layer adds
		// the texture): alpha from a few crossing waves, clear where they cancel.
		SRGBAImage Clouds(uint32_t uSize)
		{
			SRGBAImage k(uSize, uSize);
			for (uint32_t y = 0; y < uSize; ++y)
				for (uint32_t x = 0; x < uSize; ++x)
				{
					const float u = float(x) / float(uSize) * 6.2831853f, v = float(y) / float(uSize) * 6.2831853f;
					const float c_f = std::sin(u * 2.0f) * std::cos(v * 3.0f) + 0.6f * std::sin(u * 5.0f + v * 4.0f) + 0.4f * std::cos(v * 7.0f - u);
					uint8_t* p = &k.vecPixels[(size_t(y) * uSize + x) * 4];
					p[0] = p[1] = p[2] = p[3] = uint8_t(std::clamp(c_f * 0.5f, 0.0f, 1.0f) * 255.0f);
				}
			return k;
		}

		// The sky's images: clouds, sun, the flare elements, six faces of the textured sky, the
		// snow flake and the 30 water frames.
		bool WriteSkyImages(const std::string& c_rstrOutDir, std::string* pstrError)
		{
			std::vector<std::pair<std::string, SRGBAImage>> vecImages;
			const std::string c_strSky = std::string(c_szSkyFolder);
			vecImages.push_back({c_strSky + "cloud.png", Clouds(64)});
			vecImages.push_back({c_strSky + "sun.png", Disc(64, 0xFFF0C0, DISC_SOFT)});
			const uint32_t c_adwFaceTop[6]    = {0xFF8FA8C8, 0xFF8FA8C8, 0xFF8FA8C8, 0xFF8FA8C8, 0xFF7F98C0, 0xFFD8D8D8};
			const uint32_t c_adwFaceBottom[6] = {0xFFE8ECF0, 0xFFE8ECF0, 0xFFE8ECF0, 0xFFE8ECF0, 0xFF7F98C0, 0xFFD8D8D8};
			const char* const c_aszFaces[6]   = {"front.png", "back.png", "left.png", "right.png", "top.png", "bottom.png"};
			for (int i = 0; i < 6; ++i)
				vecImages.push_back({c_strSky + c_aszFaces[i], Vertical(c_adwFaceTop[i], c_adwFaceBottom[i], 32)});
			for (const char* c_sz : {"flare1.dds", "flare2.dds", "flare3.dds", "flare4.dds", "flare6.dds"})
				vecImages.push_back({std::string("d:/vesk work/environment/") + c_sz, Disc(32, 0xFFFFFF, c_sz[5] == '3' || c_sz[5] == '6' ? DISC_RING : DISC_SOFT)});
			vecImages.push_back({"d:/vesk work/special/snow.dds", Disc(16, 0xFFFFFF, DISC_FLAKE)});
			for (int i = 1; i <= 30; ++i)
			{
				char szName[64];
				std::snprintf(szName, sizeof(szName), "d:/vesk work/special/water/%02d.dds", i);
				SRGBAImage kWater(32, 32);
				for (uint32_t y = 0; y < 32; ++y)
					for (uint32_t x = 0; x < 32; ++x)
					{
						const float c_f = 0.5f + 0.5f * std::sin((float(x) + float(y) * 0.5f) * 0.39f + float(i) * 0.2094f);
						uint8_t* p = &kWater.vecPixels[(size_t(y) * 32 + x) * 4];
						p[0] = uint8_t(30 + 30 * c_f);
						p[1] = uint8_t(80 + 40 * c_f);
						p[2] = uint8_t(140 + 50 * c_f);
						p[3] = 0xFF;
					}
				vecImages.push_back({szName, kWater});
			}
			for (const auto& c_rkImage : vecImages)
			{
				const bool c_bDds = c_rkImage.first.size() > 4 && c_rkImage.first.compare(c_rkImage.first.size() - 4, 4, ".dds") == 0;
				if (!WriteImageFile(InFolder(c_rstrOutDir + "/" + c_rkImage.first), c_rkImage.second, c_bDds ? IMAGE_WRITE_DDS_ARGB : IMAGE_WRITE_PNG))
					return Fail(pstrError, c_rkImage.first);
			}
			return true;
		}
	}

	bool WriteSampleMap(const std::string& c_rstrName, const std::string& c_rstrOutDir, std::string* pstrError)
	{
		if (c_rstrName != "sample_a1")
		{
			if (pstrError)
				*pstrError = "no sample map named " + c_rstrName;
			return false;
		}
		const std::string c_strMap = c_rstrOutDir + "/" + c_rstrName;

		// No "environment" key: the client takes "a1.msenv" from the shared environment folder.
		SMapSetting kSetting;
		kSetting.iMapSizeX = kSetting.iMapSizeY = 2;
		kSetting.iViewRadius   = 128;
		kSetting.fHeightScale  = 0.5f;
		kSetting.strTextureSet = "sample_a1.txt";
		if (!WriteFile(c_strMap + "/MapProperty.txt", MapPropertyText(SMapProperty{}), pstrError) ||
		    !WriteFile(c_strMap + "/Setting.txt", SettingText(kSetting), pstrError))
			return false;

		// The map's own environment: a gradient sky with clouds, fog and the lens flare. A second
		// one, "a1_snow.msenv", has a textured sky for the snowy run.
		MapWriter::SEnvironment kEnvironment;
		kEnvironment.strCloudImage     = std::string(c_szSkyFolder) + "cloud.png";
		kEnvironment.afCloudSpeed[0]   = 0.01f;
		kEnvironment.afCloudSpeed[1]   = 0.005f;
		// The cloud layer adds its texture and lets the diffuse colour through where the texture
		// is clear: black clouds colours leave the clear sky as it is.
		std::fill(std::begin(kEnvironment.afCloudColor), std::end(kEnvironment.afCloudColor), 0.0f);
		kEnvironment.bLensFlare        = true;
		kEnvironment.bMainFlare        = true;
		kEnvironment.strMainFlareImage = std::string(c_szSkyFolder) + "sun.png";
		kEnvironment.fMainFlareSize    = 0.08f;
		// Looking into the sun the veil and the flare's rings stay faint: the ground, the house and
		// the characters keep their colours and the name tags read on the sand.
		kEnvironment.fFlareMaxBrightness = 0.25f;
		// A low sun ahead of the sample flow's camera (which looks along the drawing frame's +y,
		// 10 degrees down), 8 degrees right of its view and 2 above the horizon: right of the
		// house and above it, clear of the trees, so that its picture shows the flare. The light
		// falls towards the camera and slightly down.
		kEnvironment.afDirection[0] = -0.1391f;
		kEnvironment.afDirection[1] = -0.9893f;
		kEnvironment.afDirection[2] = -0.0349f;
		MapWriter::SEnvironment kSnowy;
		kSnowy.bTextureSky   = true;
		kSnowy.strCloudImage = kEnvironment.strCloudImage;
		std::copy(std::begin(kEnvironment.afCloudColor), std::end(kEnvironment.afCloudColor), kSnowy.afCloudColor);
		kSnowy.afFogColor[0] = kSnowy.afFogColor[1] = kSnowy.afFogColor[2] = 0.85f;
		const char* const c_aszFaces[6] = {"front.png", "back.png", "left.png", "right.png", "top.png", "bottom.png"};
		for (int i = 0; i < 6; ++i)
			kSnowy.astrFaceImages[i] = std::string(c_szSkyFolder) + c_aszFaces[i];
		if (!WriteFile(c_rstrOutDir + "/d:/vesk work/environment/a1.msenv", EnvironmentText(kEnvironment), pstrError) ||
		    !WriteFile(c_rstrOutDir + "/d:/vesk work/environment/a1_snow.msenv", EnvironmentText(kSnowy), pstrError))
			return false;
		if (!WriteSkyImages(c_rstrOutDir, pstrError))
			return false;

		// Three ground textures: grass, sand, rock.
		const std::pair<const char*, SRGBAImage> c_akGround[] = {
			{"grass.png", Ground(0xFF2E6B1F, 0xFF3F8A2A)}, {"sand.png", Ground(0xFFC8B070, 0xFFD8C490)}, {"rock.png", Ground(0xFF6A6A6A, 0xFF8A8A84)}};
		std::vector<STextureSetEntry> vecEntries;
		for (const auto& c_rkGround : c_akGround)
		{
			const std::string c_strName = std::string(c_szTextureFolder) + c_rkGround.first;
			if (!WriteImageFile(InFolder(c_rstrOutDir + "/" + c_strName), c_rkGround.second, IMAGE_WRITE_PNG))
				return Fail(pstrError, c_strName);
			vecEntries.push_back(STextureSetEntry{c_strName, 4.0f, 4.0f, 0.0f, 0.0f, true, 0, 0});
		}
		if (!WriteFile(c_rstrOutDir + "/textureset/sample_a1.txt", TextureSetText(vecEntries), pstrError))
			return false;

		// Four blocks: a low hill over all of them, sand around a lake in block (0, 0) and around a
		// pond in block (0, 1) between the sample flow's camera and the house, rock on the hill
		// top in block (1, 1).
		for (int bx = 0; bx < 2; ++bx)
			for (int by = 0; by < 2; ++by)
			{
				k4map::STerrainBlockDesc kBlock;
				kBlock.strAreaName = "sample_a1_" + std::to_string(bx) + std::to_string(by);
				kBlock.fnHeight = [bx, by](int sx, int sy) {
					const float c_fX = float(bx * 128 + sx - 1) - 128.0f, c_fY = float(by * 128 + sy - 1) - 128.0f;
					return uint16_t(2000.0f + 1200.0f * std::exp(-(c_fX * c_fX + c_fY * c_fY) / 6000.0f));
				};
				kBlock.byBaseTile = 1;
				if (bx == 0 && by == 0)
				{
					kBlock.vecTiles.push_back({40, 40, 120, 120, 2});
					kBlock.vecWaterHeights = {2 * 1300};	// about 250 over the lake floor: the water shows
					kBlock.vecWater.push_back({24, 24, 56, 56, 0});
					kBlock.vecAttributes.push_back({48, 48, 112, 112, 2});
				}
				if (bx == 0 && by == 1)
				{
					// Cells (26..33, 42..47) hold the pond, about 200 over its sandy floor.
					kBlock.vecTiles.push_back({48, 80, 70, 98, 2});
					kBlock.vecWaterHeights = {2 * 1290};
					kBlock.vecWater.push_back({26, 42, 33, 47, 0});
					kBlock.vecAttributes.push_back({52, 84, 67, 95, 2});
				}
				if (bx == 1 && by == 1)
					kBlock.vecTiles.push_back({0, 0, 40, 40, 3});
				if (!k4map::WriteTerrainBlock(c_strMap, bx, by, kBlock))
					return Fail(pstrError, "block " + std::to_string(bx) + ", " + std::to_string(by));
			}

		// A building with one level-of-detail file and a dungeon block in block (0, 1).
		const std::string c_strHouse   = std::string(c_szModelFolder) + "house.gr2";
		const std::string c_strHouseL1 = std::string(c_szModelFolder) + "house_lod_01.gr2";
		const std::string c_strDungeon = std::string(c_szModelFolder) + "dungeon.gr2";
		const std::string c_strWall    = std::string(c_szModelFolder) + "wall.png";
		if (!WriteImageFile(InFolder(c_rstrOutDir + "/" + c_strWall), Ground(0xFF905A3A, 0xFFA87050), IMAGE_WRITE_PNG))
			return Fail(pstrError, c_strWall);
		if (!K4Model::WriteContainerFile(InFolder(c_rstrOutDir + "/" + c_strHouse), Box({-400, -300, 0}, {400, 300, 600}, c_strWall)) ||
		    !K4Model::WriteContainerFile(c_rstrOutDir + "/" + c_strHouseL1, Box({-400, -300, 0}, {400, 300, 500}, c_strWall)) ||
		    !K4Model::WriteContainerFile(c_rstrOutDir + "/" + c_strDungeon, Box({-800, -800, -200}, {800, 800, 0}, c_strWall)))
			return Fail(pstrError, "the sample models");
		if (!WriteFile(c_rstrOutDir + "/property/sample_a1/house.prb", BuildingPropertyText(c_dwHouseCRC, "sample_house", c_strHouse, true), pstrError) ||
		    !WriteFile(c_rstrOutDir + "/property/sample_a1/dungeon.prd", DungeonBlockPropertyText(c_dwDungeonCRC, "sample_dungeon", c_strDungeon), pstrError))
			return false;

		// Objects stand in the drawing frame, whose y is the map's negated.
		K4Map::SAreaFile kArea;
		K4Map::SAreaObject kHouse;
		kHouse.afPosition[0] = 6000.0f;
		kHouse.afPosition[1] = -31600.0f;
		kHouse.afPosition[2] = 1000.0f;
		kHouse.dwPropertyCRC = c_dwHouseCRC;
		kHouse.eRotation     = K4Map::SAreaObject::ROTATION_Z;
		kHouse.aiRotation[2] = 45;
		K4Map::SAreaObject kDungeon;
		kDungeon.afPosition[0] = 12800.0f;
		kDungeon.afPosition[1] = -40000.0f;
		kDungeon.afPosition[2] = 900.0f;
		kDungeon.dwPropertyCRC = c_dwDungeonCRC;
		kArea.vecObjects = {kHouse, kDungeon};

		// The two sample tree kinds beside the house: broadleaves to its west, pines to its east.
		if (!TreeWriter::WriteSampleTrees(c_rstrOutDir + "/" + c_szTreeFolder, pstrError))
			return false;
		if (!WriteFile(c_rstrOutDir + "/property/sample_a1/broadleaf.prt",
		               TreePropertyText(c_dwBroadleafCRC, "sample_broadleaf", std::string(c_szTreeFolder) + "broadleaf.spt"), pstrError) ||
		    !WriteFile(c_rstrOutDir + "/property/sample_a1/pine.prt",
		               TreePropertyText(c_dwPineCRC, "sample_pine", std::string(c_szTreeFolder) + "pine.spt"), pstrError))
			return false;
		const float c_afTrees[][3] = {{4600.0f, 30400.0f, 0.0f}, {4300.0f, 32300.0f, 0.0f}, {5200.0f, 33200.0f, 0.0f},
		                              {7600.0f, 30600.0f, 1.0f}, {7900.0f, 32600.0f, 1.0f}};
		for (const auto& c_rafTree : c_afTrees)
		{
			K4Map::SAreaObject kTree;
			kTree.afPosition[0] = c_rafTree[0];
			kTree.afPosition[1] = -c_rafTree[1];
			kTree.afPosition[2] = 1000.0f;
			kTree.dwPropertyCRC = c_rafTree[2] != 0.0f ? c_dwPineCRC : c_dwBroadleafCRC;
			kArea.vecObjects.push_back(kTree);
		}
		if (!K4Map::SaveTextFile(k4map::GetBlockFolder(c_strMap, 0, 1) + "/AreaData.txt", K4Map::WriteAreaData(kArea)))
			return Fail(pstrError, "the area of block 0, 1");

		// What every block and the map carry besides, so that the map loads without a missing
		// file: a white shadow picture and empty area files for each block, and a spawn file
		// without spawns.
		K4Map::SAreaFile kEmptyArea;
		K4Map::SAmbienceFile kNoAmbience;
		kNoAmbience.lObjectCount = 0;
		SRGBAImage kNoShadow(32, 32);
		for (uint32_t y = 0; y < 32; ++y)
			for (uint32_t x = 0; x < 32; ++x)
				kNoShadow.Set(x, y, 0xFFFFFFFF);
		for (int bx = 0; bx < 2; ++bx)
			for (int by = 0; by < 2; ++by)
			{
				const std::string c_strBlock = k4map::GetBlockFolder(c_strMap, bx, by);
				if ((bx != 0 || by != 1) && !K4Map::SaveTextFile(c_strBlock + "/AreaData.txt", K4Map::WriteAreaData(kEmptyArea)))
					return Fail(pstrError, c_strBlock + "/AreaData.txt");
				if (!K4Map::SaveTextFile(c_strBlock + "/AreaAmbienceData.txt", K4Map::WriteAreaAmbienceData(kNoAmbience)) ||
				    !WriteImageFile(InFolder(c_strBlock + "/shadowmap.dds"), kNoShadow, IMAGE_WRITE_DDS_ARGB))
					return Fail(pstrError, c_strBlock + " (area files, shadow picture)");
			}
		if (!K4Map::SaveTextFile(c_strMap + "/regen.txt", K4Map::WriteRegen({}, {"# no spawn areas on the sample map"})))
			return Fail(pstrError, "the spawn file");

		// The mini-map and the atlas: a mini-map picture per block (the ground's colours), the
		// map's atlas picture as a sub-image of its own, the world atlas and the point file.
		const uint32_t c_adwBlockColor[4] = {0xFF3F8A2A, 0xFF4A9A34, 0xFF2E6B1F, 0xFF8A8A84};
		for (int bx = 0; bx < 2; ++bx)
			for (int by = 0; by < 2; ++by)
			{
				SRGBAImage kMiniMap(32, 32);
				for (uint32_t y = 0; y < 32; ++y)
					for (uint32_t x = 0; x < 32; ++x)
					{
						const bool c_bLake = bx == 0 && by == 0 && x > 4 && x < 12 && y > 4 && y < 12;
						const bool c_bPond = bx == 0 && by == 1 && x >= 6 && x <= 8 && y >= 10 && y <= 11;
						kMiniMap.Set(x, y, c_bLake || c_bPond ? 0xFF3060C0 : c_adwBlockColor[bx * 2 + by]);
					}
				const std::string c_strFile = k4map::GetBlockFolder(c_strMap, bx, by) + "/minimap.dds";
				if (!WriteImageFile(InFolder(c_strFile), kMiniMap, IMAGE_WRITE_DDS_ARGB))
					return Fail(pstrError, c_strFile);
			}
		SRGBAImage kAtlas(128, 128);
		for (uint32_t y = 0; y < 128; ++y)
			for (uint32_t x = 0; x < 128; ++x)
			{
				const bool c_bLake = (int(x) - 20) * (int(x) - 20) + (int(y) - 20) * (int(y) - 20) < 100;
				const bool c_bPond = (int(x) - 14) * (int(x) - 14) + (int(y) - 86) * (int(y) - 86) < 9;
				kAtlas.Set(x, y, c_bLake || c_bPond ? 0xFF3060C0 : c_adwBlockColor[(x / 64) * 2 + y / 64]);
			}
		if (!WriteImageFile(InFolder(c_strMap + "/atlas.dds"), kAtlas, IMAGE_WRITE_DDS_ARGB) ||
		    !WriteFile(c_strMap + "/atlas.sub", WriteSubImage("atlas.dds", 0, 0, 128, 128, true), pstrError))
			return Fail(pstrError, "the atlas picture");
		SAtlasEntry kAtlasEntry;
		kAtlasEntry.strName = c_rstrName;
		kAtlasEntry.iWidth = kAtlasEntry.iHeight = 2;
		std::vector<SAtlasPointEntry> vecPoints(3);
		const char* const c_aszPoint[3][2] = {{"NPC", "Gatekeeper"}, {"WARP", "North Gate"}, {"MONSTER", "Wolf"}};
		const float       c_afPoint[3][2]  = {{12800.0f, 12800.0f}, {38400.0f, 12800.0f}, {30000.0f, 30000.0f}};
		for (size_t i = 0; i < 3; ++i)
		{
			vecPoints[i].strType = c_aszPoint[i][0];
			vecPoints[i].strName = c_aszPoint[i][1];
			vecPoints[i].fX      = c_afPoint[i][0];
			vecPoints[i].fY      = c_afPoint[i][1];
		}
		// A second map of the atlas, east of the first, whose files are broken (its property file
		// names no map type): a position there finds the map, and the map does not load.
		SAtlasEntry kBrokenEntry;
		kBrokenEntry.strName = c_rstrName + "_broken";
		kBrokenEntry.iBaseX  = 4 * 25600;
		if (!WriteFile(c_rstrOutDir + "/" + kBrokenEntry.strName + "/MapProperty.txt", "broken map property\r\n", pstrError))
			return false;
		if (!WriteFile(c_rstrOutDir + "/locale/vesk/AtlasInfo.txt", AtlasInfoText({kAtlasEntry, kBrokenEntry}), pstrError) ||
		    !WriteFile(c_rstrOutDir + "/locale/vesk/map/" + c_rstrName + "_point.txt", AtlasPointText(vecPoints), pstrError))
			return false;
		return LowerCaseTree(c_rstrOutDir, pstrError);
	}
}
