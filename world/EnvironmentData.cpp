/*
 * Fills an environment record in two layers: the constructor gives start values, then a reader
 * walks the groups of a parsed text and replaces the values it finds. Both load functions parse
 * the whole text first and hand the loader to ReadEnvironment, which moves its current node into a
 * group and back out again. The small Read helpers go through locals, so an absent or refused key
 * leaves the record as it was. Apart from the records there is one shared value, the fog distance
 * limit, which the fog getters apply when asked and never store in a record.
 */
#include "world/EnvironmentData.h"

#include "base/TextFileLoader.h"

#include "base/Debug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
	// Shared by all records; 0 means that no limit applies.
	float s_fFogDistanceLimit = 0.0f;

	SD3DColorValue Color(const float* c_pf) { return SD3DColorValue{c_pf[0], c_pf[1], c_pf[2], c_pf[3]}; }

	// Values read from the file must be finite before they replace a light, a colour, a fog
	// distance or a scale: a NaN would reach the transforms and the shaders. A key that holds
	// another one keeps its value before, with a line naming the file.
	bool AreFinite(const CTextFileLoader& c_rkLoader, const char* c_szKey, const float* c_pf, size_t uCount)
	{
		for (size_t i = 0; i < uCount; ++i)
		{
			if (!std::isfinite(c_pf[i]))
			{
				TraceError("%s: \"%s\" holds a value that is not a finite number; it is ignored", c_rkLoader.GetFileName().c_str(), c_szKey);
				return false;
			}
		}
		return true;
	}

	void InitializeLight(SD3DLight& rkLight)
	{
		rkLight              = SD3DLight{};
		rkLight.Type         = 3;	// directional
		rkLight.Diffuse      = {1.0f, 1.0f, 1.0f, 1.0f};
		rkLight.Specular     = {1.0f, 1.0f, 1.0f, 1.0f};
		rkLight.Ambient      = {0.5f, 0.5f, 0.5f, 1.0f};
		rkLight.Position     = {0.0f, 0.0f, 0.0f};
		rkLight.Direction    = {0.5f, 0.5f, -0.5f};
		rkLight.Range        = 0.0f;
		rkLight.Falloff      = 1.0f;
		rkLight.Attenuation0 = 0.0f;
		rkLight.Attenuation1 = 1.0f;
		rkLight.Attenuation2 = 0.0f;
		rkLight.Theta        = 0.0f;
		rkLight.Phi          = 0.0f;
	}

	// Two colours (r, g, b, a each) from eight values starting at c_pkTokens[uFirst].
	SEnvironmentColorPair ColorPair(const TTokenVector& c_rkTokens, size_t uFirst)
	{
		// The caller must have checked that eight tokens exist from uFirst on, as the indexes are
		// not tested here. With uFirst 8, tokens 8 to 11 make the first colour and 12 to 15 the
		// second.
		float af[8];
		for (size_t i = 0; i < 8; ++i)
			af[i] = float(std::atof(c_rkTokens[uFirst + i].c_str()));
		return SEnvironmentColorPair{Color(af), Color(af + 4)};
	}

	void ReadLight(CTextFileLoader& rkLoader, const char* c_szGroup, const SD3DVector* c_pkDirection, int32_t& rbEnable, SD3DLight& rkLight)
	{
		// If the group is absent nothing was entered, so returning without SetParentNode is right.
		// The light then keeps its direction too, even when the caller passed one.
		if (!rkLoader.SetChildNode(c_szGroup))
			return;
		if (c_pkDirection)
			rkLight.Direction = *c_pkDirection;
		int iEnable = 0;
		if (rkLoader.GetTokenInteger("enable", &iEnable))
			rbEnable = iEnable;
		float af[4];
		if (rkLoader.GetTokenVector4("diffuse", af) && AreFinite(rkLoader, "diffuse", af, 4))
			rkLight.Diffuse = Color(af);
		if (rkLoader.GetTokenVector4("ambient", af) && AreFinite(rkLoader, "ambient", af, 4))
			rkLight.Ambient = Color(af);
		// Every successful SetChildNode needs this step back; without it the next group would be
		// searched for inside this one.
		rkLoader.SetParentNode();
	}

	void ReadInteger(CTextFileLoader& rkLoader, const char* c_szKey, int32_t& riOut)
	{
		// Reading into a local means that the record changes only when the key was read.
		int i = 0;
		if (rkLoader.GetTokenInteger(c_szKey, &i))
			riOut = i;
	}

	void ReadColor(CTextFileLoader& rkLoader, const char* c_szKey, SD3DColorValue& rkOut)
	{
		float af[4];
		if (rkLoader.GetTokenVector4(c_szKey, af) && AreFinite(rkLoader, c_szKey, af, 4))
			rkOut = Color(af);
	}

	// iCount must be 1, 2 or 3. It chooses the loader call, with anything other than 2 or 3
	// reading a single float, and it is also the number of values checked and copied.
	void ReadFloats(CTextFileLoader& rkLoader, const char* c_szKey, float* pfOut, int iCount)
	{
		float af[4];
		const bool c_bOk = iCount == 2 ? rkLoader.GetTokenVector2(c_szKey, af) : iCount == 3 ? rkLoader.GetTokenVector3(c_szKey, af)
		                                                                                     : rkLoader.GetTokenFloat(c_szKey, af);
		// The vector is taken whole or not at all: one component that is not finite keeps all the
		// old ones.
		if (c_bOk && AreFinite(rkLoader, c_szKey, af, size_t(iCount)))
			std::copy(af, af + iCount, pfOut);
	}

	// Groups and keys are optional, so this returns true even for a text that names none of them;
	// a false result of the load functions comes from a null record or a failed load.
	bool ReadEnvironment(SEnvironmentData* pkData, CTextFileLoader& rkLoader)
	{
		rkLoader.SetTopNode();
		ReadInteger(rkLoader, "reserved", pkData->bReserve);

		if (rkLoader.SetChildNode("directionallight"))
		{
			float      afDirection[3];
			SD3DVector kDirection{};
			// The direction belongs to the parent group and is read before either light's group is
			// entered. Both lights receive the same vector.
			const bool c_bDirection = rkLoader.GetTokenVector3("direction", afDirection) && AreFinite(rkLoader, "direction", afDirection, 3);
			if (c_bDirection)
				kDirection = SD3DVector{afDirection[0], afDirection[1], afDirection[2]};
			// Without a direction key each light keeps its own (start) direction.
			ReadLight(rkLoader, "background", c_bDirection ? &kDirection : nullptr, pkData->bDirLightsEnable[0], pkData->DirLights[0]);
			ReadLight(rkLoader, "character", c_bDirection ? &kDirection : nullptr, pkData->bDirLightsEnable[1], pkData->DirLights[1]);
			rkLoader.SetParentNode();
		}

		if (rkLoader.SetChildNode("material"))
		{
			ReadColor(rkLoader, "diffuse", pkData->Material.Diffuse);
			ReadColor(rkLoader, "ambient", pkData->Material.Ambient);
			ReadColor(rkLoader, "emissive", pkData->Material.Emissive);
			rkLoader.SetParentNode();
		}

		if (rkLoader.SetChildNode("fog"))
		{
			ReadInteger(rkLoader, "enable", pkData->bFogEnable);
			ReadInteger(rkLoader, "isdensity", pkData->bDensityFog);
			ReadFloats(rkLoader, "neardistance", &pkData->m_fFogNearDistance, 1);
			ReadFloats(rkLoader, "fardistance", &pkData->m_fFogFarDistance, 1);
			ReadColor(rkLoader, "color", pkData->FogColor);
			rkLoader.SetParentNode();
		}

		if (rkLoader.SetChildNode("filter"))
		{
			ReadInteger(rkLoader, "enable", pkData->bFilteringEnable);
			ReadColor(rkLoader, "color", pkData->FilteringColor);
			int i = 0;
			if (rkLoader.GetTokenInteger("alphasrc", &i))
				pkData->byFilteringAlphaSrc = uint8_t(i);
			if (rkLoader.GetTokenInteger("alphadest", &i))
				pkData->byFilteringAlphaDest = uint8_t(i);
			rkLoader.SetParentNode();
		}

		if (rkLoader.SetChildNode("skybox"))
		{
			ReadInteger(rkLoader, "btexturerendermode", pkData->bSkyBoxTextureRenderMode);
			ReadFloats(rkLoader, "scale", pkData->v3SkyBoxScale, 3);
			rkLoader.GetTokenByte("gradientlevelupper", &pkData->bySkyBoxGradientLevelUpper);
			rkLoader.GetTokenByte("gradientlevellower", &pkData->bySkyBoxGradientLevelLower);
			// The order must match the FACE_ enumeration, since the same index picks the key and
			// the file name slot.
			static const char* const sc_aszFace[SEnvironmentData::FACE_COUNT] = {
				"frontfacefilename", "backfacefilename", "leftfacefilename", "rightfacefilename", "topfacefilename", "bottomfacefilename"};
			for (int i = 0; i < SEnvironmentData::FACE_COUNT; ++i)
				rkLoader.GetTokenString(sc_aszFace[i], &pkData->strSkyBoxFaceFileName[i]);
			ReadFloats(rkLoader, "cloudscale", pkData->v2CloudScale, 2);
			ReadFloats(rkLoader, "cloudheight", &pkData->fCloudHeight, 1);
			ReadFloats(rkLoader, "cloudtexturescale", pkData->v2CloudTextureScale, 2);
			ReadFloats(rkLoader, "cloudspeed", pkData->v2CloudSpeed, 2);
			rkLoader.GetTokenString("cloudtexturefilename", &pkData->strCloudTextureFileName);

			// Only the first eight values are used: a list of 16 passes the test, but its second
			// half is ignored.
			const TTokenVector* c_pkTokens = nullptr;
			// Two colours need eight values: an empty or short list leaves them unchanged.
			if (rkLoader.GetTokenVector("cloudcolor", &c_pkTokens) && c_pkTokens->size() >= 8 && c_pkTokens->size() % 8 == 0)
				pkData->CloudGradientColor = ColorPair(*c_pkTokens, 0);

			// The count check and the list size use the same sum of the two levels.
			const size_t c_uLevels = size_t(pkData->bySkyBoxGradientLevelUpper) + size_t(pkData->bySkyBoxGradientLevelLower);
			// The two level counts must have been read before this point, because they decide the
			// expected length. Levels 3 and 2 need 5 x 8 = 40 values, and entry k = 2 starts at
			// token 16. A list of another length leaves the gradient vector as it was, although
			// the level counts have already changed.
			if (rkLoader.GetTokenVector("gradient", &c_pkTokens) && c_pkTokens->size() % 8 == 0 && c_pkTokens->size() == c_uLevels * 8)
			{
				pkData->SkyBoxGradientColorVector.resize(c_uLevels);
				for (size_t k = 0; k < c_uLevels; ++k)
					pkData->SkyBoxGradientColorVector[k] = ColorPair(*c_pkTokens, k * 8);
			}
			rkLoader.SetParentNode();
		}

		if (rkLoader.SetChildNode("lensflare"))
		{
			ReadInteger(rkLoader, "enable", pkData->bLensFlareEnable);
			ReadColor(rkLoader, "brightnesscolor", pkData->LensFlareBrightnessColor);
			ReadFloats(rkLoader, "maxbrightness", &pkData->fLensFlareMaxBrightness, 1);
			ReadInteger(rkLoader, "mainflareenable", pkData->bMainFlareEnable);
			rkLoader.GetTokenString("mainflaretexturefilename", &pkData->strMainFlareTextureFileName);
			ReadFloats(rkLoader, "mainflaresize", &pkData->fMainFlareSize, 1);
			rkLoader.SetParentNode();
		}
		return true;
	}
}

