// Resources and the resource manager over loose files of the test's working folder, with a
// fake clock for the delayed clearing.
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/LoadStatistics.h"
#include "base/Profiler.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Milliseconds as the manager sees them. Time stands still unless a test moves it, so due
	// times can be hit exactly.
	uint32_t s_dwNow = 1000;
	uint32_t FakeClock() { return s_dwNow; }

	int s_iDestroyed = 0;

	// Counts its loads and clears so that tests can tell a real load from a mere reference.
	// Whether it is empty follows m_bHas, which OnLoad sets and OnClear resets.
	class CTestResource : public CResource
	{
	public:
		explicit CTestResource(const char* c_szName) : CResource(c_szName) {}
		~CTestResource() override { ++s_iDestroyed; }

		int      m_iLoads  = 0;
		int      m_iClears = 0;
		uint32_t m_dwSize  = 0;
		bool     m_bAcceptMissing = false;
		bool     m_bHas    = false;
		const char* m_c_szNested = nullptr;	// another resource referenced while loading

	protected:
		bool OnLoad(uint32_t dwSize, const void* c_pvData) override
		{
			++m_iLoads;
			m_dwSize = dwSize;
			// AddRef loads the inner resource while this OnLoad is still running, so the two load
			// times nest.
			if (m_c_szNested)
				if (CResource* r = CResourceManager::Instance().GetResourcePointer(m_c_szNested))
					r->AddRef();
			// Null data stands for a file that was not found; returning false puts the resource in
			// STATE_ERROR.
			m_bHas = c_pvData != nullptr || m_bAcceptMissing;
			return m_bHas;
		}
		void OnClear() override { ++m_iClears; m_bHas = false; }
		bool OnIsEmpty() const override { return !m_bHas; }
	};

	// The manager owns what a factory returns and deletes it in __DestroyResourceMap.
	CResource* NewTestResource(const char* c_szName) { return new CTestResource(c_szName); }

	void WriteFile(const std::string& strName, const std::string& strBytes)
	{
		std::filesystem::path p(strName);
		if (p.has_parent_path())
			std::filesystem::create_directories(p.parent_path());
		FILE* fp = std::fopen(strName.c_str(), "wb");
		ASSERT_NE(fp, nullptr);
		std::fwrite(strBytes.data(), 1, strBytes.size(), fp);
		std::fclose(fp);
	}

	class ResourceManagerTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			s_dwNow = 1000;
			s_iDestroyed = 0;
			CResourceManager::SetClock(FakeClock);
			m_kManager.RegisterResourceFactory("tga", NewTestResource);
			m_kManager.RegisterResourceFactory("mdatr", NewTestResource);
			m_kManager.RegisterResourceFactory("abcdefgh", NewTestResource);
			WriteFile("ui/icon.tga", "ICON");
			WriteFile("a.tga", "A");
			WriteFile("b.tga", "BB");
		}
		void TearDown() override
		{
			// The tag and the clock are set for the whole process, not per manager, so they must
			// not leak into the next test.
			SetServerTag(nullptr);
			CResourceManager::SetClock(nullptr);
		}

		CTestResource* Get(const char* c_szName)
		{
			// Valid because each factory that SetUp registers builds a CTestResource; a null
			// result passes through the cast.
			return static_cast<CTestResource*>(m_kManager.GetResourcePointer(c_szName));
		}

		// Declared before the manager, so it is built first and destroyed last.
		CUldaPackManager m_kPacks;
		CResourceManager m_kManager;
	};
}

TEST_F(ResourceManagerTest, NamesThatNormaliseAlikeShareOneResource)
{
	CTestResource* a = Get("UI/Icon.TGA");
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(Get("ui\\icon.tga"), a);
	// Names are normalised to lower case and backslashes before the lookup, and the CRC passed to
	// IsResourceLoaded below must be taken from that form.
	EXPECT_STREQ(a->GetFileName(), "ui\\icon.tga");
	EXPECT_EQ(a->GetState(), CResource::STATE_EMPTY);	// loads on its first reference
	a->AddRef();
	a->AddRef();
	EXPECT_EQ(a->m_iLoads, 1);
	EXPECT_EQ(a->m_dwSize, 4u);
	EXPECT_EQ(a->GetState(), CResource::STATE_EXIST);
	EXPECT_TRUE(m_kManager.IsResourceLoaded(GetStringCRC32("ui\\icon.tga")));
	a->Release();
	EXPECT_EQ(m_kManager.GetDeletingCount(), 0u);	// the second release, not the first, hands it over
	a->Release();
	EXPECT_EQ(m_kManager.GetDeletingCount(), 1u);
	EXPECT_TRUE(a->IsType(CResource::GetTypeId()));
	EXPECT_EQ(CResource::GetTypeId(), GetStringCRC32("CResource"));
}

