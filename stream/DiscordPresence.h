#pragma once
// What the game shows as rich presence, and when: the server table's row (by the last server
// name at start-up, by the locale name afterwards), the start time of the last set-up, the
// image, title and two buttons of the row and, with details on, the character's name, level and
// guild. The connection itself is platform::CPresenceClient.
#include "platform/PresenceClient.h"

#include <cstdint>

struct SPresenceRow;

class CDiscordPresence
{
public:
	static CDiscordPresence& Instance();

	// Start time now; starts the client with the row's application id when the name has a
	// row; then updates with details off.
	void SetUp(bool bByLocaleName);
	void Shutdown();
	void Update(bool bDetails);			// the record for the locale name's row
	void SetDiscord(bool bDetails);		// net.SetDiscord: shut down, set up by the locale name, update

	// The record Update hands over (for tests and for the client).
	platform::SPresenceActivity BuildActivity(bool bDetails) const;
	int64_t                     GetStartTime() const { return m_llStartTime; }

private:
	static const SPresenceRow* __FindRow(const char* c_szName);

	platform::CPresenceClient m_kClient;
	int64_t                   m_llStartTime = 0;
};
