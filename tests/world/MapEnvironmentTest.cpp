// Environment records: start values, the reader's rules, and the fog limit of the view distance.
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/MapWriter.h"
#include "world/EnvironmentData.h"

#include <gtest/gtest.h>

namespace
{
	using MapWriter::SGroup;

	// Turns the group tree into text and reads it from memory, so no pack is needed. The name
	// passed here is the one the reader's messages carry, which the last test looks for.
	bool Read(SEnvironmentData& rkData, const SGroup& c_rkRoot)
	{
		const std::string c_strText = MapWriter::GroupText(c_rkRoot);
		return __LoadEnvironmentDataFromMemory(&rkData, "test.msenv", c_strText.data(), uint32_t(c_strText.size()));
	}

	// The value counts are independent of the two levels, so a test can build lists that do not
	// fit them. A count of 0 leaves the key out altogether.
	SGroup Sky(int iUpper, int iLower, size_t uGradientValues, size_t uCloudValues)
	{
		SGroup kRoot;
		SGroup& rkSky = kRoot.Group("SkyBox");
		rkSky.Key("GradientLevelUpper", {std::to_string(iUpper)}).Key("GradientLevelLower", {std::to_string(iLower)});
		std::vector<float> vecGradient, vecCloud;
		// Each value tells its own index: gradient value 23 is 0.023. The cloud values start at
		// 0.01 rather than 0, so a list that was read differs from the start colour of 0.
		for (size_t i = 0; i < uGradientValues; ++i)
			vecGradient.push_back(float(i) / 1000.0f);
		for (size_t i = 0; i < uCloudValues; ++i)
			vecCloud.push_back(float(i + 1) / 100.0f);
		if (uGradientValues)
			rkSky.Floats("Gradient", vecGradient);
		if (uCloudValues)
			rkSky.Floats("CloudColor", vecCloud);
		return kRoot;
	}

	// The limit outlives a single record, so it is put back when the test's scope ends, however it
	// ends, and later tests do not inherit it.
	struct SFogLimitGuard
	{
		~SFogLimitGuard() { SetFogDistanceLimit(25600.0f); }
	};
}

// Other tests here lean on these numbers: a key that is absent or refused has to leave its field
// at the start value.
TEST(MapEnvironment, ANewRecordHoldsTheStartValues)
{
	SEnvironmentData kData;
	EXPECT_EQ(kData.bDirLightsEnable[0], 0);
	EXPECT_EQ(kData.DirLights[0].Type, 3);
	EXPECT_FLOAT_EQ(kData.DirLights[1].Ambient.r, 0.5f);
	EXPECT_FLOAT_EQ(kData.DirLights[1].Direction.z, -0.5f);
	EXPECT_FLOAT_EQ(kData.DirLights[0].Attenuation1, 1.0f);
	EXPECT_FLOAT_EQ(kData.Material.Emissive.g, 0.8f);
	EXPECT_FLOAT_EQ(kData.Material.Specular.a, 1.0f);
	EXPECT_FLOAT_EQ(kData.m_fFogNearDistance, 12800.0f);
	EXPECT_FLOAT_EQ(kData.m_fFogFarDistance, 17920.0f);
	EXPECT_FLOAT_EQ(kData.FilteringColor.r, 0.3f);
	EXPECT_EQ(kData.byFilteringAlphaSrc, 2);
	EXPECT_FLOAT_EQ(kData.fWindStrength, 0.2f);
	EXPECT_FLOAT_EQ(kData.v3SkyBoxScale[2], 3500.0f);
	EXPECT_FLOAT_EQ(kData.v2CloudScale[0], 200000.0f);
	EXPECT_FLOAT_EQ(kData.fCloudHeight, 30000.0f);
	EXPECT_FLOAT_EQ(kData.v2CloudSpeed[1], 0.001f);
	EXPECT_FLOAT_EQ(kData.fMainFlareSize, 0.2f);
	EXPECT_TRUE(kData.SkyBoxGradientColorVector.empty());
	// A record from the heap has to start out the same, and deleting null has to be accepted.
	SEnvironmentData* pkNew = NewEnvironmentData();
	EXPECT_FLOAT_EQ(pkNew->fLensFlareMaxBrightness, 1.0f);
	DeleteEnvironmentData(pkNew);
	DeleteEnvironmentData(nullptr);
}