TEST_F(ResourceManagerTest, ServerTagFolderIsUsedOnlyWhenItsFileExists)
{
	WriteFile("ui/s1/logo.tga", "S1");
	WriteFile("ui/sunucu/other.tga", "O");
	SetServerTag("S1");
	// With the tag S1 the folder sunucu is replaced by s1 if that file exists, and ui\s1\logo.tga
	// does. There is no ui\s1\other.tga, so the next name keeps sunucu.
	EXPECT_STREQ(Get("ui/sunucu/logo.tga")->GetFileName(), "ui\\s1\\logo.tga");
	EXPECT_STREQ(Get("ui/sunucu/other.tga")->GetFileName(), "ui\\sunucu\\other.tga");
	SetServerTag(nullptr);
	EXPECT_STREQ(Get("ui/SUNUCU/logo.tga")->GetFileName(), "ui\\sunucu\\logo.tga");
}

TEST_F(ResourceManagerTest, ReleasedResourceIsClearedAfterTheDelayUnlessReferencedAgain)
{
	CTestResource* a = Get("a.tga");
	CTestResource* b = Get("b.tga");
	a->AddRef();
	b->AddRef();
	// a is queued at 1000 and b at 1010, so they fall due 10 ms apart. The time checked first is 1
	// ms short of a's due time.
	a->Release();
	s_dwNow += 10;
	a->AddRef();
	a->Release();	// already queued: its due time stays
	b->Release();
	s_dwNow = 1000 + CResourceManager::DELETE_DELAY_MS - 1;
	m_kManager.Update();
	EXPECT_EQ(a->GetState(), CResource::STATE_EXIST);
	EXPECT_EQ(m_kManager.GetDeletingCount(), 2u);

	s_dwNow = 1000 + CResourceManager::DELETE_DELAY_MS + 20;	// both due: one per frame
	m_kManager.Update();
	EXPECT_EQ(m_kManager.GetDeletingCount(), 1u);
	// Which of the two goes first is left open; the sum checks that one was cleared.
	EXPECT_EQ(a->m_iClears + b->m_iClears, 1);
	m_kManager.Update();
	EXPECT_EQ(m_kManager.GetDeletingCount(), 0u);
	// Clearing empties a resource but does not delete it, so a and b stay valid pointers.
	EXPECT_EQ(a->GetState(), CResource::STATE_EMPTY);
	EXPECT_EQ(b->GetState(), CResource::STATE_EMPTY);

	a->AddRef();	// the next reference loads it again
	EXPECT_EQ(a->m_iLoads, 2);
	a->Release();
	a->AddRef();	// referenced again before the due time: the entry only leaves the list
	s_dwNow += CResourceManager::DELETE_DELAY_MS;
	m_kManager.Update();
	EXPECT_EQ(m_kManager.GetDeletingCount(), 0u);
	EXPECT_EQ(a->GetState(), CResource::STATE_EXIST);
	a->Release();
}

TEST_F(ResourceManagerTest, FailuresAndUnsupportedNames)
{
	WriteFile("noext", "x");
	WriteFile("x.zzz", "x");
	CaptureStderr();
	EXPECT_EQ(m_kManager.GetResourcePointer(""), nullptr);
	EXPECT_EQ(m_kManager.GetResourcePointer(nullptr), nullptr);
	EXPECT_EQ(m_kManager.GetResourcePointer("noext"), nullptr);
	EXPECT_EQ(m_kManager.GetResourcePointer("x.zzz"), nullptr);
	EXPECT_EQ(m_kManager.GetResourcePointer(std::string(300, 'a').append(".tga").c_str()), nullptr);
	std::string err = GetCapturedStderr();
	EXPECT_NE(err.find("CResourceManager::GetResourcePointer: filename error!"), std::string::npos) << err;
	EXPECT_NE(err.find("ResourceManager::GetResourcePointer: NOT SUPPORT FILE noext"), std::string::npos) << err;
	EXPECT_NE(err.find("ResourceManager::GetResourcePointer: NOT SUPPORT FILE x.zzz"), std::string::npos) << err;

	// A missing image is created and fails on its first reference, and stays failed until cleared.
	CTestResource* missing = Get("missing.tga");
	ASSERT_NE(missing, nullptr);
	missing->AddRef();
	EXPECT_EQ(missing->GetState(), CResource::STATE_ERROR);
	// The count goes to 0 and back to 1, but a reference does not load again from STATE_ERROR.
	// Clear ends that state, and Load can then try again.
	missing->Release();
	missing->AddRef();
	EXPECT_EQ(missing->m_iLoads, 1);
	missing->Clear();
	missing->m_bAcceptMissing = true;	// a resource that needs no file
	missing->Load();
	EXPECT_EQ(missing->GetState(), CResource::STATE_EXIST);
	missing->Release();

	// Extensions are cut to their first 8 characters to find the factory.
	EXPECT_NE(m_kManager.GetResourcePointer("long.abcdefghij"), nullptr);
	EXPECT_NE(m_kManager.GetTypeResourcePointer("absent.mdatr"), nullptr);
	EXPECT_EQ(m_kManager.GetTypeResourcePointer(""), nullptr);
}

