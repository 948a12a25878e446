// The messenger's lists and the events its handler hears, in an embedded interpreter: what each
// operation stores, the order of the guild refresh, a handler replaced from inside its own call,
// names above 24 characters, and what Destroy keeps.
#include "ScriptTestEnvironment.h"

#include "base/Debug.h"
#include "social/PythonGuildModule.h"
#include "social/PythonMessenger.h"
#include "social/PythonMessengerModule.h"

#include <functional>
#include <string>

// Drives a messenger through its C++ calls and checks both sides of each operation: the names it
// stored and the events a Python handler heard. The handler appends tuples to a script list named
// events, and the tests compare its printed form with a literal, so number, order and content must
// match together. The fixture's messenger exists before the handler script runs, so a call through
// the script module and a direct C++ call reach the same object. The second field of a tuple is
// the group: 0 for list 0, 1 for friends, 2 for guild members, 3 for blocked names.
void k4test::RegisterTestModules()
{
	InitMessengerModule();
	InitGuildModule();
}

namespace
{
	// The tuple's first field tells which callback ran; removeall carries only the group, because
	// no single name belongs to it. The Handler instance gets no script variable, so it lives on
	// only through the reference that the messenger takes.
	const char c_szHandler[] =
		"import messenger\n"
		"events = []\n"
		"class Handler:\n"
		"\tdef OnLogin(self, l, n): events.append(('in', l, n))\n"
		"\tdef OnLogout(self, l, n): events.append(('out', l, n))\n"
		"\tdef OnMobile(self, l, n, f): events.append(('mobile', l, n, f))\n"
		"\tdef OnRemoveList(self, l, n): events.append(('remove', l, n))\n"
		"\tdef OnRemoveAllList(self, l): events.append(('removeall', l))\n"
		"messenger.SetMessengerHandler(Handler())\n";

	class MessengerTest : public testing::Test
	{
	protected:
		// The member messenger is already constructed here, so the script's SetMessengerHandler
		// has an object to reach. A failed ASSERT in SetUp makes gtest skip the test body, so no
		// test runs without its handler.
		void SetUp() override
		{
			k4test::Launcher();
			ASSERT_TRUE(k4test::Run(c_szHandler));
		}
		// Runs before the member messenger is destroyed, so the Python object is released while
		// both still exist.
		void TearDown() override { m_kMessenger.SetMessengerHandler(nullptr); }

		// The events heard since the handler was set, as the interpreter prints them.
		static std::string Events() { return k4test::Global("events"); }
		// Empties the list in place; the name stays bound to the same list, which the handler's
		// methods look up at call time.
		static void Forget() { k4test::Run("del events[:]\n"); }

		CPythonMessenger m_kMessenger;
	};
}

