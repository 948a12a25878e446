#pragma once
// The table between the web view (platform/webview/WebView.cpp, in the client) and the web
// engine module (engine/WebEngine.cpp, built as its own shared module: it alone links WebKitGTK
// and GTK, so the client starts without them and loads them with the first page). Both sides are
// built from this tree with the same compiler and library; the version guards against a module
// of another build.
//
// The module knows nothing of the client: the loader hands it the game's X11 window, its
// position and state, and the folder of the engine's data; the sink is the client's own.
#include <cstdint>
#include <string>

namespace platform
{
	class IWebViewSink;

	enum : uint32_t
	{
		WEB_ENGINE_TABLE_VERSION = 1,
	};

	struct SWebEngineParent
	{
		unsigned long ulWindow     = 0;		// the game's X11 window
		bool          bHasPosition = false;	// iX, iY hold its position on the screen
		int           iX = 0, iY = 0;
		bool          bMinimised   = false;
	};

	struct SWebEngineTable
	{
		uint32_t uVersion;
		// As WebView_Show, with the data folder (empty: nothing is kept on disk) used when the view
		// is first made.
		bool (*Show)(const SWebEngineParent& c_rkParent, const std::string& c_strUri, int iX, int iY, int iWidth, int iHeight,
		             const std::string& c_strDataFolder, IWebViewSink* pkSink, std::string* pstrWhy);
		void (*Move)(int iX, int iY, int iWidth, int iHeight);
		void (*Hide)();
		bool (*IsShown)();
		bool (*Exists)();
		void (*Pump)(const SWebEngineParent& c_rkParent);
		bool (*HasFocus)();
		bool (*SaveSnapshot)(const std::string& c_strPath);
		void (*Destroy)();
	};
}

// The module's one export: its table, or null for a table version it was not built with.
#define K4_WEB_ENGINE_ENTRY "k4WebEngineTable"
extern "C" const platform::SWebEngineTable* k4WebEngineTable(uint32_t uVersion);
