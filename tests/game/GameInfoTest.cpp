// The statistics lines of the game objects that app.GetInfo gathers, and the player's position
// before a main character exists.
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "game/PythonTextTail.h"
#include "tests/script/ApplicationStub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(GameInfo, StatisticsLinesOfTheEmptyContainers)
{
	CPythonCharacterManager kCharacters;
	CPythonItem             kItems;
	CPythonTextTail         kTextTails;
	struct SCase
	{
		std::function<void(std::string*)> fnGetInfo;
		const char*                       c_szLine;
	};
	// The lambdas give three separate GetInfo calls one signature, so a single loop can check
	// them.
	const SCase c_akCases[] = {
		{[&](std::string* p) { kCharacters.GetInfo(p); }, "Actor: Container - Live 0, Dead 0"},
		{[&](std::string* p) { kItems.GetInfo(p); },      "Item: Inst 0, Pool 0"},
		{[&](std::string* p) { kTextTails.GetInfo(p); },  "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 0, List 0), Pool 0"},
	};
	for (const SCase& c : c_akCases)
	{
		// Starting from other text shows that GetInfo replaces the string: if it appended, the
		// item line would read "oldItem: Inst 0, Pool 0".
		std::string strLine = "old";
		c.fnGetInfo(&strLine);
		EXPECT_EQ(strLine, c.c_szLine);
	}
}

TEST(GameInfo, PlayerPositionIsTheApplicationsCentreWithoutMainCharacter)
{
	CPythonPlayer kPlayer;
	// Nine is neither the zero expected without an application nor a value of the later centre, so
	// a call that wrote nothing would show.
	float x = 9.0f, y = 9.0f, z = 9.0f;
	kPlayer.GetMainCharacterPosition(&x, &y, &z);	// no application either
	EXPECT_EQ(x, 0.0f);
	EXPECT_EQ(y, 0.0f);
	EXPECT_EQ(z, 0.0f);

	// The player is never handed this object. Constructing it is enough for the same call to find
	// it, so it must come after the zero checks.
	class CCentre : public k4test::CApplicationStub
	{
	public:
		void GetCenterPosition(float* px, float* py, float* pz) const override { *px = 100.0f; *py = -200.0f; *pz = 30.0f; }
	} kApplication;
	kPlayer.GetMainCharacterPosition(&x, &y, &z);
	EXPECT_EQ(x, 100.0f);
	EXPECT_EQ(y, -200.0f);
	EXPECT_EQ(z, 30.0f);
}
