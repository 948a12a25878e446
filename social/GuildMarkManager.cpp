#include "social/GuildMarkManager.h"

namespace
{
	std::string s_strGuildSymbolPath;
}

CGuildMarkManager::CGuildMarkManager() = default;
CGuildMarkManager::~CGuildMarkManager() = default;

void CGuildMarkManager::SetPath(const char* c_szPath) { m_strPath = c_szPath ? c_szPath : ""; }

void               SetGuildSymbolPath(const char* c_szPath) { s_strGuildSymbolPath = c_szPath ? c_szPath : ""; }
const std::string& GetGuildSymbolPath() { return s_strGuildSymbolPath; }
