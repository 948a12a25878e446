/*
 * Shows the running game on Discord. A row of the presence table, found by locale or server name,
 * supplies the application id, and the row of the locale supplies the picture and buttons. SetUp
 * starts the client and sends a first activity without player details; each Update builds the
 * activity anew and sends it.
 */
#include "stream/DiscordPresence.h"
#include "stream/NetworkSettings.h"

#include "base/Locale.h"
#include "game/PythonPlayer.h"
#include "social/PythonGuild.h"
#include "platform/Time.h"
#include "script/PythonUtils.h"

namespace
{
	bool EqualNoCase(const std::string& c_rstrA, const char* c_szB)
	{
		size_t i = 0;
		for (; i < c_rstrA.size() && c_szB[i]; ++i)
		{
			// Folds ASCII letters by hand, so the result does not depend on the C locale.
			const char a = c_rstrA[i] >= 'A' && c_rstrA[i] <= 'Z' ? char(c_rstrA[i] + 32) : c_rstrA[i];
			const char b = c_szB[i] >= 'A' && c_szB[i] <= 'Z' ? char(c_szB[i] + 32) : c_szB[i];
			if (a != b)
				return false;
		}
		// Both must end together; otherwise a name would match a longer one that begins with it.
		return i == c_rstrA.size() && !c_szB[i];
	}

	std::string Utf8(const std::string& c_rstrLegacy)
	{
		return ConvertLegacyTextToUtf8(c_rstrLegacy.data(), c_rstrLegacy.size());
	}
}

CDiscordPresence& CDiscordPresence::Instance()
{
	static CDiscordPresence s_kPresence;
	return s_kPresence;
}

const SPresenceRow* CDiscordPresence::__FindRow(const char* c_szName)
{
	if (!c_szName)
		return nullptr;
	for (const SPresenceRow& c_rkRow : GetPresenceTable())
		if (EqualNoCase(c_rkRow.strName, c_szName))
			return &c_rkRow;
	return nullptr;
}

void CDiscordPresence::SetUp(bool bByLocaleName)
{
	// Taken once per SetUp and repeated in each activity, so updates do not restart the elapsed
	// time.
	m_llStartTime = platform::GetCalendarSeconds();
	// Without a matching row the client is not initialized here, though the activity is still
	// handed to it.
	if (const SPresenceRow* c_pkRow = __FindRow(bByLocaleName ? GetLocaleName() : GetLastServerName()))
		m_kClient.Initialize(c_pkRow->strApplicationId);
	Update(false);
}

void CDiscordPresence::Shutdown()
{
	m_kClient.Shutdown();
}

void CDiscordPresence::SetDiscord(bool bDetails)
{
	// The client is closed first because SetUp may start it with another application id.
	Shutdown();
	SetUp(true);
	Update(bDetails);
}

platform::SPresenceActivity CDiscordPresence::BuildActivity(bool bDetails) const
{
	platform::SPresenceActivity kActivity;
	kActivity.llStartTime = m_llStartTime;
	const std::vector<SPresenceRow>& c_rkTable = GetPresenceTable();
	// One community invitation for every row: the first button's address is set in every case.
	if (!c_rkTable.empty())
		kActivity.astrButtonUrl[0] = c_rkTable.front().strInviteUrl;
	// Without a row for this locale, the image and button labels stay at their defaults.
	if (const SPresenceRow* c_pkRow = __FindRow(GetLocaleName()))
	{
		kActivity.strLargeImageKey   = c_pkRow->strImageKey;
		kActivity.strLargeImageText  = Utf8(c_pkRow->strTitle + " Private Server");
		kActivity.astrButtonLabel[0] = Utf8(c_pkRow->strTitle + " Discorduna Katil");
		kActivity.astrButtonUrl[0]   = c_pkRow->strInviteUrl;
		kActivity.astrButtonLabel[1] = Utf8(c_pkRow->strTitle + " Web Sitesi");
		kActivity.astrButtonUrl[1]   = c_pkRow->strWebUrl + "?utm_source=discord&utm_medium=discord";
	}
	if (bDetails && CPythonPlayer::IsInstance())
	{
		const CPythonPlayer& c_rkPlayer = CPythonPlayer::Instance();
		std::string strState = "Seviye: " + std::to_string(c_rkPlayer.GetStatus(1));
		std::string strGuild;
		const int32_t c_iGuildID = c_rkPlayer.GetGuildID();
		// The guild is added only for a positive id with a known, non-empty name; otherwise the
		// state ends after the level, as in "Seviye: 42".
		if (c_iGuildID > 0 && CPythonGuild::IsInstance() && CPythonGuild::Instance().GetGuildNameByID(uint32_t(c_iGuildID), &strGuild) &&
		    !strGuild.empty())
			strState += " Lonca: " + strGuild;
		// Joined in the legacy encoding first and converted once as a whole, so no text is
		// converted twice.
		kActivity.strState   = Utf8(strState);
		kActivity.strDetails = Utf8("Isim: " + c_rkPlayer.GetName());
		kActivity.bSecrets   = true;
	}
	return kActivity;
}

void CDiscordPresence::Update(bool bDetails)
{
	m_kClient.UpdatePresence(BuildActivity(bDetails));
}
