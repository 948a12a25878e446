// The client's side of the frame lockstep against partners that misbehave: each frame's wait is
// bounded, and every way the lockstep ends writes its line; the frames then run free.
#include "platform/File.h"
#include "platform/FrameLockstep.h"
#include "platform/Socket.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
	using platform::INVALID_SOCKET_HANDLE;
	using platform::TSocket;

	// How the partner thread meets each whole 4-byte time it receives. The number of the value
	// also names the socket file of its case, so PARTNER_SILENT listens at lockstep/1.sock.
	enum EPartner
	{
		PARTNER_ANSWERS,
		PARTNER_SILENT,
		PARTNER_HALF,
		PARTNER_WRONG,
		PARTNER_FLOOD,
		PARTNER_CLOSES,
	};

	// A partner on its own thread: takes one connection and meets each frame as told, holding the
	// socket open until the test ends (but for the one that closes).
	class CPartner
	{
	public:
		// The listener stands before the thread starts, so the test may connect at once: the
		// connection waits in the listener's queue until __Run accepts it.
		CPartner(const std::string& c_strPath, EPartner ePartner) : m_strPath(c_strPath)
		{
			m_hListen = platform::ListenLocalSocket(c_strPath);
			m_kThread = std::thread([this, ePartner] { __Run(ePartner); });
		}
		~CPartner()
		{
			// The order matters: the flag lets __Run leave its loops, the join waits for that, and
			// the listener it polls goes last.
			m_bStop = true;
			m_kThread.join();
			platform::RemoveLocalSocket(m_hListen, m_strPath);
		}
		bool Listens() const { return m_hListen != INVALID_SOCKET_HANDLE; }

	private:
		void __Run(EPartner ePartner)
		{
			TSocket hPeer = INVALID_SOCKET_HANDLE;
			// Waits in slices of 10 ms, so that a test that fails before it connects can still end
			// the thread through m_bStop.
			while (!m_bStop && hPeer == INVALID_SOCKET_HANDLE)
				if (platform::WaitSocketReadable(m_hListen, 10))
					hPeer = platform::AcceptSocket(m_hListen);
			uint8_t abyIn[4];
			// Bytes of the current message held so far. A stream may split the four bytes, so the
			// count is kept across passes, and asking for 4 - iIn never takes bytes of the next
			// frame's message.
			int     iIn = 0;
			while (!m_bStop && hPeer != INVALID_SOCKET_HANDLE)
			{
				if (!platform::WaitSocketReadable(hPeer, 10))
					continue;
				const int c_iGot = platform::RecvSocket(hPeer, abyIn + iIn, 4 - iIn);
				// The client's end gives 0 here and finishes the partner.
				if (c_iGot <= 0)
					break;
				if ((iIn += c_iGot) < 4)
					continue;
				iIn = 0;
				uint8_t abyAnswer[platform::FRAME_LOCKSTEP_MESSAGE_BYTES];
				// The right answer is the received time itself, decoded and encoded again. The
				// failing partners start from these bytes too, so they differ from the good one
				// only in what they do below.
				platform::EncodeFrameLockstepTime(platform::DecodeFrameLockstepTime(abyIn), abyAnswer);
				// Room for three answers of 4 bytes, which the flood fills.
				uint8_t abyOut[12];
				std::memcpy(abyOut, abyAnswer, sizeof(abyAnswer));
				switch (ePartner)
				{
				case PARTNER_ANSWERS: platform::SendSocket(hPeer, abyOut, 4); break;
				case PARTNER_SILENT: break;
				case PARTNER_HALF: platform::SendSocket(hPeer, abyOut, 2); break;
				// Flipping bits with a nonzero mask always changes the byte: the answer is whole
				// but names another time.
				case PARTNER_WRONG: abyOut[0] ^= 0x55; platform::SendSocket(hPeer, abyOut, 4); break;
				case PARTNER_FLOOD:
					// Bytes 4 to 11 repeat bytes 0 to 3. The client thus gets a correct answer
					// first, and the eight bytes behind it are what must end the lockstep.
					for (int i = 4; i < 12; ++i)
						abyOut[i] = abyOut[i % 4];
					platform::SendSocket(hPeer, abyOut, 12);
					break;
				case PARTNER_CLOSES:
					platform::CloseSocket(hPeer);
					// The invalid handle ends the loop, and keeps the close below from naming a
					// descriptor number that may belong to another socket by then.
					hPeer = INVALID_SOCKET_HANDLE;
					break;
				}
			}
			platform::CloseSocket(hPeer);
		}

		std::string       m_strPath;
		TSocket           m_hListen = INVALID_SOCKET_HANDLE;
		// Written by the test's thread and read by the partner's, hence atomic.
		std::atomic<bool> m_bStop{false};
		std::thread       m_kThread;
	};
}