TEST_F(ResourceManagerTest, MissingModelIsReportedAndRefusedWithoutEndingTheProgram)
{
	// Unlike a missing .tga, which yields a resource that fails later, these names give null at
	// the lookup itself. The message shows the name as the caller spelled it, capitals included.
	for (const char* c_szName : {"char/Warrior.gr2", "char/run.MSA", "missing_without_extension"})
	{
		CaptureStderr();
		EXPECT_EQ(m_kManager.GetResourcePointer(c_szName), nullptr) << c_szName;
		const std::string c_strErr = GetCapturedStderr();
		// The search text stops at the last ASCII letter, so the check does not depend on how the
		// next one is encoded.
		EXPECT_NE(c_strErr.find(std::string(c_szName) + " Dosyas"), std::string::npos) << c_strErr;	// "Dosyası bulunamıyor."
	}
	// The program goes on: the next lookup is served as usual.
	EXPECT_NE(m_kManager.GetResourcePointer("a.tga"), nullptr);
}

TEST_F(ResourceManagerTest, ReleaseAtZeroIsRefusedNotRepeated)
{
	CTestResource* a = Get("a.tga");
	a->AddRef();
	a->Release();
	CaptureStderr();
	// A release too many leaves the count at 0 instead of -1 and does not queue the resource a
	// second time.
	a->Release();
	EXPECT_NE(GetCapturedStderr().find("release ignored"), std::string::npos);
	EXPECT_EQ(a->GetReferenceCount(), 0);
	EXPECT_EQ(m_kManager.GetDeletingCount(), 1u);
}

TEST_F(ResourceManagerTest, NamesWithOneCrcAreKeptApart)
{
	// Find two normalised names with the same CRC-32 (a birthday search over short names).
	std::unordered_map<uint32_t, std::string> seen;
	std::string first, second;
	uint64_t x = 88172645463325252ull;	// xorshift: CRC-32 finds no collisions among names that differ in a short burst
	// With 2^32 CRC values a clash is expected after about 1.25 * 2^16 = 82000 names; room for
	// 2^18 covers that without rehashing.
	seen.reserve(1 << 18);
	while (first.empty())
	{
		// The names are built already normalised, in lower case with a backslash, so this CRC
		// matches the form the manager looks up.
		std::string name = "c\\";
		for (int k = 0; k < 10; ++k)
		{
			x ^= x << 13;
			x ^= x >> 7;
			x ^= x << 17;
			name += static_cast<char>('a' + x % 26);
		}
		name += ".tga";
		// emplace leaves an existing entry alone, so on a clash it->second is the earlier name.
		auto [it, added] = seen.emplace(GetStringCRC32(name.c_str()), name);
		if (!added)
		{
			first  = it->second;
			second = name;
		}
	}
	CaptureStderr();
	CResource* a = m_kManager.GetResourcePointer(first.c_str());
	CResource* b = m_kManager.GetResourcePointer(second.c_str());
	std::string err = GetCapturedStderr();
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_NE(a, b);
	EXPECT_EQ(a->GetFileNameString(), first);
	EXPECT_EQ(b->GetFileNameString(), second);
	EXPECT_EQ(m_kManager.GetResourcePointer(second.c_str()), b);
	EXPECT_EQ(m_kManager.GetResourcePointer(first.c_str()), a);
	EXPECT_NE(err.find("kept apart"), std::string::npos) << err;
}

