#pragma once
// The game-server stream. It polls its connection and keeps the chat insult list; it handles no
// packet of the game flow.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

#include <string>
#include <vector>

class CPythonNetworkStream : public CNetworkStream, public CSingleton<CPythonNetworkStream>
{
public:
	CPythonNetworkStream();
	~CPythonNetworkStream() override;

	// Reads the file through the pack manager and makes its non-empty lines the insult list;
	// false (the list unchanged) when the file cannot be read.
	bool                            LoadInsultList(const char* c_szFileName);
	const std::vector<std::string>& GetInsultList() const { return m_kVec_strInsult; }

	void StartDiscordPresence();        // no presence connection: nothing
	void ShutdownDiscordPresence();

private:
	std::vector<std::string> m_kVec_strInsult;
};
