#pragma once
// The user's own folders.
#include <string>

namespace platform
{
	// The documents folder: XDG_DOCUMENTS_DIR of "user-dirs.dirs" (in $XDG_CONFIG_HOME, else
	// $HOME/.config), "$HOME/" in it replaced by the home folder, else "$HOME/Documents". No
	// trailing separator; empty without a home folder.
	std::string GetDocumentsFolder();
	// The value of XDG_DOCUMENTS_DIR in the text of a "user-dirs.dirs" file, with "$HOME"
	// replaced; false when the key is missing, unquoted or empty.
	bool ReadDocumentsDirEntry(const std::string& c_strText, const std::string& c_strHome, std::string* pstrOut);
}
