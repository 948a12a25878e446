/*
 * Finds the user's documents folder from the environment and the desktop's user-dirs.dirs file.
 * GetDocumentsFolder reads the file and leaves its text to ReadDocumentsDirEntry; if either fails,
 * it falls back to a fixed name under the home folder.
 */
#include "platform/UserFolders.h"

#include "platform/Env.h"
#include "platform/File.h"

#include <vector>

namespace platform
{
	bool ReadDocumentsDirEntry(const std::string& c_strText, const std::string& c_strHome, std::string* pstrOut)
	{
		static const std::string c_strKey = "XDG_DOCUMENTS_DIR=";
		size_t uLine = 0;
		bool   bFound = false;
		std::string strValue;
		while (uLine < c_strText.size())
		{
			size_t uEnd = c_strText.find('\n', uLine);
			if (uEnd == std::string::npos)
				uEnd = c_strText.size();
			std::string strLine = c_strText.substr(uLine, uEnd - uLine);
			uLine = uEnd + 1;
			const size_t c_uStart = strLine.find_first_not_of(" \t");
			if (c_uStart == std::string::npos || strLine.compare(c_uStart, c_strKey.size(), c_strKey) != 0)
				continue;
			std::string strRest = strLine.substr(c_uStart + c_strKey.size());
			while (!strRest.empty() && (strRest.back() == '\r' || strRest.back() == ' ' || strRest.back() == '\t'))
				strRest.pop_back();
			// Two quotes with at least one character between them. An entry such as "" is passed
			// over, so an earlier usable one still counts.
			if (strRest.size() < 3 || strRest.front() != '"' || strRest.back() != '"')
				continue;
			strValue = strRest.substr(1, strRest.size() - 2);
			bFound = true;	// the last entry counts
		}
		if (!bFound || strValue.empty())
			return false;
		// With the home folder /home/u, "$HOME/Docs" becomes /home/u/Docs.
		if (strValue.compare(0, 5, "$HOME") == 0)
			strValue = c_strHome + strValue.substr(5);
		// The size check keeps a lone "/", the root, from becoming empty.
		while (strValue.size() > 1 && strValue.back() == '/')
			strValue.pop_back();
		// A relative path is refused; *pstrOut is written only on success.
		if (strValue.empty() || strValue[0] != '/')
			return false;
		*pstrOut = strValue;
		return true;
	}

	std::string GetDocumentsFolder()
	{
		std::string strHome;
		if (!GetEnv("HOME", strHome) || strHome.empty())
			return std::string();
		while (strHome.size() > 1 && strHome.back() == '/')
			strHome.pop_back();
		std::string strConfig;
		if (!GetEnv("XDG_CONFIG_HOME", strConfig) || strConfig.empty())
			strConfig = strHome + "/.config";
		std::vector<uint8_t> vecText;
		std::string strFolder;
		// A file of 65536 bytes or more is ignored and the default folder is used.
		if (ReadWholeFile((strConfig + "/user-dirs.dirs").c_str(), vecText) && vecText.size() < 65536 &&
		    ReadDocumentsDirEntry(std::string(vecText.begin(), vecText.end()), strHome, &strFolder))
			return strFolder;
		return strHome + "/Documents";
	}
}
