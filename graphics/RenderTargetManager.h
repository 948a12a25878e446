#pragma once
// The render targets: model previews drawn into textures for the interface. There are none:
// every pass has nothing to draw.
#include "base/Singleton.h"

class CRenderTargetManager : public CSingleton<CRenderTargetManager>
{
public:
	CRenderTargetManager() = default;
	~CRenderTargetManager() override = default;

	void RenderBackground();
	void UpdateModels();
	void DeformModels();
	void RenderModels();
	void DestroyAll();
};
