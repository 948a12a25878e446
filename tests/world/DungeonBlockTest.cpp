/*
 * Checks a dungeon block first on its own, then as an object of an area. The first test drives the
 * block directly through loading, placing, bounds and a failed reload. The second reaches it
 * through a property and an area file, then switches portals to see when the area lists it. Both
 * seal their files into a CAreaWorld before loading.
 */
#include "model/GraphicThing.h"
#include "tests/world/AreaTestSupport.h"
#include "world/Area.h"
#include "world/DungeonBlock.h"
#include "world/DungeonModelInstance.h"

#include <gtest/gtest.h>

using areatest::CAreaWorld;
using areatest::ErrorsOf;

TEST(DungeonBlock, ModelsInFileOrderOneBufferForTheLargestAndReloads)
{
	CAreaWorld kWorld;
	const float c_afMin[3] = {0, 0, 0}, c_afMax[3] = {300, 400, 0};
	kWorld.AddBoxModel("d:/vesk work/dungeon/three.gr2", c_afMin, c_afMax, 3, 6);	// 8, 7 and 6 vertices
	kWorld.AddFile("d:/vesk work/dungeon/none.gr2", std::string("not a model"));
	ASSERT_TRUE(kWorld.Seal());

	// Declared after kWorld, so it is destroyed first and gives up its model before the pools are
	// emptied.
	CDungeonBlock kBlock;
	ASSERT_TRUE(kBlock.Load("d:/vesk work/dungeon/three.gr2"));
	ASSERT_EQ(kBlock.GetModelInstanceCount(), 3u);
	CGraphicThing* pkThing = kBlock.GetModelThing();
	for (size_t i = 0; i < 3; ++i)
		EXPECT_EQ(kBlock.GetModelInstance(i)->GetModel(), pkThing->GetModelPointer(int(i)));
	EXPECT_EQ(kBlock.GetDeformVertexBuffer().GetVertexCount(), 8u);	// the first and largest model's, not the last one's
	EXPECT_EQ(pkThing->GetReferenceCount(), 1);

	kBlock.UpdateTransform();
	kBlock.UpdateBoundingSphere();
	EXPECT_FLOAT_EQ(kBlock.GetLocalSphereRadius(), 400.0f);	// half the 300 x 400 diagonal, plus 150
	kBlock.SetPosition(1000, 2000, 0);
	kBlock.UpdateTransform();
	SVector3 kCenter;
	float fRadius = 0.0f;
	kBlock.GetBoundingSphere(&kCenter, &fRadius);
	// The box's centre (150, 200) plus the position (1000, 2000). The local sphere is not updated
	// again after the move; the transform alone carries it along.
	EXPECT_FLOAT_EQ(kCenter.x, 1150.0f);
	EXPECT_FLOAT_EQ(kCenter.y, 2200.0f);
	EXPECT_FLOAT_EQ(fRadius, 400.0f);

	// A second load gives back the first file's reference and instances first.
	std::string strErrors = ErrorsOf([&] { EXPECT_FALSE(kBlock.Load("d:/vesk work/dungeon/none.gr2")); });
	// The pointer is still read at a count of 0, so this relies on the model outliving its last
	// reference.
	EXPECT_EQ(pkThing->GetReferenceCount(), 0);
	EXPECT_EQ(kBlock.GetModelInstanceCount(), 0u);
	EXPECT_NE(strErrors.find("CDungeonBlock::Load(filename=d:/vesk work/dungeon/none.gr2) - model count is 0"), std::string::npos) << strErrors;
	EXPECT_FLOAT_EQ(kBlock.GetLocalSphereRadius(), 0.0f);
	kBlock.Destroy();
}

TEST(DungeonBlock, AnAreaPlacesItWithPortalsAndListsIt)
{
	CAreaWorld kWorld;
	const float c_afMin[3] = {0, 0, 0}, c_afMax[3] = {300, 400, 0};
	kWorld.AddBoxModel("d:/vesk work/dungeon/room.gr2", c_afMin, c_afMax);
	kWorld.AddDungeonBlock(7, "d:/vesk work/dungeon/room.gr2");
	K4Map::SAreaFile kFile;
	K4Map::SAreaObject kObject;
	kObject.dwPropertyCRC = 7;
	kObject.afPosition[0] = 100.0f;
	kObject.bHeightBias   = true;
	kObject.fHeightBias   = 20.0f;
	kObject.vecPortals    = {3, 0, 7};	// the block keeps 7 at its place; the area's list ends at the 0
	kFile.vecObjects = {kObject};
	kWorld.AddFile("d/000000/AreaData.txt", K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	CArea kArea;
	// The pack holds this name in lower case with forward slashes, while the area asks with
	// backslashes. The captured messages are dropped, as the checks below judge the result.
	ErrorsOf([&] { kArea.Load("d\\000000\\"); });
	ASSERT_EQ(kArea.GetDungeonList().size(), 1u);
	CDungeonBlock* pkBlock = kArea.GetDungeonList()[0];
	EXPECT_EQ(pkBlock->GetPortal(0), 3);
	EXPECT_EQ(pkBlock->GetPortal(1), 0);
	EXPECT_EQ(pkBlock->GetPortal(2), 7);
	EXPECT_FLOAT_EQ(pkBlock->GetPosition().z, 20.0f);
	EXPECT_FLOAT_EQ(pkBlock->GetLocalSphereRadius(), 400.0f);
	const CArea::SObjectInstance* c_pk = nullptr;
	ASSERT_TRUE(kArea.GetObjectInstancePointer(0, &c_pk));
	EXPECT_EQ(c_pk->dwType, 5u);
	EXPECT_EQ(c_pk->pAttributeInstance, nullptr);	// no attribute file and no stand-in box for blocks

	// Until here the block was listed with no portal shown. Once portals are enabled, each change
	// of the shown IDs is followed by RefreshPortal before the list is read: 7 gives none, 3 gives
	// the block, and an empty set gives none again. ClearPortal keeps one step's ID out of the
	// next.
	kArea.EnablePortal(true);
	kArea.AddShowingPortalID(7);	// past the 0: not the block's portal for the area's filter
	kArea.RefreshPortal();
	EXPECT_TRUE(kArea.GetDungeonList().empty());
	kArea.ClearPortal();
	kArea.AddShowingPortalID(3);
	kArea.RefreshPortal();
	EXPECT_EQ(kArea.GetDungeonList().size(), 1u);
	kArea.ClearPortal();
	kArea.RefreshPortal();
	EXPECT_TRUE(kArea.GetDungeonList().empty());
}
