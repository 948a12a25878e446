// Particle element data read from scripts the effect writer makes: keys, defaults and required
// keys, the colour merge, texture names, the texture swap, and the per-particle table walk.
#include "effect/EffectData.h"
#include "effect/ParticleSystemData.h"
#include "effect/TimeEventCursor.h"
#include "base/ResourceManager.h"
#include "graphics/GraphicImage.h"
#include "base/TextFileLoader.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// The first "particle" group of a script read into particle data; false when the load fails.
	bool LoadParticle(const EffectWriter::SParticleGroup& c_rkGroup, CParticleSystemData* pkData, const char* c_szName = "d:/fx/test.mse")
	{
		// The group is written out as script text and parsed again, so these tests cover the
		// writer's key names together with the reader.
		EffectWriter::SScript kScript;
		kScript.vecParticles.push_back(c_rkGroup);
		const std::string c_strText = EffectWriter::WriteScript(kScript);
		CTextFileLoader   kLoader;
		if (!kLoader.LoadFromMemory(c_szName, c_strText.data(), uint32_t(c_strText.size())))
			return false;
		kLoader.SetTopNode();
		if (!kLoader.SetChildNode("particle"))
			return false;
		// Tests load several groups into the same object, so it is cleared before each load.
		pkData->Clear();
		const bool c_bLoaded = pkData->LoadScript(kLoader);
		// The node is checked before the result is returned, so a load that fails on a missing key
		// must also leave the loader at the element's group. EXPECT is used because ASSERT cannot
		// return from a function that gives back a bool.
		std::string strNode;
		EXPECT_TRUE(kLoader.GetCurrentNodeName(&strNode));
		EXPECT_EQ(strNode, "particle") << "the loader goes back to the element's group";
		return c_bLoaded;
	}
}

TEST(ParticleData, GravityAbsentIsNoTableAndGravityZeroIsOnePoint)
{
	EffectWriter::SParticleGroup kGroup;
	CParticleSystemData          kData;
	// A default group writes neither key. Gravity and air resistance then stay empty, unlike the
	// emitting velocity table, which becomes the point (0, 0) when left out.
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	EXPECT_TRUE(kData.GetParticlePropertyPointer()->m_TimeEventGravity.empty());
	EXPECT_TRUE(kData.GetParticlePropertyPointer()->m_TimeEventAirResistance.empty());

	// A constant is stored as a table of one point. Gravity 0 must still give that point, so that
	// a written zero can be told from an absent key.
	kGroup.kParticle.bGravityConstant       = true;
	kGroup.kParticle.fGravity               = 0.0f;
	kGroup.kParticle.bAirResistanceConstant = true;
	kGroup.kParticle.fAirResistance         = 0.25f;
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	ASSERT_EQ(kData.GetParticlePropertyPointer()->m_TimeEventGravity.size(), 1u);
	EXPECT_EQ(kData.GetParticlePropertyPointer()->m_TimeEventGravity[0].m_Value, 0.0f);
	ASSERT_EQ(kData.GetParticlePropertyPointer()->m_TimeEventAirResistance.size(), 1u);
	EXPECT_FLOAT_EQ(kData.GetParticlePropertyPointer()->m_TimeEventAirResistance[0].m_Value, 0.25f);

	// The constant is switched off so that the two-point table is what reaches the script.
	kGroup.kParticle.bGravityConstant = false;
	kGroup.kParticle.Gravity          = {{0.0f, 0.0f}, {1.0f, 10.0f}};
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	EXPECT_EQ(kData.GetParticlePropertyPointer()->m_TimeEventGravity.size(), 2u);
}

