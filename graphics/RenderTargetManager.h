#pragma once
// The numbered render targets (1 to 255), kept in the order they were made; every pass walks
// them in that order. A target lives until it is removed and its last reference is gone.
#include "base/Singleton.h"
#include "graphics/RenderTarget.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CRenderTargetManager : public CSingleton<CRenderTargetManager>
{
public:
	CRenderTargetManager();
	~CRenderTargetManager() override = default;

	// False for number 0, a number in use, or a texture that cannot be made.
	bool CreateRenderTarget(uint8_t byNumber, int32_t iWidth, int32_t iHeight);
	std::shared_ptr<CRenderTarget> GetRenderTarget(uint8_t byNumber) const;	// empty when there is none
	void RemoveRenderTarget(uint8_t byNumber);

	void UpdateModels();
	void DeformModels();
	void RenderBackgrounds();
	void RenderModels();
	void DeleteAllModels();
	void ReleaseAll();
	void RestoreAll();
	void DestroyAll();		// every target removed (the application's destruction)

	size_t GetCount() const { return m_vecOrder.size(); }

private:
	struct SFnv1a
	{
		size_t operator()(uint8_t byNumber) const { return size_t((2166136261u ^ byNumber) * 16777619u); }
	};

	std::unordered_map<uint8_t, std::shared_ptr<CRenderTarget>, SFnv1a> m_kTargets;
	std::vector<uint8_t>                                                m_vecOrder;
};