TEST_F(ResourceManagerTest, StaticCacheAndShutdownOrder)
{
	m_kManager.LoadStaticCache("a.tga");
	m_kManager.LoadStaticCache("a.tga");
	m_kManager.LoadStaticCache("A.TGA");	// another spelling is another cache entry
	CaptureStderr();
	m_kManager.LoadStaticCache("");
	GetCapturedStderr();
	CTestResource* a = Get("a.tga");
	// Two references: one for the entry a.tga, whose second call adds none, and one for A.TGA.
	// Both entries hold the same resource.
	EXPECT_EQ(a->GetReferenceCount(), 2);
	EXPECT_EQ(m_kManager.GetStaticCacheCount(), 2u);

	CTestResource* b = Get("b.tga");
	b->AddRef();
	b->Release();	// before the shutdown: queued, then cleared by it
	EXPECT_EQ(b->GetState(), CResource::STATE_EXIST);
	CTestResource* icon = Get("ui/icon.tga");
	icon->AddRef();

	// The shutdown drops the cache references and clears what is queued without waiting for the
	// delay. icon is still referenced, so it stays loaded until its own release.
	m_kManager.BeginShutdown();
	EXPECT_TRUE(CResourceManager::IsShuttingDown());
	EXPECT_EQ(m_kManager.GetStaticCacheCount(), 0u);
	EXPECT_EQ(m_kManager.GetDeletingCount(), 0u);
	EXPECT_EQ(a->GetState(), CResource::STATE_EMPTY);
	EXPECT_EQ(b->GetState(), CResource::STATE_EMPTY);
	EXPECT_EQ(icon->GetState(), CResource::STATE_EXIST);
	icon->Release();	// after it: cleared at once
	EXPECT_EQ(icon->GetState(), CResource::STATE_EMPTY);
	EXPECT_EQ(m_kManager.GetDeletingCount(), 0u);

	// Read before the map is emptied. After the next call a, b and icon point to deleted objects.
	size_t count = m_kManager.GetResourceCount();
	m_kManager.__DestroyResourceMap();
	EXPECT_EQ(s_iDestroyed, static_cast<int>(count));
	EXPECT_EQ(m_kManager.GetResourceCount(), 0u);
}

TEST_F(ResourceManagerTest, LoadStatisticsReportFromThirtyMilliseconds)
{
	ResetLoadStatistics();
	SetProfilerEnabled(true, true);
	SetPackLoadLogSwitch(1);

	CaptureStderr();
	// The numbers are pack time and load time. 19 ms is below the limit, and this interval is
	// dropped rather than carried over: the next report does not contain it.
	AddResourceLoadStatistics("x.tga", 10.0, 19.0);
	m_kManager.Update();
	std::string quiet = GetCapturedStderr();
	EXPECT_EQ(quiet.find("[yukleme] aralik"), std::string::npos) << quiet;

	CaptureStderr();
	// Load times add up to 20.5 + 9.25 + 0.25 = 30 ms, just enough for a report; pack times to
	// 11.25, printed as 11. The slowest entry shows both together, 10 + 20.5 = 30.5. x.TGA is
	// counted under tga, a name without extension under "-".
	AddResourceLoadStatistics("x.TGA", 10.0, 20.5);
	AddResourceLoadStatistics("y.dds", 1.0, 9.25);
	AddResourceLoadStatistics("noext", 0.25, 0.25);
	AddLoadDetail("step", 2.5, 3);
	m_kManager.Update();
	std::string report = GetCapturedStderr();
	EXPECT_NE(report.find("cozumleme 30 ms | kaynak 3 dosya (paket 11 ms)"), std::string::npos) << report;
	EXPECT_NE(report.find("[yukleme]   tga        1 dosya, paket   10.0 ms, cozumleme   20.5 ms"), std::string::npos) << report;
	EXPECT_NE(report.find("[yukleme]   -          1 dosya"), std::string::npos) << report;
	EXPECT_NE(report.find("[yukleme]   en yavas 1: 30.5 ms x.TGA"), std::string::npos) << report;
	EXPECT_NE(report.find("[yukleme]   ayrinti step                             2.5 ms, sayi 3"), std::string::npos) << report;
	EXPECT_LT(report.find(" tga "), report.find(" dds "));

	// Loading steps timed by CLoadTimingScope reach the details of the next report.
	{
		CLoadTimingScope step("scope step", "scope label");
	}
	// The scope's own time is tiny, so a 30 ms load is added to make the report appear.
	AddResourceLoadStatistics("z.tga", 0.0, 30.0);
	CaptureStderr();
	m_kManager.Update();
	report = GetCapturedStderr();
	EXPECT_NE(report.find("[yukleme]   ayrinti scope step"), std::string::npos) << report;
	EXPECT_NE(report.find("ms, sayi 1\n"), std::string::npos) << report;
	EXPECT_NE(report.find("[yukleme]   ayrinti scope label"), std::string::npos) << report;

	// A resource loaded inside another's load counts once in the total.
	WriteFile("outer.tga", "O");
	CTestResource* outer = Get("outer.tga");
	outer->m_c_szNested = "b.tga";
	double before = GetTotalResourceLoadMs();
	outer->AddRef();
	EXPECT_EQ(Get("b.tga")->GetState(), CResource::STATE_EXIST);
	EXPECT_GE(GetTotalResourceLoadMs(), before);
	CaptureStderr();
	m_kManager.Update();
	GetCapturedStderr();

	SetProfilerEnabled(false, false);
	// The pack log switch has not been set back from 1 here: the log also needs the profiler to be
	// on.
	EXPECT_FALSE(IsPackLoadLogEnabled());
	ResetLoadStatistics();
}
