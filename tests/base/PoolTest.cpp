#include "base/Pool.h"
#include "base/Singleton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
	struct SCounted
	{
		static inline int ms_iAlive = 0;
		SCounted()          { ++ms_iAlive; }
		virtual ~SCounted() { --ms_iAlive; }
		int m_iValue = 0;
	};

	// An over-aligned step with a member that owns memory, as the effects' update steps have.
	struct alignas(64) SStep
	{
		static inline int ms_iAlive = 0;
		SStep()          { ++ms_iAlive; }
		virtual ~SStep() { --ms_iAlive; }
		std::vector<int> m_kData = std::vector<int>(100, 7);
	};
}

TEST(DynamicPool, FreedLastComesBackFirst)
{
	CDynamicPool<SCounted> kPool;
	kPool.Create(8);
	EXPECT_EQ(kPool.GetCapacity(), 8u);
	SCounted* a = kPool.Alloc();
	SCounted* b = kPool.Alloc();
	ASSERT_NE(a, b);
	EXPECT_EQ(kPool.GetCreatedCount(), 2u);
	kPool.Free(a);
	kPool.Free(b);
	EXPECT_EQ(kPool.Alloc(), b);
	EXPECT_EQ(kPool.Alloc(), a);
	EXPECT_EQ(kPool.GetCreatedCount(), 2u);	// reused, not made
	kPool.Free(nullptr);
	EXPECT_EQ(kPool.GetFreeCount(), 0u);
	SCounted* c = kPool.Alloc();
	EXPECT_NE(c, a);
	EXPECT_NE(c, b);
	EXPECT_EQ(kPool.GetCreatedCount(), 3u);
	kPool.Destroy();
}

TEST(DynamicPool, DestroyDeletesEveryObjectFreedOrNot)
{
	const int c_iBefore = SCounted::ms_iAlive;
	{
		CDynamicPool<SCounted> kPool;
		SCounted* a = kPool.Alloc();
		kPool.Alloc();
		kPool.Alloc();
		kPool.Free(a);
		EXPECT_EQ(SCounted::ms_iAlive, c_iBefore + 3);
		kPool.Destroy();
		EXPECT_EQ(SCounted::ms_iAlive, c_iBefore);
		EXPECT_EQ(kPool.GetFreeCount(), 0u);
		// The pool stays usable after Destroy.
		kPool.Alloc();
		kPool.Destroy();
	}
	EXPECT_EQ(SCounted::ms_iAlive, c_iBefore);
}

TEST(DynamicPoolEx, AlignedReuseAndDestroy)
{
	{
		CDynamicPoolEx<SStep> kPool;
		SStep* a = kPool.Alloc();
		SStep* b = kPool.Alloc();
		EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(SStep), 0u);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(SStep), 0u);
		EXPECT_EQ(a->m_kData.size(), 100u);
		kPool.Free(a);
		kPool.Free(b);
		EXPECT_EQ(kPool.Alloc(), b);
		EXPECT_EQ(kPool.GetAllCount(), 2u);
		kPool.Destroy();
		EXPECT_EQ(SStep::ms_iAlive, 0);	// ended, so their vectors were released (LeakSanitizer checks)
		EXPECT_EQ(kPool.GetAllCount(), 0u);
		kPool.Alloc();
	}
	EXPECT_EQ(SStep::ms_iAlive, 0);	// the destructor ends the rest
}

namespace
{
	class CManager : public CSingleton<CManager>
	{
	public:
		int m_iId = 0;
	};

	class IService : public TAbstractSingleton<IService>
	{
	public:
		virtual ~IService() = default;
		virtual int GetValue() const = 0;
	};

	// The interface is reached through TAbstractSingleton<IService>; the first base makes the
	// interface part sit at an offset, which the accessor must respect.
	class CServiceImpl : public CManager, public IService
	{
	public:
		int GetValue() const override { return 42; }
	};
}

TEST(Singleton, PublishedBetweenConstructorAndDestructor)
{
	EXPECT_FALSE(CManager::IsInstance());
	{
		CManager kManager;
		kManager.m_iId = 5;
		ASSERT_TRUE(CManager::IsInstance());
		EXPECT_EQ(&CManager::Instance(), &kManager);
		EXPECT_EQ(CManager::InstancePtr()->m_iId, 5);
	}
	EXPECT_FALSE(CManager::IsInstance());
	EXPECT_EQ(CManager::InstancePtr(), nullptr);
}

TEST(Singleton, OlderObjectsDestructorKeepsTheNewerOne)
{
	auto pkOld = std::make_unique<CManager>();
	CManager kNew;
	pkOld.reset();
	ASSERT_TRUE(CManager::IsInstance());
	EXPECT_EQ(&CManager::Instance(), &kNew);
}

// A test's own object inside a program that holds one already: while it lives it is the one
// published, then the program's own is published again (never nothing, never a freed object),
// in whichever order three of them go.
TEST(Singleton, ANewerObjectHidesTheOlderUntilItGoes)
{
	CManager kProgram;
	{
		CManager kTest;
		EXPECT_EQ(&CManager::Instance(), &kTest);
	}
	EXPECT_EQ(&CManager::Instance(), &kProgram);

	auto pkMiddle = std::make_unique<CManager>();
	auto pkNewest = std::make_unique<CManager>();
	pkMiddle.reset();	// from the middle of the chain: the newest stays published
	EXPECT_EQ(CManager::InstancePtr(), pkNewest.get());
	pkNewest.reset();	// and its older one is the program's, not the freed middle one
	EXPECT_EQ(&CManager::Instance(), &kProgram);
}

TEST(Singleton, AbstractInterfaceReachesTheImplementation)
{
	EXPECT_FALSE(TAbstractSingleton<IService>::IsInstance());
	{
		CServiceImpl kImpl;
		IService& rkService = TAbstractSingleton<IService>::Instance();
		EXPECT_EQ(&rkService, static_cast<IService*>(&kImpl));
		EXPECT_EQ(rkService.GetValue(), 42);
		{
			CServiceImpl kInner;
			EXPECT_EQ(TAbstractSingleton<IService>::InstancePtr(), static_cast<IService*>(&kInner));
		}
		EXPECT_EQ(TAbstractSingleton<IService>::InstancePtr(), static_cast<IService*>(&kImpl));
	}
	EXPECT_FALSE(TAbstractSingleton<IService>::IsInstance());
}
