#pragma once
// What a touch test changes beyond its own control set: the panel and strip lists, which every
// control set shares, and the layout file in the working folder. The guard takes both as they
// are when a test starts and puts them back when it ends, so the tests pass in any order and all
// in one process.
#include "ui/TouchControls.h"

#include <filesystem>
#include <system_error>

namespace k4test
{
	struct STouchStateGuard
	{
		int iCols = 0, iPanel = 0, iStrip = 0, iStripLeft = 0;
		int aiPanel[CTouchControls::SIDE_PANEL_MAX] = {};
		int aiStrip[CTouchControls::STRIP_MAX]      = {};

		STouchStateGuard()
		{
			RemoveConfigFile();
			iCols      = CTouchControls::GetSideCols();
			iPanel     = CTouchControls::GetSidePanelCount();
			iStrip     = CTouchControls::GetStripCount();
			iStripLeft = CTouchControls::GetStripLeft();
			for (int i = 0; i < iPanel; ++i)
				aiPanel[i] = CTouchControls::GetSidePanelEntry(i);
			for (int i = 0; i < iStrip; ++i)
				aiStrip[i] = CTouchControls::GetStripEntry(i);
		}
		~STouchStateGuard()
		{
			CTouchControls kRestore;
			kRestore.SetSideCols(iCols);
			kRestore.SetSidePanel(aiPanel, iPanel);
			kRestore.SetSideStrip(aiStrip, iStrip, iStripLeft);
			RemoveConfigFile();
		}
		// The file, or a folder a test put in its place.
		static void RemoveConfigFile()
		{
			std::error_code ec;
			std::filesystem::remove_all(CTouchControls::GetConfigFileName(), ec);
		}
	};
}
