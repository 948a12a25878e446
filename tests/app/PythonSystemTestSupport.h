#pragma once
// A clean working folder for the settings: no settings, crash-guard, interface or switch file,
// no desktop (unless a test installs one), the screen scale at 1.0, and the bridge's vsync and
// sharpening and the device's low-texture-memory flag at their start values.
#include "app/PythonSystem.h"
#include "app/PythonSystemDpi.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicDevice.h"
#include "platform/Display.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace k4test
{
	inline void WriteText(const char* c_szName, const std::string& c_rstrText)
	{
		std::ofstream(c_szName, std::ios::binary) << c_rstrText;
	}

	inline std::string ReadText(const char* c_szName)
	{
		std::ifstream in(c_szName, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	class CSettingsFolder : public testing::Test
	{
	protected:
		void SetUp() override
		{
			for (const char* name : {"ruvak2.cfg", "grafik_kontrol.tmp", "interface.cfg", "bgfx.ini"})
				platform::RemoveFile(name);
			platform::SDisplayOverride none;
			platform::SetDisplayOverride(&none);
			ResetSubsystems();
			SetScreenScale(1.0f);
			SetPreLoadingDelayTime(1);
		}
		void TearDown() override
		{
			platform::SetDisplayOverride(nullptr);
			ResetSubsystems();
			SetScreenScale(1.0f);
		}

		static void ResetSubsystems()
		{
			CGraphicDevice::SetVSync(true);
			CGraphicDevice::SetSharpenLevel(0);
			CGraphicBase::ms_bLowTextureMemory = false;
		}
	};
}
