// Presence against the fake endpoint: the handshake with the row's application id, the
// activity with details off and on, the start time renewed; and no endpoint: nothing blocks.
#include "base/Locale.h"
#include "stream/DiscordPresence.h"
#include "stream/NetworkSettings.h"
#include "game/PythonPlayer.h"
#include "platform/Env.h"
#include "platform/Time.h"
#include "tools/testserver/PresenceTestEndpoint.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>

namespace
{
	const SPresenceRow c_kRow = {"srv", "1234567890123456789", "srvlogo", "Srv", "https://discord.gg/srv", "https://srv.example"};

	// Whether the frame sets an activity, and with bDetails one that shows the details.
	bool CarriesAnActivity(const CPresenceTestEndpoint::SFrame& c_rkFrame, bool bDetails = false)
	{
		rapidjson::Document kJson;
		kJson.Parse(c_rkFrame.strJson.c_str());
		if (!kJson.IsObject() || !kJson.HasMember("args") || !kJson["args"].IsObject() || !kJson["args"].HasMember("activity"))
			return false;
		const rapidjson::Value& c_rkActivity = kJson["args"]["activity"];
		return c_rkActivity.IsObject() && c_rkActivity.HasMember("assets") && c_rkActivity.HasMember("buttons") &&
		       c_rkActivity.HasMember("timestamps") && (!bDetails || (c_rkActivity.HasMember("details") && c_rkActivity.HasMember("state")));
	}

	// The frames' JSON bodies once at least uCount have arrived, the last of them the activity
	// asked for: a set-up sends the activity without details first, and under load the client's
	// thread may not yet have sent the one after it when the count is reached.
	std::vector<CPresenceTestEndpoint::SFrame> WaitFrames(CPresenceTestEndpoint& rkEndpoint, size_t uCount, bool bDetails = false)
	{
		return rkEndpoint.WaitForFrames([&](const std::vector<CPresenceTestEndpoint::SFrame>& c_rkFrames)
		                                { return c_rkFrames.size() >= uCount && CarriesAnActivity(c_rkFrames.back(), bDetails); });
	}

	std::string AllFrames(const std::vector<CPresenceTestEndpoint::SFrame>& c_rkFrames)
	{
		std::string strAll;
		for (const CPresenceTestEndpoint::SFrame& c_rkFrame : c_rkFrames)
			strAll += std::to_string(c_rkFrame.dwOpcode) + " " + c_rkFrame.strJson + "\n";
		return strAll;
	}
}

TEST(Presence, HandshakeAndActivityReachTheEndpoint)
{
	const std::string c_strFolder = std::filesystem::absolute("ipc").string();
	std::filesystem::create_directories(c_strFolder);
	platform::SetEnv("XDG_RUNTIME_DIR", c_strFolder.c_str());
	CPresenceTestEndpoint kEndpoint(c_strFolder);
	ASSERT_TRUE(kEndpoint.IsListening());
	const char c_szLocale[] = "1 1254 srv";
	LoadLocaleConfigFromMemory(c_szLocale, sizeof(c_szLocale) - 1);
	ASSERT_STREQ(GetLocaleName(), "srv");
	SetPresenceTable({c_kRow});
	CPythonPlayer kPlayer;
	kPlayer.SetName("Kahraman");

	CDiscordPresence& rkPresence = CDiscordPresence::Instance();
	rkPresence.SetDiscord(false);
	std::vector<CPresenceTestEndpoint::SFrame> kFrames = WaitFrames(kEndpoint, 2);
	ASSERT_GE(kFrames.size(), 2u);
	EXPECT_EQ(kFrames[0].dwOpcode, 0u);
	EXPECT_EQ(kFrames[0].strJson, "{\"v\":1,\"client_id\":\"1234567890123456789\"}");
	rapidjson::Document kOff;
	kOff.Parse(kFrames.back().strJson.c_str());
	ASSERT_TRUE(CarriesAnActivity(kFrames.back())) << AllFrames(kFrames);
	const rapidjson::Value& c_rkActivity = kOff["args"]["activity"];
	EXPECT_FALSE(c_rkActivity.HasMember("details"));
	EXPECT_FALSE(c_rkActivity.HasMember("state"));
	EXPECT_STREQ(c_rkActivity["assets"]["large_image"].GetString(), "srvlogo");
	EXPECT_STREQ(c_rkActivity["assets"]["large_text"].GetString(), "Srv Private Server");
	EXPECT_STREQ(c_rkActivity["buttons"][0]["label"].GetString(), "Srv Discorduna Katil");
	EXPECT_STREQ(c_rkActivity["buttons"][1]["url"].GetString(), "https://srv.example?utm_source=discord&utm_medium=discord");
	const int64_t c_llFirstStart = c_rkActivity["timestamps"]["start"].GetInt64();
	EXPECT_NEAR(double(c_llFirstStart), double(platform::GetCalendarSeconds()), 2.0);

	const size_t c_uBefore = kFrames.size();
	rkPresence.SetDiscord(true);
	kFrames = WaitFrames(kEndpoint, c_uBefore + 2, true);
	rapidjson::Document kOn;
	ASSERT_GE(kFrames.size(), c_uBefore + 2) << AllFrames(kFrames);
	ASSERT_TRUE(CarriesAnActivity(kFrames.back(), true)) << AllFrames(kFrames);
	kOn.Parse(kFrames.back().strJson.c_str());
	const rapidjson::Value& c_rkDetails = kOn["args"]["activity"];
	EXPECT_STREQ(c_rkDetails["state"].GetString(), "Seviye: 0") << "without a guild: the level only";
	EXPECT_STREQ(c_rkDetails["details"].GetString(), "Isim: Kahraman");
	EXPECT_TRUE(c_rkDetails.HasMember("secrets"));
	EXPECT_GE(c_rkDetails["timestamps"]["start"].GetInt64(), c_llFirstStart) << "set up again: the start time renewed";
	EXPECT_EQ(rkPresence.GetStartTime(), c_rkDetails["timestamps"]["start"].GetInt64());
	rkPresence.Shutdown();
	SetPresenceTable({});
}

TEST(Presence, NoEndpointNeitherBlocksNorComplains)
{
	const std::string c_strFolder = std::filesystem::absolute("empty").string();
	std::filesystem::create_directories(c_strFolder);
	platform::SetEnv("XDG_RUNTIME_DIR", c_strFolder.c_str());
	const char c_szLocale[] = "1 1254 srv";
	LoadLocaleConfigFromMemory(c_szLocale, sizeof(c_szLocale) - 1);
	SetPresenceTable({c_kRow});
	// The calls return (the socket work is the client thread's) and the shutdown joins it.
	testing::internal::CaptureStderr();
	CDiscordPresence::Instance().SetDiscord(true);
	CDiscordPresence::Instance().Update(false);
	CDiscordPresence::Instance().Shutdown();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	SetPresenceTable({});
}
