/*
 * Owns the render targets and runs each frame step over all of them. The map finds a target by
 * number and the vector fixes the order of the passes. Both hold the same numbers at all times, so
 * creation and removal must change them together.
 */
#include "graphics/RenderTargetManager.h"

#include <algorithm>

CRenderTargetManager::CRenderTargetManager()
{
	m_kTargets.max_load_factor(1.0f);
	m_kTargets.rehash(8);
}

bool CRenderTargetManager::CreateRenderTarget(uint8_t byNumber, int32_t iWidth, int32_t iHeight)
{
	if (byNumber == 0 || m_kTargets.count(byNumber))
		return false;
	// The target enters the containers only once its texture exists, so a failure leaves the
	// manager as it was.
	auto pkTarget = std::make_shared<CRenderTarget>(iWidth, iHeight);
	if (!pkTarget->IsMade())
		return false;
	m_kTargets.emplace(byNumber, std::move(pkTarget));
	m_vecOrder.push_back(byNumber);
	return true;
}

std::shared_ptr<CRenderTarget> CRenderTargetManager::GetRenderTarget(uint8_t byNumber) const
{
	// Uses find because operator[] would insert an empty pointer for an unknown number.
	auto it = m_kTargets.find(byNumber);
	return it == m_kTargets.end() ? nullptr : it->second;
}

void CRenderTargetManager::RemoveRenderTarget(uint8_t byNumber)
{
	if (!m_kTargets.erase(byNumber))
		return;
	// The search cannot miss, since a number found in the map is also in the vector.
	m_vecOrder.erase(std::find(m_vecOrder.begin(), m_vecOrder.end(), byNumber));
}

void CRenderTargetManager::UpdateModels()
{
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->UpdateModel();
}

void CRenderTargetManager::DeformModels()
{
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->DeformModel();
}

void CRenderTargetManager::RenderBackgrounds()
{
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->RenderBackground();
}

void CRenderTargetManager::RenderModels()
{
	// The number is passed on because RenderModel chooses its view by it.
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->RenderModel(by);
}

void CRenderTargetManager::DeleteAllModels()
{
	// The targets stay registered and keep their textures and backgrounds.
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->DeleteModel();
}

void CRenderTargetManager::ReleaseAll()
{
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->ReleaseTextures();
}

void CRenderTargetManager::RestoreAll()
{
	for (uint8_t by : m_vecOrder)
		m_kTargets[by]->Restore();
}

void CRenderTargetManager::DestroyAll()
{
	// A target still referenced elsewhere survives this until that reference goes.
	m_kTargets.clear();
	m_vecOrder.clear();
}