TEST(ParticleData, ColourChannelsWithDifferentTimesMergeIntoOnePointPerTime)
{
	EffectWriter::SParticleGroup kGroup;
	// The merged times are the union 0, 0.5 and 1. Each channel is evaluated at every one of them:
	// red falls 1, 0.5, 0, and alpha, with its single point at 0.5, is 1 throughout. The packed
	// value holds alpha in the top byte, then red, green and blue.
	kGroup.kParticle.Red   = {{0.0f, 1.0f}, {1.0f, 0.0f}};
	kGroup.kParticle.Green = {{0.0f, 0.0f}};
	kGroup.kParticle.Blue  = {{0.0f, 0.0f}};
	kGroup.kParticle.Alpha = {{0.5f, 1.0f}};
	CParticleSystemData kData;
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	const TTimeEventTableColor& c_rkColor = kData.GetParticlePropertyPointer()->m_TimeEventColor;
	ASSERT_EQ(c_rkColor.size(), 3u);
	EXPECT_EQ(c_rkColor[0].m_fTime, 0.0f);
	EXPECT_EQ(c_rkColor[0].m_Value, 0xFFFF0000u);
	EXPECT_EQ(c_rkColor[1].m_fTime, 0.5f);
	EXPECT_EQ(c_rkColor[1].m_Value, 0xFF800000u);	// red 0.5 becomes 128
	EXPECT_EQ(c_rkColor[2].m_Value, 0xFF000000u);
}

