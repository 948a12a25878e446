#pragma once
// What the item and monster table tests share: a disk-first pack manager over the test's own
// folder, the compressed-object reader and a key set of the test's own with both table keys,
// and the error output of a call.
#include "base/LZObject.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
		SetPackKeySource(nullptr);
		WipePackKeySet(m_kKeys);
	}

	static void Write(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		std::string strError;
		ASSERT_TRUE(ProtoWriter::WriteFile(c_rstrName, c_rstrBytes, &strError)) << strError;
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