// The numeric members have no initialisers in the struct, so a new one needs its start value here.
// The strings, the gradient vector and the cloud colour pair start from their own defaults.
SEnvironmentData::SEnvironmentData()
{
	bDirLightsEnable[0] = bDirLightsEnable[1] = 0;
	InitializeLight(DirLights[0]);
	InitializeLight(DirLights[1]);

	Material.Diffuse  = {0.8f, 0.8f, 0.8f, 1.0f};
	Material.Ambient  = {0.8f, 0.8f, 0.8f, 1.0f};
	Material.Emissive = {0.8f, 0.8f, 0.8f, 1.0f};
	Material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
	Material.Power    = 0.0f;

	bFogEnable         = 0;
	bDensityFog        = 0;
	// The start distances are 12800 and 17920, the same 0.5 and 0.7 shares that the getters apply
	// to the fog limit.
	m_fFogNearDistance = 25600.0f * 0.5f;
	m_fFogFarDistance  = 25600.0f * 0.7f;
	FogColor           = {0.5f, 0.5f, 0.5f, 1.0f};

	bFilteringEnable     = 0;
	FilteringColor       = {0.3f, 0.1f, 0.1f, 0.0f};
	byFilteringAlphaSrc  = 2;	// blend factor one
	byFilteringAlphaDest = 2;

	// The reader has no key for this value, so loading a file leaves it alone.
	fWindStrength = 0.2f;

	v3SkyBoxScale[0] = v3SkyBoxScale[1] = v3SkyBoxScale[2] = 3500.0f;
	bSkyBoxTextureRenderMode   = 0;
	bySkyBoxGradientLevelUpper = 0;
	bySkyBoxGradientLevelLower = 0;
	v2CloudScale[0] = v2CloudScale[1] = 200000.0f;
	fCloudHeight = 30000.0f;
	v2CloudTextureScale[0] = v2CloudTextureScale[1] = 4.0f;
	v2CloudSpeed[0] = v2CloudSpeed[1] = 0.001f;

	bLensFlareEnable         = 0;
	LensFlareBrightnessColor = {1.0f, 1.0f, 1.0f, 1.0f};
	fLensFlareMaxBrightness  = 1.0f;
	bMainFlareEnable         = 0;
	fMainFlareSize           = 0.2f;

	bReserve = 0;
}