TEST(ParticleData, KeysDefaultsAndNumbersStoredInSixteenBits)
{
	EffectWriter::SParticleGroup kGroup;
	kGroup.kEmitter.dwMaxEmissionCount = 77;
	kGroup.kEmitter.iEmitterShape      = 3;
	kGroup.kEmitter.afEmittingSize     = {1.0f, 2.0f, 3.0f};
	kGroup.kEmitter.fEmittingRadius    = 9.0f;
	// Too large for the 16-bit field on purpose: the stored value wraps to 70000 - 65536 = 4464
	// and the load still succeeds.
	kGroup.kParticle.iRotationBegin    = 70000;
	kGroup.kParticle.iRotationEnd      = 10;
	kGroup.kParticle.iBillboardType    = 4;
	kGroup.kParticle.Rotation          = {{0.0f, 1.0f}, {1.0f, 0.0f}};
	// These keys may be missing without failing the load. The cycle length, the blend types and
	// the colour operation are checked below for their defaults; for the other two only the
	// successful load is checked.
	kGroup.vecOmit = {"cyclelength", "srcblendtype", "destblendtype", "coloroperationtype", "emitteradvancedtype", "attachenable"};
	CParticleSystemData kData;
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	const CEmitterProperty&  e = *kData.GetEmitterPropertyPointer();
	const CParticleProperty& p = *kData.GetParticlePropertyPointer();
	EXPECT_EQ(e.m_dwMaxEmissionCount, 77u);
	EXPECT_FLOAT_EQ(e.m_fCycleLength, 0.05f);
	EXPECT_EQ(e.GetEmitterShape(), 3);
	EXPECT_EQ(e.m_v3EmittingSize, SVector3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(e.m_fEmittingRadius, 9.0f);
	// Optional tables left out: the single point (0, 0).
	ASSERT_EQ(e.m_TimeEventEmittingVelocity.size(), 1u);
	EXPECT_EQ(e.m_TimeEventEmittingVelocity[0].m_Value, 0.0f);
	EXPECT_EQ(p.m_bySrcBlendType, 5);
	EXPECT_EQ(p.m_byDestBlendType, 2);
	EXPECT_EQ(p.m_byColorOperationType, 4);
	EXPECT_EQ(p.m_byBillboardType, 4);
	EXPECT_EQ(p.m_wRotationRandomStartingBegin, 4464);	// 70000 modulo 65536
	EXPECT_EQ(p.m_TimeEventRotation.size(), 2u);
}

TEST(ParticleData, EachRequiredKeyFailsTheLoadAndKeepsWhatWasRead)
{
	// Leaving out any one of these must make the load fail. A key that becomes optional has to
	// leave this list, and a new required one belongs in it.
	const char* const c_aszRequired[] = {
		"maxemissioncount", "emittershape", "timeeventemissioncountpersecond", "timeeventlifetime", "timeeventsizex", "timeeventsizey",
		"billboardtype", "rotationtype", "rotationspeed", "rotationrandomstartingbegin", "rotationrandomstartingend", "stretchenable",
		"texanitype", "texanidelay", "texanirandomstartframeenable", "timeeventscalex", "timeeventscaley", "timeeventcolorred",
		"timeeventcolorgreen", "timeeventcolorblue", "timeeventalpha", "timeeventrotation", "texturefiles"};
	for (const char* c_szKey : c_aszRequired)
	{
		EffectWriter::SParticleGroup kGroup;
		kGroup.kEmitter.dwMaxEmissionCount = 33;
		kGroup.vecOmit = {c_szKey};
		// A fresh object for each key, so that the 33 checked below can only come from this pass
		// and not from an earlier load.
		CParticleSystemData kData;
		EXPECT_FALSE(LoadParticle(kGroup, &kData)) << c_szKey;
		// With any other key missing, the count must already be stored when the load gives up.
		// When the count itself is the missing key there is nothing to compare.
		if (std::string(c_szKey) != "maxemissioncount")
		{
			EXPECT_EQ(kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount, 33u) << c_szKey;
		}
	}
}

TEST(ParticleData, EmitterKeysWithoutTheirGroupAreReadFromTheElement)
{
	EffectWriter::SParticleGroup kGroup;
	// The emitter keys now stand directly in the element. The billboard type is checked as well,
	// to show that the particle's own keys are still found in this layout.
	kGroup.bEmitterGroup               = false;
	kGroup.kEmitter.dwMaxEmissionCount = 12;
	kGroup.kParticle.iBillboardType    = 2;
	CParticleSystemData kData;
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	EXPECT_EQ(kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount, 12u);
	EXPECT_EQ(kData.GetParticlePropertyPointer()->m_byBillboardType, 2);
}

TEST(ParticleData, ATableKeyWithAnOddValueKeepsTheWholePairs)
{
	EffectWriter::SParticleGroup kGroup;
	CParticleSystemData          kData;
	ASSERT_TRUE(LoadParticle(kGroup, &kData));
	// Written by hand because the groups above hold their tables as whole pairs. Three values give
	// the pair (0, 1), and the lone 0.5 is dropped.
	const std::string c_strText = "List TimeEventLifeTime\n{\n0 1 0.5\n}\n";
	CTextFileLoader   kLoader;
	ASSERT_TRUE(kLoader.LoadFromMemory("a.txt", c_strText.data(), uint32_t(c_strText.size())));
	kLoader.SetTopNode();
	TTimeEventTableFloat kTable;
	ASSERT_TRUE(ReadTimeEventTable(kLoader, "timeeventlifetime", &kTable));
	ASSERT_EQ(kTable.size(), 1u);
	EXPECT_EQ(kTable[0].m_fTime, 0.0f);
	EXPECT_EQ(kTable[0].m_Value, 1.0f);
}

TEST(ParticleData, TextureNamesAreRelativeToTheScriptAndSetTextureSwapsOnlyASingleOne)
{
	effecttest::CEnvironment kEnvironment;
	// The contents are not real images; the test only compares resource pointers.
	kEnvironment.AddFile("d:/fx/a.png", std::string("x"));
	kEnvironment.AddFile("d:/other/b.png", std::string("x"));
	ASSERT_TRUE(kEnvironment.Seal());
	EffectWriter::SParticleGroup kGroup;
	// The first name is relative and must resolve against the script's folder, d:/fx/. The second
	// has a full path and must stay as it is.
	kGroup.kParticle.vecTextures = {"a.png", "d:/other/b.png"};
	CParticleSystemData kData;
	ASSERT_TRUE(LoadParticle(kGroup, &kData, "d:/fx/test.mse"));
	CParticleProperty& rkProperty = *kData.GetParticlePropertyPointer();
	ASSERT_EQ(rkProperty.GetTextureCount(), 2u);
	EXPECT_EQ(static_cast<CResource*>(rkProperty.m_ImageVector[0]), CResourceManager::Instance().GetResourcePointer("d:/fx/a.png"));
	EXPECT_EQ(static_cast<CResource*>(rkProperty.m_ImageVector[1]), CResourceManager::Instance().GetResourcePointer("d:/other/b.png"));
	// Two null pointers would also pass the equality check for this frame, so it is checked to be
	// a real resource.
	EXPECT_NE(rkProperty.m_ImageVector[0], nullptr);

	const std::vector<CGraphicImage*> c_vecBefore = rkProperty.m_ImageVector;
	EXPECT_FALSE(rkProperty.SetTexture("d:/other/b.png"));	// two frames: kept
	EXPECT_EQ(rkProperty.m_ImageVector, c_vecBefore);
	// Cutting the list to one frame leaves a.png, which the same call may now replace with b.png.
	rkProperty.m_ImageVector.resize(1);
	EXPECT_TRUE(rkProperty.SetTexture("d:/other/b.png"));
	ASSERT_EQ(rkProperty.GetTextureCount(), 1u);
	EXPECT_EQ(rkProperty.m_ImageVector[0], c_vecBefore[1]);
	// An unusable name keeps its place as an empty frame.
	rkProperty.InsertTexture("d:/fx/none.xyz");
	EXPECT_EQ(rkProperty.GetTextureCount(), 2u);
	EXPECT_EQ(rkProperty.m_ImageVector[1], nullptr);
}

TEST(ParticleData, EffectDataKeepsParticleGroupsInFileOrder)
{
	effecttest::CEnvironment kEnvironment;
	EffectWriter::SScript    kScript;
	kScript.vecParticles.resize(2);
	// The counts 1 and 2 tell the groups apart. The first has no emitter group, so its count must
	// come from its own element and not from the emitter group of the second.
	kScript.vecParticles[0].kEmitter.dwMaxEmissionCount = 1;
	kScript.vecParticles[0].bEmitterGroup               = false;
	kScript.vecParticles[1].kEmitter.dwMaxEmissionCount = 2;
	kEnvironment.AddFile("d:/fx/two.mse", EffectWriter::WriteScript(kScript));
	ASSERT_TRUE(kEnvironment.Seal());
	CEffectData* pkData = CEffectData::New();
	ASSERT_TRUE(pkData->LoadScript("d:/fx/two.mse"));
	ASSERT_EQ(pkData->GetParticleCount(), 2u);
	EXPECT_EQ(pkData->GetParticlePointer(0)->GetEmitterPropertyPointer()->m_dwMaxEmissionCount, 1u);
	EXPECT_EQ(pkData->GetParticlePointer(1)->GetEmitterPropertyPointer()->m_dwMaxEmissionCount, 2u);
	// An index equal to the count gives null.
	EXPECT_EQ(pkData->GetParticlePointer(2), nullptr);
	CEffectData::Delete(pkData);
}

TEST(TimeEventCursor, WalksForwardInterpolatesAndFinishes)
{
	const TTimeEventTableFloat c_kTable = {{0.2f, 10.0f}, {0.6f, 20.0f}, {1.0f, 40.0f}};
	int32_t iCursor = 0;
	float   fValue  = -1.0f;
	EvaluateTimeEventWithCursor(c_kTable, &iCursor, 0.1f, &fValue);
	EXPECT_EQ(fValue, 10.0f);	// before the cursor point
	EXPECT_EQ(iCursor, 0);
	// The cursor moves to the point that starts the segment, 0.6. Time 0.8 is halfway to 1.0, so
	// the value is halfway from 20 to 40.
	EvaluateTimeEventWithCursor(c_kTable, &iCursor, 0.8f, &fValue);
	EXPECT_EQ(iCursor, 1);
	EXPECT_NEAR(fValue, 30.0f, 1e-4f);
	// Past the last point the value is that point's, and the cursor becomes -1 to mark the table
	// as finished.
	EvaluateTimeEventWithCursor(c_kTable, &iCursor, 1.5f, &fValue);
	EXPECT_EQ(fValue, 40.0f);
	EXPECT_EQ(iCursor, -1);
	// A value found nowhere in the table, so a write by the finished cursor would show.
	fValue = 7.0f;
	EvaluateTimeEventWithCursor(c_kTable, &iCursor, 0.3f, &fValue);
	EXPECT_EQ(fValue, 7.0f);	// finished: kept

	// The cursor has to start again at 0, since at -1 the colour would never be written.
	iCursor = 0;
	const TTimeEventTableColor c_kColor = {{0.0f, 0xFFFFFFFFu}, {1.0f, 0x00000000u}};
	DWORDCOLOR dwColor = 0;
	// Each channel goes from 255 to 0 with weights out of 256: 255 * 192 / 256 = 191.25, cut to
	// 191, which is 0xBF.
	EvaluateTimeEventWithCursor(c_kColor, &iCursor, 0.25f, &dwColor);
	EXPECT_EQ(dwColor, 0xBFBFBFBFu);	// weights 192 and 64
	// Equal weights of 128 halve each byte on its own: 0x80 becomes 0x40 and 0x10 becomes 0x08,
	// with nothing carried into the neighbouring channel.
	EXPECT_EQ(BlendTimeEventColor(0x80402010u, 128, 0x00000000u, 128), 0x40201008u);
}
