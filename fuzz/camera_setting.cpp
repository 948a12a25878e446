// The camera setting file: any bytes go through the group text loader and the record reader
// without fault; a refused file leaves the record as it was.
#include "app/CameraSettingFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	if (uSize > UINT32_MAX)
		return 0;
	uint8_t* pbyCopy = new uint8_t[uSize ? uSize : 1];	// exact size, so over-reads are caught
	if (uSize)
		std::memcpy(pbyCopy, c_pbyData, uSize);
	SCameraSetting kSetting;
	kSetting.fPitch = 12345.0f;
	if (!LoadCameraSettingFromMemory("camera.txt", pbyCopy, static_cast<uint32_t>(uSize), &kSetting) && kSetting.fPitch != 12345.0f)
		std::abort();
	delete[] pbyCopy;
	return 0;
}
