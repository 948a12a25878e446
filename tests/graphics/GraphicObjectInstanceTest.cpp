/*
 * Checks what scene objects share: composing the world matrix, skipping hidden objects, keeping a
 * culling sphere in step and ordering objects by distance from the eye. CTestObject supplies the
 * sphere and counts the calls that reach it. The culling and camera tests also depend on a manager
 * object being alive, since the objects find it without being handed one.
 */
#include "MathTestUtil.h"
#include "TestObject.h"

#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/SpherePackFactory.h"

#include <gtest/gtest.h>

TEST(SceneObject, TransformRotatesThenMoves)
{
	CTestObject kObject;
	kObject.SetRotation(0, 0, 90);	// roll 90 degrees about z
	kObject.SetPosition(10, 20, 30);
	kObject.UpdateTransform();
	SVector3 p;
	Vec3TransformCoord(&p, SVector3(1, 0, 0), kObject.GetTransform());
	// The turn takes (1, 0, 0) to (0, 1, 0) and the move adds (10, 20, 30). Moving first would
	// give (-20, 11, 30).
	ExpectNear(p, SVector3(10, 21, 30));
	ExpectNear(kObject.GetRotation(), SVector3(0, 0, 90));

	kObject.Clear();	// the rotation matrix stays, the world matrix does not
	EXPECT_EQ(kObject.GetTransform(), SMatrix{});
	EXPECT_NE(kObject.GetRotationMatrix(), SMatrix{});
	kObject.Initialize();
	EXPECT_EQ(kObject.GetRotationMatrix(), SMatrix{});
}

TEST(SceneObject, HiddenObjectsDrawNothing)
{
	CTestObject kObject;
	EXPECT_TRUE(kObject.IsShow());
	EXPECT_TRUE(kObject.Render());
	kObject.Hide();
	EXPECT_FALSE(kObject.Render());
	kObject.RenderPass5();
	kObject.RenderPass8();
	EXPECT_EQ(kObject.m_iRenderCount, 1);
	EXPECT_EQ(kObject.m_iPass5Count, 0);
	kObject.Show();
	kObject.RenderPass5();
	kObject.RenderPass8();
	EXPECT_EQ(kObject.m_iPass5Count, 1);
	EXPECT_EQ(kObject.m_iPass8Count, 1);
}

TEST(SceneObject, CullingSphereFollowsTheObject)
{
	// Declared before the object so that it is destroyed after it.
	CCullingManager kManager;
	CTestObject kObject(SVector3(100, 100, 0), 50);
	kObject.UpdateCullingSphere();	// not registered: nothing happens
	kObject.RegisterCullingSphere();
	SpherePack* pkNode = kObject.GetCullingNode();
	ASSERT_NE(pkNode, nullptr);
	kManager.Update();

	kObject.m_kCenter = SVector3(120, 100, 0);
	kObject.Update();
	EXPECT_EQ(kObject.m_iUpdateCount, 1);
	ExpectNear(pkNode->GetCenter(), SVector3(120, 100, 0));
	kObject.m_fRadius = 70;
	kObject.Update();
	EXPECT_FLOAT_EQ(pkNode->GetRadius(), 70);

	kObject.SetPendingCullingSphere(SVector3(0, 0, 0), 10);
	ExpectNear(pkNode->GetCenter(), SVector3(120, 100, 0));	// not before it is applied
	kObject.ApplyPendingCullingSphere();
	ExpectNear(pkNode->GetCenter(), SVector3(0, 0, 0));
	EXPECT_FLOAT_EQ(pkNode->GetRadius(), 10);

	kObject.RegisterCullingSphere();	// re-registering replaces the node
	kManager.Update();
	// A first node that was not given back on re-registering would raise the count above 6.
	kManager.Update();
	// The roots, the sphere, its leaf super-sphere, the link and the link's root-tree super-sphere.
	EXPECT_EQ(kManager.GetFactory()->GetUsedCount(), 2 + 4);
	kObject.Clear();
	EXPECT_EQ(kObject.GetCullingNode(), nullptr);
	EXPECT_EQ(kManager.GetFactory()->GetUsedCount(), 2);
}

TEST(SceneObject, NearerToEyeNeedsACamera)
{
	CTestObject a, b;
	a.SetPosition(10, 0, 0);
	b.SetPosition(100, 0, 0);
	EXPECT_FALSE(IsNearerToEye(&a, &b));	// no camera manager
	CCameraManager kCameras;
	kCameras.GetCurrentCamera()->SetViewParams(SVector3(0, 0, 0), SVector3(0, 1, 0), SVector3(0, 0, 1));
	EXPECT_TRUE(IsNearerToEye(&a, &b));
	EXPECT_FALSE(IsNearerToEye(&b, &a));
	// With 200 selected the answer falls back to false, as it was before the manager existed.
	kCameras.SetCurrentCamera(200);
	EXPECT_FALSE(IsNearerToEye(&a, &b));
}
