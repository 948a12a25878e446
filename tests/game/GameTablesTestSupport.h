#pragma once
// What the item and monster table tests share: a disk-first pack manager over the test's own
// folder, the compressed-object reader and a key set of the test's own with both table keys,
// and the error output of a call. Every file a case writes is removed when the case ends, so that
// the cases of one program see only their own files.
#include "base/LZObject.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CGameTablesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(InitSodiumOnce());
		ASSERT_TRUE(GeneratePackKeySet(m_kKeys));
		SetPackKeySource(&m_kKeys);
		ProtoWriter::ItemTableKey(m_kKeys, m_adwItemKey);
		ProtoWriter::MobTableKey(m_kKeys, m_adwMobKey);
	}
	void TearDown() override
	{
		for (const std::string& c_rstrName : Written())
			std::remove(c_rstrName.c_str());
		Written().clear();
		SetPackKeySource(nullptr);
		WipePackKeySet(m_kKeys);
	}

	static void Write(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		std::string strError;
		Written().push_back(c_rstrName);
		ASSERT_TRUE(ProtoWriter::WriteFile(c_rstrName, c_rstrBytes, &strError)) << strError;
	}
	static std::vector<std::string>& Written()
	{
		static std::vector<std::string> s_kNames;
		return s_kNames;
	}
	// The error lines a call wrote.
	static std::string ErrorsOf(const std::function<void()>& c_rfnCall)
	{
		::testing::internal::CaptureStderr();
		c_rfnCall();
		return ::testing::internal::GetCapturedStderr();
	}

	CUldaPackManager m_kPacks;
	CLZO             m_kLZO;
	SPackKeySet      m_kKeys;
	uint32_t         m_adwItemKey[4] = {};
	uint32_t         m_adwMobKey[4]  = {};
};
