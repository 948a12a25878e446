/*
 * Cuts the path at the extension first, then at the length limit; null gives an empty string.
 */
#include "app/GuildMarkPath.h"

std::string TrimGuildMarkPath(const char* c_szPath)
{
	std::string strPath = c_szPath ? c_szPath : "";
	size_t uExtension = strPath.find(".tga");
	if (uExtension != std::string::npos)
		strPath.resize(uExtension);
	if (strPath.size() > GUILD_MARK_PATH_MAX_LENGTH)
		strPath.resize(GUILD_MARK_PATH_MAX_LENGTH);
	return strPath;
}
