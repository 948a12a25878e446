// The web view's side in the client: it finds the game's X11 window, loads the web engine module
// with the first page (the client itself links no part of WebKitGTK or GTK) and hands each call
// to the module's table. Without the module, or without the libraries it needs, a show fails
// with the reason in one line and every other call does nothing.
#include "platform/webview/WebView.h"

#include "platform/DynamicLibrary.h"
#include "platform/FontRegistry.h"
#include "platform/ProgramPath.h"
#include "platform/Window.h"
#include "platform/webview/WebEngine.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform
{
	namespace
	{
		constexpr const char* WEB_ENGINE_FILE = "libk4webengine.so";

		const SWebEngineTable* s_pkEngine = nullptr;
		std::string            s_strEngineFile;	// WebView_UseEngineFile's, else the search below

		bool GetX11Window(const CWindow& c_rkParent, unsigned long* pulWindow, std::string* pstrWhy)
		{
			SDL_Window* pkWindow = static_cast<SDL_Window*>(c_rkParent.GetSystemHandle());
			if (!pkWindow)
			{
				*pstrWhy = "there is no game window";
				return false;
			}
			SDL_SysWMinfo kInfo;
			SDL_VERSION(&kInfo.version);
			if (!SDL_GetWindowWMInfo(pkWindow, &kInfo) || kInfo.subsystem != SDL_SYSWM_X11)
			{
				const char* c_szDriver = SDL_GetCurrentVideoDriver();
				*pstrWhy = std::string("the game window is not an X11 window (video driver ") + (c_szDriver ? c_szDriver : "none") + ")";
				return false;
			}
			*pulWindow = static_cast<unsigned long>(kInfo.info.x11.window);
			return true;
		}

		// The module next to the program first (an installed client), else where the system's
		// loader finds it (the build tree's programs carry its folder in their run path).
		void* OpenEngineFile(std::string* pstrWhy)
		{
			if (!s_strEngineFile.empty())
				return LoadDynamicLibrary(s_strEngineFile, pstrWhy);
			const std::string c_strFolder = GetProgramFolder();
			if (!c_strFolder.empty())
			{
				const std::string c_strBeside = c_strFolder + "/" + WEB_ENGINE_FILE;
				struct stat kStat;
				if (stat(c_strBeside.c_str(), &kStat) == 0 && S_ISREG(kStat.st_mode))
					return LoadDynamicLibrary(c_strBeside, pstrWhy);
			}
			return LoadDynamicLibrary(WEB_ENGINE_FILE, pstrWhy);
		}

		// Loads the module once; a failed load is tried again at the next page (it costs a
		// look-up of a file, and the module may have been put in place meanwhile).
		bool LoadEngine(std::string* pstrWhy)
		{
			if (s_pkEngine)
				return true;
			std::string strWhy;
			void* pvModule = OpenEngineFile(&strWhy);
			using FEntry = const SWebEngineTable* (*)(uint32_t);
			FEntry pfnEntry = pvModule ? reinterpret_cast<FEntry>(FindDynamicSymbol(pvModule, K4_WEB_ENGINE_ENTRY, &strWhy)) : nullptr;
			const SWebEngineTable* c_pkTable = pfnEntry ? pfnEntry(WEB_ENGINE_TABLE_VERSION) : nullptr;
			if (pfnEntry && !c_pkTable)
				strWhy = "the module is of another build";
			if (!c_pkTable)
			{
				*pstrWhy = std::string("the web engine module cannot be loaded: ") + strWhy;
				return false;
			}
			// The toolkit's fonts come from the same font library as the game's, and it holds
			// them to the process's end.
			KeepFontLibraryAtExit();
			s_pkEngine = c_pkTable;
			return true;
		}

		SWebEngineParent Parent(const CWindow& c_rkParent, unsigned long ulWindow)
		{
			SWebEngineParent k;
			k.ulWindow     = ulWindow;
			k.bHasPosition = c_rkParent.GetPosition(&k.iX, &k.iY);
			k.bMinimised   = c_rkParent.IsMinimized();
			return k;
		}
	}

	void WebView_UseEngineFile(const std::string& c_strPath)
	{
		s_strEngineFile = c_strPath;
	}

	bool GetWebViewDataFolder(std::string& rstrFolder, std::string* pstrWhy)
	{
		std::string strCache;
		const char* c_szCache = std::getenv("XDG_CACHE_HOME");
		const char* c_szHome = std::getenv("HOME");
		if (c_szCache && c_szCache[0] == '/')
			strCache = c_szCache;
		else if (c_szHome && c_szHome[0] == '/')
			strCache = std::string(c_szHome) + "/.cache";
		else
		{
			if (pstrWhy)
				*pstrWhy = "no cache folder (HOME is not set)";
			return false;
		}
		mkdir(strCache.c_str(), 0700);
		rstrFolder = strCache + "/k4WebView";
		if (mkdir(rstrFolder.c_str(), 0700) != 0 && errno != EEXIST)
		{
			if (pstrWhy)
				*pstrWhy = rstrFolder + " cannot be made";
			return false;
		}
		struct stat kStat;
		if (lstat(rstrFolder.c_str(), &kStat) != 0 || !S_ISDIR(kStat.st_mode) || kStat.st_uid != geteuid())
		{
			if (pstrWhy)
				*pstrWhy = rstrFolder + " is a link or not the user's own folder";
			return false;
		}
		if ((kStat.st_mode & 0077) != 0)
			chmod(rstrFolder.c_str(), 0700);
		return true;
	}

	bool WebView_Show(const CWindow& c_rkParent, const std::string& c_strUri, int iX, int iY, int iWidth, int iHeight,
	                  IWebViewSink* pkSink, std::string* pstrWhy)
	{
		std::string strWhy;
		unsigned long ulWindow = 0;
		if (!GetX11Window(c_rkParent, &ulWindow, &strWhy) || !LoadEngine(&strWhy))
		{
			if (pstrWhy)
				*pstrWhy = strWhy;
			return false;
		}
		// The engine's data go to the user's own folder; without one nothing is kept on disk.
		std::string strFolder;
		if (!s_pkEngine->Exists() && !GetWebViewDataFolder(strFolder, nullptr))
			strFolder.clear();
		return s_pkEngine->Show(Parent(c_rkParent, ulWindow), c_strUri, iX, iY, iWidth, iHeight, strFolder, pkSink, pstrWhy);
	}

	void WebView_Move(int iX, int iY, int iWidth, int iHeight)
	{
		if (s_pkEngine)
			s_pkEngine->Move(iX, iY, iWidth, iHeight);
	}

	void WebView_Hide()
	{
		if (s_pkEngine)
			s_pkEngine->Hide();
	}

	bool WebView_IsShown() { return s_pkEngine && s_pkEngine->IsShown(); }
	bool WebView_Exists()  { return s_pkEngine && s_pkEngine->Exists(); }

	void WebView_Pump(const CWindow& c_rkParent)
	{
		if (!s_pkEngine || !s_pkEngine->Exists())
			return;
		s_pkEngine->Pump(Parent(c_rkParent, 0));	// the window's position and state only
	}

	bool WebView_HasFocus() { return s_pkEngine && s_pkEngine->HasFocus(); }

	bool WebView_SaveSnapshot(const std::string& c_strPath)
	{
		return s_pkEngine && s_pkEngine->SaveSnapshot(c_strPath);
	}

	void WebView_Destroy()
	{
		if (s_pkEngine)
			s_pkEngine->Destroy();
	}

	void WebView_Shutdown()
	{
		WebView_Destroy();
	}
}
