#pragma once
// Deployment settings of the game stream, the web validation and the presence: build settings
// (CMake cache variables, app/CMakeLists.txt) read once on first use, each replaceable at run
// time by its setter (tests, a deployment tool). Main thread only.
//
//   K4_CLIENT_RELEASE_TEXT     "2026102201"                 the release number the first report sends
//   K4_CLIENT_BUILD_TIME_TEXT  "Tue Dec  8 19:17:03 2026"   the build's date and time, ditto
//   K4_ACCOUNT_PORT_LIST       ten times 12142, comma-separated ports 1..65535
//   K4_WEB_SERVICE_TABLE       empty; "name=base,name=base" (base: scheme and host, no trailing slash)
//   K4_PRESENCE_TABLE          empty; "name|application id|image key|title|invitation|web site,..."
#include <cstdint>
#include <string>
#include <vector>

struct SWebServiceEntry
{
	std::string strName;	// compared exactly
	std::string strBase;
};

struct SPresenceRow
{
	std::string strName;			// compared without regard to case
	std::string strApplicationId;
	std::string strImageKey;
	std::string strTitle;			// the display title; the texts add " Private Server" and the button words
	std::string strInviteUrl;		// the community invitation (the first button)
	std::string strWebUrl;			// the web site (the second button, with the campaign query)
};

const std::vector<SWebServiceEntry>& GetWebServiceTable();
void                                 SetWebServiceTable(const std::vector<SWebServiceEntry>& c_rkTable);
const std::vector<SPresenceRow>&     GetPresenceTable();
void                                 SetPresenceTable(const std::vector<SPresenceRow>& c_rkTable);
const std::vector<uint16_t>&         GetAccountPortList();
void                                 SetAccountPortList(const std::vector<uint16_t>& c_rkPorts);
const std::string&                   GetClientReleaseText();
const std::string&                   GetClientBuildTimeText();
void                                 SetClientBuildTimeText(const std::string& c_rstrText);

// The parsers of the build values' text forms; false (with an error line, the output empty) for
// text that does not have the form above.
bool ParseWebServiceTable(const std::string& c_rstrText, std::vector<SWebServiceEntry>& rkOut);
bool ParsePresenceTable(const std::string& c_rstrText, std::vector<SPresenceRow>& rkOut);
bool ParseAccountPortList(const std::string& c_rstrText, std::vector<uint16_t>& rkOut);
