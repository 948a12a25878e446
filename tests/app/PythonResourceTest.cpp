/*
 * Checks that destroying the resource owner clears and deletes a resource still referenced as well
 * as one already queued for deletion. A small resource class counts its clears and deletions in
 * two globals. The test makes both resources through a registered factory, queues one by releasing
 * its only reference, and reads the counts after Destroy.
 */
#include "app/PythonResource.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
	int s_iCleared = 0;
	int s_iDeleted = 0;

	class CPlainResource : public CResource
	{
	public:
		explicit CPlainResource(const char* c_szName) : CResource(c_szName) {}
		~CPlainResource() override { ++s_iDeleted; }

	protected:
		bool OnLoad(uint32_t, const void*) override { m_bHas = true; return true; }
		void OnClear() override { m_bHas = false; ++s_iCleared; }
		bool OnIsEmpty() const override { return !m_bHas; }

	private:
		bool m_bHas = false;
	};
}

TEST(PythonResource, DestroyClearsQueuedResourcesThenDeletesAll)
{
	s_iCleared = 0;	// the counts are the program's; this case counts its own resources
	s_iDeleted = 0;
	CUldaPackManager packs;
	std::fclose(std::fopen("held.png", "wb"));
	std::fclose(std::fopen("queued.png", "wb"));
	CPythonResource owner;
	owner.GetManager().RegisterResourceFactory("png", [](const char* n) -> CResource* { return new CPlainResource(n); });
	CResource* held   = owner.GetManager().GetResourcePointer("held.png");
	CResource* queued = owner.GetManager().GetResourcePointer("queued.png");
	held->AddRef();
	queued->AddRef();
	// The last reference goes, which queues the resource instead of deleting it at once.
	queued->Release();
	EXPECT_EQ(owner.GetManager().GetDeletingCount(), 1u);

	owner.Destroy();
	EXPECT_TRUE(CResourceManager::IsShuttingDown());
	EXPECT_EQ(s_iDeleted, 2);
	EXPECT_GE(s_iCleared, 2);
	EXPECT_EQ(owner.GetManager().GetResourceCount(), 0u);
	owner.Destroy();	// a second call does nothing
	EXPECT_EQ(s_iDeleted, 2);
}