// Runs up to five frames against each kind of partner and compares what the lockstep wrote to
// standard error. A partner that fails must end it in the first frame; the one that answers must
// keep it on without a word.
TEST(FrameLockstep, EachWayAPartnerFailsEndsTheLockstepWithItsLine)
{
	ASSERT_TRUE(platform::MakePrivateFolder("lockstep"));
	struct SCase
	{
		const char* c_szName;
		EPartner    ePartner;
		const char* c_szLine;	// empty: the lockstep holds
	} const c_akCases[] = {
		{"answers each frame", PARTNER_ANSWERS, ""},
		{"never answers", PARTNER_SILENT, "no whole answer within 300 ms (0 of 4 bytes came)"},
		{"answers 2 of 4 bytes", PARTNER_HALF, "no whole answer within 300 ms (2 of 4 bytes came)"},
		{"answers another time", PARTNER_WRONG, "the partner answered"},
		{"floods", PARTNER_FLOOD, "the partner sent more than its answer"},
		{"closes", PARTNER_CLOSES, "the partner closed the socket (0 of 4 bytes of the answer came)"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		const std::string c_strPath = std::string("lockstep/") + std::to_string(int(c_rk.ePartner)) + ".sock";
		// Lives for one pass of the loop, so its thread is joined and its socket removed before
		// the next case, also after a continue or a failed ASSERT.
		CPartner kPartner(c_strPath, c_rk.ePartner);
		ASSERT_TRUE(kPartner.Listens());
		platform::SetFixedFrameStep(16);
		// The 300 ms given here is the bound that the expected lines quote.
		ASSERT_TRUE(platform::ConnectFrameLockstep(c_strPath, 300));
		// Capturing starts after the connection, so the text compared below comes from the frames
		// alone.
		testing::internal::CaptureStderr();
		int iFrames = 0;
		// The state is checked before each frame: when the first advance ends the lockstep,
		// iFrames becomes 1 and the loop stops.
		for (; iFrames < 5 && platform::IsFrameLockstepOn(); ++iFrames)
			platform::AdvanceFixedFrameClock();
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		// Read before the step goes back to 0, so that the reset cannot influence the result.
		const bool c_bOn = platform::IsFrameLockstepOn();
		platform::SetFixedFrameStep(0);
		if (*c_rk.c_szLine == '\0')
		{
			EXPECT_TRUE(c_bOn);
			EXPECT_EQ(c_strErr, "");
			continue;
		}
		EXPECT_FALSE(c_bOn);
		EXPECT_EQ(iFrames, 1);	// the first frame's wait ended it
		EXPECT_NE(c_strErr.find("SYSERR: frame lockstep ended at the frame of"), std::string::npos) << c_strErr;
		EXPECT_NE(c_strErr.find(c_rk.c_szLine), std::string::npos) << c_strErr;
		EXPECT_NE(c_strErr.find("the frames run free from here"), std::string::npos) << c_strErr;
	}
}

// The client connects only through a private folder of this user's, and says why it did not.
TEST(FrameLockstep, TheClientConnectsOnlyInAPrivateFolder)
{
	namespace fs = std::filesystem;
	ASSERT_TRUE(platform::MakePrivateFolder("lockstep"));
	EXPECT_TRUE(platform::IsPrivateFolder("lockstep"));
	fs::create_directories("open");
	// Mode 0775, set with replace so that the umask of the run does not decide it.
	fs::permissions("open", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read | fs::perms::others_exec,
	                fs::perm_options::replace);
	EXPECT_FALSE(platform::MakePrivateFolder("open"));	// left as it is
	// The group's write bit is still there: the refusal did not tighten the folder.
	EXPECT_EQ(fs::status("open").permissions() & fs::perms::group_write, fs::perms::group_write);
	// The link leads to a folder that is private itself, so a refusal can come only from the link.
	fs::create_directory_symlink("lockstep", "linked");
	EXPECT_FALSE(platform::IsPrivateFolder("linked"));
	std::ofstream("file") << "a file";
	EXPECT_FALSE(platform::MakePrivateFolder("file"));

	// Listeners stand in both folders, and linked/frames.sock reaches the second one. The refusals
	// below are therefore about the folder and not about a missing listener. Nobody accepts: a
	// local connect succeeds once it is queued.
	const TSocket c_hOpen = platform::ListenLocalSocket("open/frames.sock");
	const TSocket c_hLinked = platform::ListenLocalSocket("lockstep/frames.sock");
	ASSERT_NE(c_hOpen, INVALID_SOCKET_HANDLE);
	struct SCase
	{
		const char* c_szPath;
		bool        bConnects;
		const char* c_szWhy;
	} const c_akCases[] = {
		{"lockstep/frames.sock", true, ""},
		{"open/frames.sock", false, "its folder open is not a private folder of this user (mode 0700)"},
		{"linked/frames.sock", false, "its folder linked is not a private folder of this user (mode 0700)"},
		{"lockstep/none.sock", false, "nothing listens there"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szPath);
		std::string strWhy;
		EXPECT_EQ(platform::ConnectFrameLockstep(c_rk.c_szPath, 100, &strWhy), c_rk.bConnects);
		EXPECT_EQ(strWhy, c_rk.c_szWhy);
		// Called after refusals as well, so that every case starts without a lockstep.
		platform::CloseFrameLockstep();
	}
	platform::RemoveLocalSocket(c_hOpen, "open/frames.sock");
	platform::RemoveLocalSocket(c_hLinked, "lockstep/frames.sock");
}
