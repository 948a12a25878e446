#pragma once
// The chat tests' world: the text tests' device, packs and sample fonts ("tahoma.ttf" gives the
// chat's "Tahoma" faces), a frame clock and server time stamp the test sets, a fixed-step game
// timer, and the chat itself, destroyed before the text pool goes.
#include "tests/graphics/TextTestSupport.h"
#include "tests/script/ApplicationStub.h"

#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "social/PythonChat.h"

#include <memory>

namespace chattest
{
	class CClock : public k4test::CApplicationStub
	{
	public:
		float   GetFrameTime() override             { return fNow; }
		int64_t GetGlobalTimeStamp() const override { return iStamp; }
		float   fNow   = 100.0f;
		int64_t iStamp = 0;
	};

	class CChatTest : public texttest::CTextTest
	{
	protected:
		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			CPythonChat::ResetFeedSeen();
			m_pkTimer = std::make_unique<CTimer>();
			m_pkTimer->SetFixedStep();
			m_pkChat = std::make_unique<CPythonChat>();
		}

		void TearDown() override
		{
			m_pkChat.reset();
			m_pkTimer.reset();
			CPythonChat::ResetFeedSeen();
			ReleaseDefaultFontResources();
			texttest::CTextTest::TearDown();
		}

		CPythonChat& Chat() { return *m_pkChat; }

		CClock                       m_kClock;
		std::unique_ptr<CTimer>      m_pkTimer;
		std::unique_ptr<CPythonChat> m_pkChat;
	};
}
