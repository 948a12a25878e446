#pragma once

#include <string>

namespace ToolFile
{
	// Writes c_rstrBytes to c_rstrPath: the parent folders are made, the bytes go to "PATH.tmp",
	// which is then renamed over the file. False with *pstrError (when given) saying which step
	// failed; a failed rename leaves no temporary behind.
	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrBytes, std::string* pstrError);
}
