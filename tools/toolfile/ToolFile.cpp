/*
 * Replaces a file through a temporary beside it, so a failed write leaves the old content in
 * place.
 */
#include "tools/toolfile/ToolFile.h"

#include <filesystem>
#include <fstream>

bool ToolFile::WriteFile(const std::string& c_rstrPath, const std::string& c_rstrBytes, std::string* pstrError)
{
	std::error_code kError;
	const std::filesystem::path c_kPath(c_rstrPath);
	if (c_kPath.has_parent_path())
		std::filesystem::create_directories(c_kPath.parent_path(), kError);
	const std::string c_strTemporary = c_rstrPath + ".tmp";
	{
		// The inner block closes the stream before the rename, since Windows can refuse to rename
		// an open file.
		std::ofstream kOut(c_strTemporary, std::ios::binary | std::ios::trunc);
		// A failed open also ends here, because write fails on an unopened stream.
		if (!kOut.write(c_rstrBytes.data(), std::streamsize(c_rstrBytes.size())) || !kOut.flush())
		{
			if (pstrError)
				*pstrError = "cannot write " + c_strTemporary;
			return false;
		}
	}
	std::filesystem::rename(c_strTemporary, c_kPath, kError);
	if (kError)
	{
		if (pstrError)
			*pstrError = "cannot rename " + c_strTemporary + ": " + kError.message();
		std::filesystem::remove(c_strTemporary, kError);
		return false;
	}
	return true;
}
