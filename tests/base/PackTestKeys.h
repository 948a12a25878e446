#pragma once
// Test keys: a fresh key set made the run-time key source for the lifetime of the object.
#include "base/PackKeys.h"

#include <gtest/gtest.h>

class CTestPackKeys
{
public:
	CTestPackKeys()
	{
		EXPECT_TRUE(InitSodiumOnce());
		EXPECT_TRUE(GeneratePackKeySet(m_kKeys));
		SetPackKeySource(&m_kKeys);
	}
	~CTestPackKeys()
	{
		SetPackKeySource(nullptr);
		WipePackKeySet(m_kKeys);
	}
	CTestPackKeys(const CTestPackKeys&)            = delete;
	CTestPackKeys& operator=(const CTestPackKeys&) = delete;

	const SPackKeySet& Get() const { return m_kKeys; }

private:
	SPackKeySet m_kKeys;
};
