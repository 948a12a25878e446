#include "tools/k4map/SampleMap.h"

#include "tools/k4map/MapWriter.h"

namespace MapWriter
{
	bool WriteSampleMap(const std::string& c_rstrName, const std::string& c_rstrOutDir, std::string* pstrError)
	{
		if (c_rstrName != "sample_a1")
		{
			if (pstrError)
				*pstrError = "no sample map named " + c_rstrName;
			return false;
		}
		const std::string c_strMap = c_rstrOutDir + "/" + c_rstrName;
		SMapSetting kSetting;
		kSetting.iMapSizeX = kSetting.iMapSizeY = 2;
		kSetting.strTextureSet = "sample_a1.txt";
		return WriteFile(c_strMap + "/MapProperty.txt", MapPropertyText(SMapProperty{}), pstrError) &&
		       WriteFile(c_strMap + "/Setting.txt", SettingText(kSetting), pstrError);
	}
}