float SEnvironmentData::GetFogNearDistance() const
{
	// The limit can only pull the fog closer. With a limit of 10000, a stored near distance of
	// 12800 is answered as 5000, while a stored 3000 stays 3000.
	return s_fFogDistanceLimit > 0.0f ? std::min(m_fFogNearDistance, s_fFogDistanceLimit * 0.5f) : m_fFogNearDistance;
}

float SEnvironmentData::GetFogFarDistance() const
{
	// With the same limit of 10000, a stored far distance of 17920 is answered as 7000.
	return s_fFogDistanceLimit > 0.0f ? std::min(m_fFogFarDistance, s_fFogDistanceLimit * 0.7f) : m_fFogFarDistance;
}

uint32_t SEnvironmentData::GetFogColorARGB() const
{
	auto Channel = [](float f) -> uint32_t {
		// The negated test also sends a NaN to 255, so it never reaches the integer conversion.
		// Zero and negative values give 0 below, because converting a negative float to an
		// unsigned integer is undefined. Fractions are cut off: 0.5 gives 127, so the start fog
		// colour becomes 0xFF7F7F7F.
		if (!(f < 1.0f))
			return 255;
		return f > 0.0f ? uint32_t(f * 255.0f) : 0;
	};
	return Channel(FogColor.a) << 24 | Channel(FogColor.r) << 16 | Channel(FogColor.g) << 8 | Channel(FogColor.b);
}