TEST_F(MessengerTest, EachOperationStoresItsNameAndTellsTheHandler)
{
	struct SCase
	{
		const char*                              c_szWhat;
		std::function<void(CPythonMessenger&)>   fnCall;
		const char*                              c_szEvents;
		std::function<bool(const CPythonMessenger&)> fnStored;
	};
	// Points that are easy to miss: a logout of an unknown name still stores it, and list 0 is
	// separate from the friends. In the guild map 1 means logged in and 0 logged out. Appending
	// Kaan, who is present with 1, changes nothing and sends nothing, while the absent Lale is
	// stored with 0 and told as out. Removing the whole guild sends one removeall and no remove
	// for Nil, who was still listed.
	const SCase c_akCases[] = {
		{"a friend never seen logs out", [](CPythonMessenger& r) { r.OnFriendLogout("Ayse"); }, "[('out', 1, 'Ayse')]",
		 [](const CPythonMessenger& r) { return r.IsFriendByName("Ayse"); }},
		{"a friend logs in", [](CPythonMessenger& r) { r.OnFriendLogin("Bora"); }, "[('in', 1, 'Bora')]",
		 [](const CPythonMessenger& r) { return r.IsFriendByName("Bora"); }},
		{"a friend's mobile flag", [](CPythonMessenger& r) { r.OnFriendMobile("Cem", 255); }, "[('mobile', 1, 'Cem', 255)]",
		 [](const CPythonMessenger& r) { return r.IsFriendByName("Cem"); }},
		{"a removed friend", [](CPythonMessenger& r) { r.OnFriendLogin("Ece"); r.RemoveFriend("Ece"); }, "[('in', 1, 'Ece'), ('remove', 1, 'Ece')]",
		 [](const CPythonMessenger& r) { return !r.IsFriendByName("Ece"); }},
		{"list 0 in and out", [](CPythonMessenger& r) { r.OnList0Login("Fu"); r.OnList0Logout("Gul"); }, "[('in', 0, 'Fu'), ('out', 0, 'Gul')]",
		 [](const CPythonMessenger& r) { return r.GetList0().size() == 2 && !r.IsFriendByName("Fu"); }},
		{"a blocked name in, out, removed", [](CPythonMessenger& r) { r.OnBlockLogin("Han"); r.OnBlockLogout("Ilk"); r.RemoveBlock("Han"); },
		 "[('in', 3, 'Han'), ('out', 3, 'Ilk'), ('remove', 3, 'Han')]",
		 [](const CPythonMessenger& r) { return !r.IsBlockByName("Han") && r.IsBlockByName("Ilk"); }},
		{"a guild member in, then out", [](CPythonMessenger& r) { r.OnGuildMemberLogin("Jale"); r.OnGuildMemberLogout("Jale"); },
		 "[('in', 2, 'Jale'), ('out', 2, 'Jale')]", [](const CPythonMessenger& r) { return r.GetGuildMembers().at("Jale") == 0; }},
		{"a member appended when absent, not again", [](CPythonMessenger& r) { r.OnGuildMemberLogin("Kaan"); r.AppendGuildMemberIfAbsent("Kaan"); r.AppendGuildMemberIfAbsent("Lale"); },
		 "[('in', 2, 'Kaan'), ('out', 2, 'Lale')]",
		 [](const CPythonMessenger& r) { return r.GetGuildMembers().at("Kaan") == 1 && r.GetGuildMembers().at("Lale") == 0; }},
		{"a member removed, then all", [](CPythonMessenger& r) { r.OnGuildMemberLogin("Mert"); r.OnGuildMemberLogin("Nil"); r.RemoveGuildMember("Mert"); r.RemoveAllGuildMember(); },
		 "[('in', 2, 'Mert'), ('in', 2, 'Nil'), ('remove', 2, 'Mert'), ('removeall', 2)]",
		 [](const CPythonMessenger& r) { return r.GetGuildMembers().empty(); }},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// A fresh object for each case keeps names stored by one case from satisfying or spoiling
		// the check of the next.
		CPythonMessenger kFresh;	// the newest messenger is the one the module reaches
		kFresh.SetMessengerHandler(m_kMessenger.GetMessengerHandler());
		// The events list outlives kFresh, so the previous case's tuples must go before the call.
		Forget();
		c_rk.fnCall(kFresh);
		EXPECT_EQ(Events(), c_rk.c_szEvents) << c_rk.c_szWhat;
		EXPECT_TRUE(c_rk.fnStored(kFresh)) << c_rk.c_szWhat;
	}
}

TEST_F(MessengerTest, TheGuildRefreshGoesInNameOrder)
{
	// The logins arrive as b, a, C, so an order of arrival would be told apart from an order by
	// name: C is 0x43, a is 0x61 and b is 0x62.
	m_kMessenger.OnGuildMemberLogin("b");
	m_kMessenger.OnGuildMemberLogout("a");
	m_kMessenger.OnGuildMemberLogin("C");	// upper case sorts first, byte by byte
	// Drops the three events of the setup, leaving only what the refresh sends. The refresh
	// repeats each member's stored state, hence out for a and in for the other two.
	Forget();
	m_kMessenger.RefreshGuildMember();
	EXPECT_EQ(Events(), "[('in', 2, 'C'), ('out', 2, 'a'), ('in', 2, 'b')]");
}

