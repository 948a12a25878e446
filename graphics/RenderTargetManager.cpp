#include "graphics/RenderTargetManager.h"

// There is no render target to update, draw or destroy.
void CRenderTargetManager::RenderBackground() {}
void CRenderTargetManager::UpdateModels()     {}
void CRenderTargetManager::DeformModels()     {}
void CRenderTargetManager::RenderModels()     {}
void CRenderTargetManager::DestroyAll()       {}