SEnvironmentData* NewEnvironmentData() { return new SEnvironmentData; }

void DeleteEnvironmentData(SEnvironmentData* pkData) { delete pkData; }

// A limit of 0 or less also works as none, since the getters test for a value above 0.
void SetFogDistanceLimit(float fDistance) { s_fFogDistanceLimit = fDistance >= 25600.0f ? 0.0f : fDistance; }

float GetFogDistanceLimit() { return s_fFogDistanceLimit; }

bool __LoadEnvironmentData(SEnvironmentData* pkData, const char* c_szFileName)
{
	if (!pkData)
		return false;
	CTextFileLoader kLoader;
	// The record is first touched after a successful load, so a failure leaves it unchanged. A
	// record that is loaded twice keeps the first file's values wherever the second file has no
	// key; use a new record when start values are wanted.
	if (!kLoader.Load(c_szFileName))
		return false;
	return ReadEnvironment(pkData, kLoader);
}

bool __LoadEnvironmentDataFromMemory(SEnvironmentData* pkData, const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	if (!pkData)
		return false;
	CTextFileLoader kLoader;
	// Apart from where the bytes come from, this follows the same path as the file form, so both
	// accept the same groups and apply the same checks.
	if (!kLoader.LoadFromMemory(c_szFileName, c_pvData, dwSize))
		return false;
	return ReadEnvironment(pkData, kLoader);
}
