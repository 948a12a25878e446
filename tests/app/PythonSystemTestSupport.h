#pragma once
// A clean working folder for the settings: no settings, crash-guard, interface or switch file,
// no hooks, no desktop (unless a test installs one) and the screen scale at 1.0.
#include "app/PythonSystem.h"
#include "app/PythonSystemDpi.h"
#include "app/PythonSystemHooks.h"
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
			GetSystemSettingHooks() = SSystemSettingHooks();
			GetSoundVolumeSink().SetSetters(nullptr, nullptr);
			SetScreenScale(1.0f);
			SetPreLoadingDelayTime(1);
		}
		void TearDown() override
		{
			platform::SetDisplayOverride(nullptr);
			GetSystemSettingHooks() = SSystemSettingHooks();
			SetScreenScale(1.0f);
		}
	};
}
