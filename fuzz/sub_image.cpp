// The ".sub" reader and the parent path on any bytes: a path is never 256 characters or more.
// Then the bytes the reader accepts load as a sub-image through the
// resource manager beside a 64 x 32 atlas and a second sub-image naming this one (so a file
// naming itself or the other makes a cycle): the load ends, and the size it gives is never
// negative and lies inside the atlas, or inside the largest side when the parent is missing.
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicSubImage.h"
#include "platform/Env.h"
#include "platform/File.h"

#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
	struct SWorld
	{
		CGraphicDevice   kDevice;
		CUldaPackManager kPacks;
		bool             bDevice = false;

		SWorld()
		{
			platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
			platform::SetEnv("MESA_GL_VERSION_OVERRIDE", "3.3");
			platform::SetEnv("MESA_GLSL_VERSION_OVERRIDE", "330");
			__lsan_disable();
			bDevice = kDevice.Create(nullptr, 64, 64) == CGraphicDevice::CREATE_OK;
			__lsan_enable();
			// An uncompressed 32-bit TGA of 64 x 32, top row first.
			std::vector<uint8_t> vecTga(18 + 64 * 32 * 4, 0x80);
			const uint8_t c_abyHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 32, 0, 32, 0x28};
			std::copy(c_abyHeader, c_abyHeader + 18, vecTga.begin());
			platform::WriteFileAtomic("atlas.tga", vecTga.data(), vecTga.size());
			const std::string c_strLoop = "title subimage\nversion 2.0\nimage fuzz.sub\nleft 0\ntop 0\nright 8\nbottom 8\n";
			platform::WriteFileAtomic("loop.sub", c_strLoop.data(), c_strLoop.size());
		}
	};

	SWorld& World()
	{
		static SWorld* s_pkWorld = new SWorld;	// lives for the run
		return *s_pkWorld;
	}

	void LoadThroughTheManager(const uint8_t* c_pData, size_t uSize)
	{
		if (!World().bDevice || !platform::WriteFileAtomic("fuzz.sub", c_pData, uSize))
			return;
		auto pkResources = std::make_unique<CResourceManager>();
		pkResources->RegisterResourceFactory("sub", NewGraphicSubImage);
		pkResources->RegisterResourceFactory("tga", NewGraphicImage);
		CResource* pkResource = pkResources->GetResourcePointer("fuzz.sub");
		if (pkResource && pkResource->IsType(CGraphicSubImage::Type()))
		{
			pkResource->AddRef();
			CGraphicSubImage* pkSub = static_cast<CGraphicSubImage*>(pkResource);
			const int32_t c_iWidth = pkSub->GetWidth(), c_iHeight = pkSub->GetHeight();
			if (c_iWidth < 0 || c_iHeight < 0 || c_iWidth > SUB_IMAGE_MAX_SIDE || c_iHeight > SUB_IMAGE_MAX_SIDE)
				__builtin_trap();
			CGraphicImage* pkParent = pkSub->GetParentImage();
			if (pkParent && !pkParent->IsEmpty() && pkResource->GetState() == CResource::STATE_EXIST)
			{
				const SImageRect& c_rkRect = pkSub->GetRect();
				if (c_rkRect.iRight > pkParent->GetTexturePointer()->GetImageDescWidth() ||
				    c_rkRect.iBottom > pkParent->GetTexturePointer()->GetImageDescHeight())
					__builtin_trap();
			}
			pkResource->Release();
		}
		pkResources->BeginShutdown();
		pkResources->__DestroyResourceMap();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	World();
	SSubImageFile k;
	if (!ReadSubImageFile(uint32_t(uSize), c_pData, &k))
		return 0;	// refused before any parent is looked up
	std::string str;
	for (const char* c_szName : {"ui\\game\\x.sub", "x.sub"})
		if (MakeSubImageParentPath(c_szName, k, &str) && str.size() >= 256)
			__builtin_trap();
	LoadThroughTheManager(c_pData, uSize);
	CGraphicImageInstance::DestroyPool();
	return 0;
}
