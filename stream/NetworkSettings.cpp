/*
 * Turns the build's comma-separated texts into tables and holds them for the whole program. The
 * single settings object is filled on first use; getters hand out references into it and setters
 * replace a whole table. Each parser is all or nothing: a bad entry logs an error, empties the
 * output and returns false, while an empty text is a valid empty table.
 */
#include "stream/NetworkSettings.h"
#include "stream/NetworkBuildSettings.h"

#include "base/Debug.h"

#include <cstdlib>

namespace
{
	std::vector<std::string> Split(const std::string& c_rstrText, char cSeparator)
	{
		std::vector<std::string> kOut;
		size_t uStart = 0;
		// The <= lets a trailing separator yield a last empty piece: "a," gives "a" and "", and an
		// empty text gives one empty piece. The parsers rely on this to notice missing values.
		while (uStart <= c_rstrText.size())
		{
			size_t uEnd = c_rstrText.find(cSeparator, uStart);
			if (uEnd == std::string::npos)
				uEnd = c_rstrText.size();
			kOut.push_back(c_rstrText.substr(uStart, uEnd - uStart));
			uStart = uEnd + 1;
		}
		return kOut;
	}

	struct SSettings
	{
		std::vector<SWebServiceEntry> kWebServices;
		std::vector<SPresenceRow>     kPresence;
		std::vector<uint16_t>         kAccountPorts;
		std::string                   strReleaseText  = K4_NET_RELEASE_TEXT;
		std::string                   strBuildTimeText = K4_NET_BUILD_TIME_TEXT;

		SSettings()
		{
			// The results are not checked here: a text that fails to parse leaves its table empty.
			ParseWebServiceTable(K4_NET_WEB_SERVICES, kWebServices);
			ParsePresenceTable(K4_NET_PRESENCE_ROWS, kPresence);
			ParseAccountPortList(K4_NET_ACCOUNT_PORTS, kAccountPorts);
		}
	};

	SSettings& Settings()
	{
		static SSettings s_kSettings;
		return s_kSettings;
	}
}

bool ParseWebServiceTable(const std::string& c_rstrText, std::vector<SWebServiceEntry>& rkOut)
{
	rkOut.clear();
	if (c_rstrText.empty())
		return true;
	for (const std::string& c_rstrRow : Split(c_rstrText, ','))
	{
		// The first equals sign divides the row, so the base may contain more of them: "a=b=c"
		// gives "a" and "b=c".
		const size_t uEqual = c_rstrRow.find('=');
		if (uEqual == std::string::npos || uEqual == 0 || uEqual + 1 == c_rstrRow.size())
		{
			TraceError("ParseWebServiceTable: \"%s\" is not name=base", c_rstrRow.c_str());
			rkOut.clear();
			return false;
		}
		rkOut.push_back({c_rstrRow.substr(0, uEqual), c_rstrRow.substr(uEqual + 1)});
	}
	return true;
}

bool ParsePresenceTable(const std::string& c_rstrText, std::vector<SPresenceRow>& rkOut)
{
	rkOut.clear();
	if (c_rstrText.empty())
		return true;
	for (const std::string& c_rstrRow : Split(c_rstrText, ','))
	{
		const std::vector<std::string> kFields = Split(c_rstrRow, '|');
		// The first two fields must be filled, the other four may be empty: "a|b||||" is accepted.
		if (kFields.size() != 6 || kFields[0].empty() || kFields[1].empty())
		{
			TraceError("ParsePresenceTable: \"%s\" does not have six fields", c_rstrRow.c_str());
			rkOut.clear();
			return false;
		}
		rkOut.push_back({kFields[0], kFields[1], kFields[2], kFields[3], kFields[4], kFields[5]});
	}
	return true;
}

bool ParseAccountPortList(const std::string& c_rstrText, std::vector<uint16_t>& rkOut)
{
	rkOut.clear();
	if (c_rstrText.empty())
		return true;
	for (const std::string& c_rstrPort : Split(c_rstrText, ','))
	{
		char* pEnd = nullptr;
		// An empty piece becomes 0 and fails the range test before pEnd is read. "80x" leaves pEnd
		// at the x and is refused, as is 65536.
		const long lPort = c_rstrPort.empty() ? 0 : std::strtol(c_rstrPort.c_str(), &pEnd, 10);
		if (lPort < 1 || lPort > 65535 || !pEnd || *pEnd)
		{
			TraceError("ParseAccountPortList: \"%s\" is not a port", c_rstrPort.c_str());
			rkOut.clear();
			return false;
		}
		rkOut.push_back(uint16_t(lPort));
	}
	return true;
}

// The getters return the stored object itself, so a later setter call changes what a held
// reference shows and invalidates iterators into it.
const std::vector<SWebServiceEntry>& GetWebServiceTable()                                { return Settings().kWebServices; }
void SetWebServiceTable(const std::vector<SWebServiceEntry>& c_rkTable)                   { Settings().kWebServices = c_rkTable; }
const std::vector<SPresenceRow>& GetPresenceTable()                                      { return Settings().kPresence; }
void SetPresenceTable(const std::vector<SPresenceRow>& c_rkTable)                         { Settings().kPresence = c_rkTable; }
const std::vector<uint16_t>& GetAccountPortList()                                        { return Settings().kAccountPorts; }
void SetAccountPortList(const std::vector<uint16_t>& c_rkPorts)                           { Settings().kAccountPorts = c_rkPorts; }
const std::string& GetClientReleaseText()                                                { return Settings().strReleaseText; }
const std::string& GetClientBuildTimeText()                                              { return Settings().strBuildTimeText; }
void SetClientBuildTimeText(const std::string& c_rstrText)                                { Settings().strBuildTimeText = c_rstrText; }
