#include "graphics/RenderTargetManager.h"

// No render target is built yet, so there is nothing to update, draw or destroy.
void CRenderTargetManager::RenderBackground() {}
void CRenderTargetManager::UpdateModels()     {}
void CRenderTargetManager::DeformModels()     {}
void CRenderTargetManager::RenderModels()     {}
void CRenderTargetManager::DestroyAll()       {}
