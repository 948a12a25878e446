#pragma once
// The guild marks: the mark images of every guild, kept under one path, and the prefix of the
// guild symbol files. No mark image is loaded: only the paths are kept.
#include "base/Singleton.h"

#include <string>

class CGuildMarkManager : public CSingleton<CGuildMarkManager>
{
public:
	CGuildMarkManager();
	~CGuildMarkManager() override;

	void               SetPath(const char* c_szPath);
	const std::string& GetPath() const { return m_strPath; }

private:
	std::string m_strPath;
};

void               SetGuildSymbolPath(const char* c_szPath);
const std::string& GetGuildSymbolPath();