// Apart from the four fields set here, the expected values come from the writer's own defaults, so
// changing those means changing this test. Many differ from the start values, such as a near
// distance of 8000 against 12800, so a group that was skipped would show.
TEST(MapEnvironment, AFileOfEveryGroupIsRead)
{
	MapWriter::SEnvironment kDescription;
	kDescription.strCloudImage     = "d:/vesk work/environment/cloud.dds";
	kDescription.bLensFlare        = true;
	kDescription.bMainFlare        = true;
	kDescription.strMainFlareImage = "flare.dds";
	SEnvironmentData kData;
	ASSERT_TRUE(Read(kData, MapWriter::EnvironmentGroups(kDescription)));
	EXPECT_EQ(kData.bDirLightsEnable[0], 1);
	EXPECT_FLOAT_EQ(kData.DirLights[0].Diffuse.g, 0.9f);
	EXPECT_FLOAT_EQ(kData.DirLights[1].Direction.x, 0.5f);
	EXPECT_EQ(kData.bFogEnable, 1);
	EXPECT_FLOAT_EQ(kData.m_fFogNearDistance, 8000.0f);
	EXPECT_FLOAT_EQ(kData.FogColor.b, 0.8f);
	EXPECT_EQ(kData.byFilteringAlphaSrc, 5);
	EXPECT_EQ(kData.byFilteringAlphaDest, 6);
	EXPECT_EQ(kData.SkyBoxGradientColorVector.size(), 3u);
	EXPECT_FLOAT_EQ(kData.CloudGradientColor.kTo.r, 0.8f);
	EXPECT_EQ(kData.strCloudTextureFileName, kDescription.strCloudImage);
	EXPECT_EQ(kData.bLensFlareEnable, 1);
	EXPECT_EQ(kData.strMainFlareTextureFileName, "flare.dds");
	EXPECT_FLOAT_EQ(kData.fMainFlareSize, 0.3f);
	EXPECT_FLOAT_EQ(kData.fWindStrength, 0.2f) << "no key sets the wind";
}

TEST(MapEnvironment, GradientAndCloudColourCounts)
{
	struct SCase
	{
		const char* c_szName;
		int         iUpper, iLower;
		size_t      uGradientValues, uCloudValues;
		size_t      uExpectedGradient;
		float       fExpectedCloudFromR;
	};
	// A gradient is taken when it has 8 values for each level of upper plus lower: 2 + 1 needs 24,
	// so 16 are refused. For 200 + 100 the need is 2400. A sum kept in one byte would wrap to 300
	// - 256 = 44 and accept 352 values, which is why that count has to fail. Cloud colours need a
	// multiple of 8, so 12 leave the start colour.
	const SCase c_akCases[] = {
		{"upper 2 lower 1, 24 values: three entries", 2, 1, 24, 16, 3, 0.01f},
		{"16 values for three levels: ignored", 2, 1, 16, 8, 0, 0.01f},
		{"levels summing past a byte are counted whole", 200, 100, 2400, 0, 300, 0.0f},
		{"the byte-wrapped sum does not match", 200, 100, 352, 0, 0, 0.0f},
		{"12 cloud values: not a multiple of 8", 0, 0, 0, 12, 0, 0.0f},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SEnvironmentData kData;
		ASSERT_TRUE(Read(kData, Sky(c_rk.iUpper, c_rk.iLower, c_rk.uGradientValues, c_rk.uCloudValues))) << c_rk.c_szName;
		EXPECT_EQ(kData.SkyBoxGradientColorVector.size(), c_rk.uExpectedGradient) << c_rk.c_szName;
		EXPECT_FLOAT_EQ(kData.CloudGradientColor.kFrom.r, c_rk.fExpectedCloudFromR) << c_rk.c_szName;
	}
	SEnvironmentData kData;
	ASSERT_TRUE(Read(kData, Sky(2, 1, 24, 16)));
	// Entry 2 takes values 16 to 23, and its last component is value 23. The cloud's last
	// component is its eighth value, 0.08; the second eight would have given 0.16.
	EXPECT_FLOAT_EQ(kData.SkyBoxGradientColorVector[2].kTo.a, 0.023f) << "entry k takes values 8k .. 8k + 7";
	EXPECT_FLOAT_EQ(kData.CloudGradientColor.kTo.a, 0.08f) << "the first 8 of 16 values";
}

TEST(MapEnvironment, OnlyAFogGroupKeepsEverythingElse)
{
	SGroup kRoot;
	kRoot.Group("Fog").Key("Enable", {"1"}).Floats("NearDistance", {100}).Floats("FarDistance", {200});
	// The Background group fills light 0. It has no Direction key beside it and light 1 is not
	// mentioned, so both keep what they started with.
	kRoot.Group("DirectionalLight").Group("Background").Key("Enable", {"1"});
	SEnvironmentData kData;
	ASSERT_TRUE(Read(kData, kRoot));
	EXPECT_EQ(kData.bFogEnable, 1);
	EXPECT_FLOAT_EQ(kData.m_fFogFarDistance, 200.0f);
	EXPECT_EQ(kData.bDirLightsEnable[0], 1);
	EXPECT_EQ(kData.bDirLightsEnable[1], 0);
	EXPECT_FLOAT_EQ(kData.DirLights[0].Direction.y, 0.5f) << "no direction key: the start direction";
	EXPECT_FLOAT_EQ(kData.v3SkyBoxScale[0], 3500.0f);
	EXPECT_TRUE(kData.strCloudTextureFileName.empty());
}

