// The outdoor map's sky side: the sky, cloud and lens-flare passes and the appliers that set the
// sky box, the screen filter and the lens flare from the current environment (slots 11 and 12).
#include "world/MapOutdoor.h"

#include "base/Debug.h"
#include "world/EnvironmentData.h"

void CMapOutdoor::RenderSky()
{
	if (IsVisiblePart(PART_SKY))
		m_SkyBox.Render();
}

void CMapOutdoor::RenderCloud()
{
	if (IsVisiblePart(PART_CLOUD))
		m_SkyBox.RenderCloud();
}

void CMapOutdoor::RenderBeforeLensFlare()
{
	m_LensFlare.DrawMainFlare();
	if (!mc_pEnvironmentData)
	{
		TraceError("CMapOutdoor::RenderBeforeLensFlare mc_pEnvironmentData is NULL");
		return;
	}
	const SD3DVector& c_rkDirection = mc_pEnvironmentData->DirLights[0].Direction;
	m_LensFlare.Compute(SVector3(c_rkDirection.x, c_rkDirection.y, c_rkDirection.z));
	m_LensFlare.SampleBeforeScene();	// the depth around the sun with nothing but the sky drawn
}

// The last world pass: the flare's occlusion, the screen brightening and the flare elements, then
// the environment's screen filter over the whole picture.
void CMapOutdoor::RenderAfterLensFlare()
{
	if (m_LensFlare.IsEnabled())
	{
		m_LensFlare.SampleAfterScene();
		m_LensFlare.AdjustBrightness();
		m_LensFlare.RenderBrightening();
		m_LensFlare.DrawFlare();
	}
	m_ScreenFilter.Render();
}

void CMapOutdoor::SetEnvironmentScreenFilter()
{
	if (!mc_pEnvironmentData)
		return;
	const SEnvironmentData& c_rkData = *mc_pEnvironmentData;
	m_ScreenFilter.SetEnable(c_rkData.bFilteringEnable != 0);
	m_ScreenFilter.SetBlendType(c_rkData.byFilteringAlphaSrc, c_rkData.byFilteringAlphaDest);
	m_ScreenFilter.SetColor(c_rkData.FilteringColor.r, c_rkData.FilteringColor.g, c_rkData.FilteringColor.b, c_rkData.FilteringColor.a);
}

void CMapOutdoor::SetEnvironmentSkyBox()
{
	if (!mc_pEnvironmentData)
		return;
	const SEnvironmentData& c_rkData = *mc_pEnvironmentData;
	m_SkyBox.SetSkyBoxScale(SVector3(c_rkData.v3SkyBoxScale[0], c_rkData.v3SkyBoxScale[1], c_rkData.v3SkyBoxScale[2]));
	m_SkyBox.SetGradientLevel(c_rkData.bySkyBoxGradientLevelUpper, c_rkData.bySkyBoxGradientLevelLower);
	m_SkyBox.SetRenderMode(c_rkData.bSkyBoxTextureRenderMode == 1 ? CSkyObject::SKY_RENDER_MODE_TEXTURE : CSkyObject::SKY_RENDER_MODE_DIFFUSE);
	for (int i = 0; i < SEnvironmentData::FACE_COUNT; ++i)
		if (!c_rkData.strSkyBoxFaceFileName[i].empty())
			m_SkyBox.SetFaceTexture(c_rkData.strSkyBoxFaceFileName[i].c_str(), i);
	if (!c_rkData.strCloudTextureFileName.empty())
		m_SkyBox.SetCloudTexture(c_rkData.strCloudTextureFileName.c_str());
	m_SkyBox.SetCloudScale(SVector2{c_rkData.v2CloudScale[0], c_rkData.v2CloudScale[1]});
	m_SkyBox.SetCloudHeight(c_rkData.fCloudHeight);
	m_SkyBox.SetCloudTextureScale(SVector2{c_rkData.v2CloudTextureScale[0], c_rkData.v2CloudTextureScale[1]});
	m_SkyBox.SetCloudScrollSpeed(SVector2{c_rkData.v2CloudSpeed[0], c_rkData.v2CloudSpeed[1]});
	m_SkyBox.Refresh();
	m_SkyBox.SetSkyColor(c_rkData.SkyBoxGradientColorVector, c_rkData.SkyBoxGradientColorVector, 1);
	m_SkyBox.SetCloudColor(c_rkData.CloudGradientColor, c_rkData.CloudGradientColor, 1);
	m_SkyBox.StartTransition();
}

void CMapOutdoor::OnEnvironmentDataChanged()
{
	SetEnvironmentScreenFilter();
	SetEnvironmentSkyBox();
	SetEnvironmentLensFlare();
}

void CMapOutdoor::OnEnvironmentDataSet()
{
	m_SkyBox.ClearCloudCache();
	OnEnvironmentDataChanged();
}
