/*
 * Answers the base class's virtual calls from plain public fields and counts the render and update
 * calls it gets. A test sets the fields, lets scene code drive the object, then reads the
 * counters; passes 6 and 7 leave no trace.
 */
#pragma once
// A scene object with a settable bounding sphere and optional height answer, for the tests.
#include "graphics/GraphicObjectInstance.h"

class CTestObject : public CGraphicObjectInstance
{
public:
	CTestObject() = default;
	CTestObject(const SVector3& c, float r) : m_kCenter(c), m_fRadius(r) {}
	// Done here rather than left to a base destructor, where a virtual call would no longer reach
	// this class's GetBoundingSphere.
	~CTestObject() override { UnregisterCullingSphere(); }

	uint32_t GetType() const override { return 0x12345678; }
	void GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override
	{
		*pv3Center = m_kCenter;
		*pfRadius  = m_fRadius;
	}
	void OnRender() override { ++m_iRenderCount; }
	void OnRenderPass5() override { ++m_iPass5Count; }
	void OnRenderPass6() override {}
	void OnRenderPass7() override {}
	void OnRenderPass8() override { ++m_iPass8Count; }
	void OnUpdate() override { ++m_iUpdateCount; }
	void OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkData) override
	{
		if (!c_pkData)
			return;
		for (const SCollisionShapeRecord& r : *c_pkData)
			BuildCollisionData(r, GetTransform());
	}
	void OnUpdateHeightInstance(CAttributeInstance*) override {}
	bool OnGetObjectHeight(float, float, float* pfHeight) override
	{
		// On false *pfHeight stays as the caller had it, so the result must be checked first.
		if (!m_bHasHeight)
			return false;
		*pfHeight = m_fHeight;
		return true;
	}

	SVector3 m_kCenter;
	float    m_fRadius      = 1.0f;
	bool     m_bHasHeight   = false;
	float    m_fHeight      = 0.0f;
	int      m_iRenderCount = 0;
	int      m_iPass5Count  = 0;
	int      m_iPass8Count  = 0;
	int      m_iUpdateCount = 0;
};