TEST(MapEnvironment, BadFilesAreFalse)
{
	SEnvironmentData kData;
	// The group's brace is never closed.
	const std::string c_strOpen = "Group Fog\n{\n\tEnable 1\n";
	EXPECT_FALSE(__LoadEnvironmentDataFromMemory(&kData, "open.msenv", c_strOpen.data(), uint32_t(c_strOpen.size())));
	// A null record is answered with false instead of being written to.
	EXPECT_FALSE(__LoadEnvironmentDataFromMemory(nullptr, "x.msenv", "", 0));
	// A sealed world without the file, so the load by name finds nothing.
	maptest::CMapWorld kWorld;
	ASSERT_TRUE(kWorld.Seal());
	EXPECT_FALSE(__LoadEnvironmentData(&kData, "d:/vesk work/environment/none.msenv"));
}

TEST(MapEnvironment, FogDistancesUnderTheViewDistanceLimit)
{
	SFogLimitGuard kGuard;
	SEnvironmentData kData;
	kData.m_fFogNearDistance = 8000.0f;
	kData.m_fFogFarDistance  = 20000.0f;
	struct SCase
	{
		float fLimit, fNear, fFar;
	};
	// Below 25600 the near distance is capped at half the limit and the far one at seven tenths:
	// 20000 caps them at 10000 and 14000, so near stays 8000; 10000 gives 5000 and 7000. From
	// 25600 on there is no cap, since seven tenths of 25600 is 17920 and would otherwise cut the
	// far 20000.
	const SCase c_akCases[] = {{25600.0f, 8000.0f, 20000.0f}, {50000.0f, 8000.0f, 20000.0f}, {20000.0f, 8000.0f, 14000.0f}, {10000.0f, 5000.0f, 7000.0f}};
	for (const SCase& c_rk : c_akCases)
	{
		SetFogDistanceLimit(c_rk.fLimit);
		EXPECT_FLOAT_EQ(kData.GetFogNearDistance(), c_rk.fNear) << c_rk.fLimit;
		EXPECT_FLOAT_EQ(kData.GetFogFarDistance(), c_rk.fFar) << c_rk.fLimit;
	}
	SetFogDistanceLimit(25600.0f);
	EXPECT_FLOAT_EQ(GetFogDistanceLimit(), 0.0f);
}

// Values that are not finite numbers never replace a fog distance, a light's direction or
// colour, or a sky scale: each key keeps its value before, with a line naming the file.
TEST(MapEnvironment, ValuesThatAreNotFiniteKeepTheirStartValues)
{
	SGroup kRoot;
	kRoot.Group("Fog").Key("NearDistance", {"nan"}).Key("FarDistance", {"inf"});
	SGroup& rkLight = kRoot.Group("DirectionalLight");
	rkLight.Key("Direction", {"0", "nan", "1"});
	rkLight.Group("Background").Key("Diffuse", {"1", "-inf", "1", "1"});
	// 1e999 is written like an ordinary number but overflows to infinity when converted. The cloud
	// speed pairs a finite 0.5 with a nan to show that one bad value refuses the whole key, not
	// just its own component.
	kRoot.Group("SkyBox").Key("Scale", {"1e999", "1", "1"}).Key("CloudSpeed", {"0.5", "nan"});
	SEnvironmentData kData;
	// An untouched record to compare with, so these checks follow the start values if they change.
	const SEnvironmentData c_kStart;
	testing::internal::CaptureStderr();
	// A value that is not finite costs its key, not the file: the read still succeeds.
	ASSERT_TRUE(Read(kData, kRoot));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_FLOAT_EQ(kData.m_fFogNearDistance, c_kStart.m_fFogNearDistance);
	EXPECT_FLOAT_EQ(kData.m_fFogFarDistance, c_kStart.m_fFogFarDistance);
	EXPECT_FLOAT_EQ(kData.DirLights[0].Direction.y, 0.5f);
	EXPECT_FLOAT_EQ(kData.DirLights[0].Diffuse.g, c_kStart.DirLights[0].Diffuse.g);
	EXPECT_FLOAT_EQ(kData.v3SkyBoxScale[0], 3500.0f);
	EXPECT_FLOAT_EQ(kData.v2CloudSpeed[0], c_kStart.v2CloudSpeed[0]);
	// The keys were written with capitals, but the messages name them in lower case.
	for (const char* c_szKey : {"neardistance", "fardistance", "direction", "diffuse", "scale", "cloudspeed"})
		EXPECT_NE(c_strErrors.find(std::string("test.msenv: \"") + c_szKey + "\" holds a value that is not a finite number"), std::string::npos)
			<< c_szKey << "\n" << c_strErrors;
}