TEST_F(MessengerTest, DestroyKeepsList0TheBlockedNamesAndTheHandler)
{
	m_kMessenger.OnFriendLogin("Ayse");
	m_kMessenger.OnList0Login("Bora");
	m_kMessenger.OnBlockLogout("Cem");
	m_kMessenger.OnGuildMemberLogin("Deniz");
	// Goes through the script module, which acts on the fixture's messenger. Friends and guild
	// members are cleared, the other two lists stay.
	ASSERT_TRUE(k4test::Run("messenger.Destroy()\n"));
	EXPECT_FALSE(m_kMessenger.IsFriendByName("Ayse"));
	EXPECT_TRUE(m_kMessenger.GetGuildMembers().empty());
	EXPECT_EQ(m_kMessenger.GetList0().count("Bora"), 1u);
	EXPECT_TRUE(m_kMessenger.IsBlockByName("Cem"));
	Forget();
	// An event after Destroy proves that the handler is still attached.
	m_kMessenger.OnFriendLogin("Ece");
	EXPECT_EQ(Events(), "[('in', 1, 'Ece')]");
}

TEST_F(MessengerTest, NamesAboveTwentyFourCharactersAreSkippedWithALine)
{
	// The two lengths sit on either side of the limit: 24 is the longest name accepted, 25 the
	// shortest refused.
	const std::string c_str24(24, 'x'), c_str25(25, 'y');
	Forget();
	m_kMessenger.OnFriendLogin(c_str24.c_str());
	m_kMessenger.OnFriendLogin(c_str25.c_str());
	m_kMessenger.OnGuildMemberLogin(c_str25.c_str());
	m_kMessenger.OnBlockLogin(c_str25.c_str());
	// One tuple for four calls: the refused names are neither stored nor told, whether friend,
	// guild member or blocked.
	EXPECT_EQ(Events(), "[('in', 1, '" + c_str24 + "')]");
	EXPECT_EQ(m_kMessenger.GetFriends().size(), 1u);
	EXPECT_TRUE(m_kMessenger.GetGuildMembers().empty());
	EXPECT_FALSE(m_kMessenger.IsBlockByName(c_str25.c_str()));
}

TEST_F(MessengerTest, TheHandlerIsHeldUntilReplacedEvenFromInsideItsOwnCall)
{
	// The only reference to the first handler is the messenger's; it replaces itself while it is
	// called and the call still ends inside a live object.
	ASSERT_TRUE(k4test::Run(
		"class Once:\n"
		"\tdef OnLogin(self, l, n):\n"
		"\t\tmessenger.SetMessengerHandler(Handler())\n"
		"\t\tself.after = n\n"
		"\t\tevents.append(('once', n))\n"
		"messenger.SetMessengerHandler(Once())\n"
		"del events[:]\n"));
	// Once installs its successor first and then writes to self, which needs the messenger to hold
	// its own reference for the length of the call. The next login already reaches the new
	// Handler.
	m_kMessenger.OnFriendLogin("Ayse");
	m_kMessenger.OnFriendLogin("Bora");
	EXPECT_EQ(Events(), "[('once', 'Ayse'), ('in', 1, 'Bora')]");
	// Both readings of getrefcount include the variable h and the call's own argument, so these
	// cancel in the subtraction. What remains is the messenger's share: one while set, none after
	// None.
	ASSERT_TRUE(k4test::Run("import sys\nh = Handler()\nbefore = sys.getrefcount(h)\nmessenger.SetMessengerHandler(h)\n"
	                        "held = sys.getrefcount(h) - before\nmessenger.SetMessengerHandler(None)\nafter = sys.getrefcount(h) - before\n"));
	EXPECT_EQ(k4test::Global("held"), "1");
	EXPECT_EQ(k4test::Global("after"), "0");
	Forget();
	m_kMessenger.OnFriendLogin("Cem");	// no handler: stored, nobody told
	EXPECT_EQ(Events(), "[]");
	EXPECT_TRUE(m_kMessenger.IsFriendByName("Cem"));
}
