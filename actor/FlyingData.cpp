/*
 * Reads the description of a flying object from a text script: its motion, homing, hit rules, bomb
 * effect and the list of effects attached to it. Both load calls wipe the old data, set the
 * script's name and then share one parser, which needs that name to resolve relative effect paths.
 * Effects named in the script are registered with the effect manager while parsing. A load that
 * returns false may leave the fields partly filled, and the previous data is gone either way.
 */
#include "actor/FlyingData.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/TextFileLoader.h"
#include "base/PathStrings.h"
#include "effect/EffectManager.h"

#include <cmath>

namespace
{
	// A float key whose value is a finite number; "nan" and "inf" count as missing, so no
	// flight ever runs on values that never end it.
	bool GetFiniteFloat(const CTextFileLoader& c_rkLoader, const char* c_szKey, float* pfValue)
	{
		float fValue = 0.0f;
		// The target is written only on success, so a caller that ignores the result keeps the
		// default already in the field.
		if (!c_rkLoader.GetTokenFloat(c_szKey, &fValue) || !std::isfinite(fValue))
			return false;
		*pfValue = fValue;
		return true;
	}

	bool GetFiniteVector3(const CTextFileLoader& c_rkLoader, const char* c_szKey, SVector3* pv3Value)
	{
		float afValue[3] = {0.0f, 0.0f, 0.0f};
		if (!c_rkLoader.GetTokenVector3(c_szKey, afValue))
			return false;
		// One component that is not finite rejects the whole vector, so it is never half written.
		for (float f : afValue)
			if (!std::isfinite(f))
				return false;
		*pv3Value = SVector3(afValue[0], afValue[1], afValue[2]);
		return true;
	}

	bool GetFlag(const CTextFileLoader& c_rkLoader, const char* c_szKey)
	{
		int iValue = 0;
		// A missing key reads as false, and a number other than 0 as true.
		return c_rkLoader.GetTokenInteger(c_szKey, &iValue) && iValue != 0;
	}

	uint32_t RegisterEffectName(const std::string& c_rstrName)
	{
		// The ID is computed from the name alone, so it is the same with or without an effect
		// manager.
		if (CEffectManager::IsInstance())
			CEffectManager::Instance().RegisterEffect(c_rstrName.c_str());
		return GetFlyingFileID(c_rstrName);
	}
}

uint32_t GetFlyingFileID(const std::string& c_rstrFileName)
{
	std::string strName;
	// Normalized before hashing, so spellings that normalize to the same text share one ID.
	NormalizeFileName(c_rstrFileName.c_str(), strName);
	return GetCaseCRC32(strName.data(), strName.size());
}

CFlyingData::CFlyingData()
{
	__Initialize();
}

CFlyingData::~CFlyingData() = default;

void CFlyingData::__Initialize()
{
	// Sets the values that stand when a script leaves out an optional key. The attached effects
	// are not touched here; Destroy clears them.
	m_strFileName.clear();
	m_bSpreading             = false;
	m_bMaintainParallel      = false;
	m_fInitVel               = 200.0f;
	m_fConeAngle             = 0.0f;
	m_fRollAngle             = 0.0f;
	m_v3AngVel               = SVector3(0.0f, 0.0f, 0.0f);
	m_fGravity               = 0.0f;
	m_fBombRange             = 10.0f;
	m_strBombEffectName.clear();
	m_dwBombEffectID         = 0;
	m_bIsHoming              = false;
	m_fHomingMaxAngle        = 3.0f;
	m_fHomingStartTime       = 0.0f;
	m_bHitOnBackground       = false;
	m_bHitOnAnotherMonster   = false;
	m_iPierceCount           = 0;
	m_fCollisionSphereRadius = 0.0f;
	m_fRange                 = 500.0f;
	m_v3Accel                = SVector3(0.0f, 0.0f, 0.0f);
}

void CFlyingData::Destroy()
{
	m_AttachDataVector.clear();
	__Initialize();
}

// Null or an empty name means no bomb effect, which is stored as ID 0. Otherwise the name is
// lowered first, so the stored name and the registered one agree.
void CFlyingData::SetBombEffect(const char* c_szFileName)
{
	m_strBombEffectName = c_szFileName ? c_szFileName : "";
	if (m_strBombEffectName.empty())
	{
		m_dwBombEffectID = 0;
		return;
	}
	StringToLowerSlash(m_strBombEffectName);
	m_dwBombEffectID = RegisterEffectName(m_strBombEffectName);
}

// A global name is kept as it is; another one is taken relative to the script's own folder.
// m_strFileName must therefore be set before parsing starts.
std::string CFlyingData::__ResolveName(const std::string& c_rstrName) const
{
	if (IsGlobalFileName(c_rstrName.c_str()))
		return c_rstrName;
	std::string strFolder;
	GetPathDirectory(m_strFileName.c_str(), strFolder);
	return strFolder + c_rstrName;
}

bool CFlyingData::LoadScriptFile(const char* c_szFileName)
{
	// Comes before the name is stored, because it clears the name too.
	Destroy();
	m_strFileName = c_szFileName ? c_szFileName : "";
	StringToLowerSlash(m_strFileName);
	CTextFileLoader kLoader;
	if (!kLoader.Load(m_strFileName.c_str()))
		return false;
	return __Load(kLoader);
}

// Same steps as LoadScriptFile, but the text comes from memory; the name still matters, as effect
// paths are resolved against it.
bool CFlyingData::LoadScriptData(const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	Destroy();
	m_strFileName = c_szFileName ? c_szFileName : "";
	StringToLowerSlash(m_strFileName);
	CTextFileLoader kLoader;
	if (!kLoader.LoadFromMemory(m_strFileName.c_str(), c_pvData, dwSize))
		return false;
	return __Load(kLoader);
}

// Expects freshly reset fields, since most optional keys simply leave their default when missing.
// Only the initial velocity and the range are required.
bool CFlyingData::__Load(CTextFileLoader& rkLoader)
{
	m_bSpreading        = GetFlag(rkLoader, "spreadingflag");
	m_bMaintainParallel = GetFlag(rkLoader, "maintainparallelflag");
	if (!GetFiniteFloat(rkLoader, "initialvelocity", &m_fInitVel))
		return false;
	GetFiniteFloat(rkLoader, "coneangle", &m_fConeAngle);
	GetFiniteFloat(rkLoader, "rollangle", &m_fRollAngle);
	GetFiniteVector3(rkLoader, "angularvelocity", &m_v3AngVel);
	GetFiniteFloat(rkLoader, "gravity", &m_fGravity);
	if (!rkLoader.GetTokenInteger("piercecount", &m_iPierceCount))
		m_iPierceCount = 0;
	GetFiniteFloat(rkLoader, "bombrange", &m_fBombRange);

	std::string strBombEffect;
	if (rkLoader.GetTokenString("bombeffect", &strBombEffect) && !strBombEffect.empty())
		SetBombEffect(__ResolveName(strBombEffect).c_str());
	else
		SetBombEffect(nullptr);

	m_bIsHoming = GetFlag(rkLoader, "homingflag");
	// Unlike the optional keys above, a missing homing value becomes 0 instead of keeping the
	// default: without "homingmaxangle" the angle is 0, not 3.
	if (!GetFiniteFloat(rkLoader, "homingstarttime", &m_fHomingStartTime))
		m_fHomingStartTime = 0.0f;
	if (!GetFiniteFloat(rkLoader, "homingmaxangle", &m_fHomingMaxAngle))
		m_fHomingMaxAngle = 0.0f;
	m_bHitOnBackground     = GetFlag(rkLoader, "hitonbackground");
	m_bHitOnAnotherMonster = GetFlag(rkLoader, "hitonanothermonster");

	// Checked late, so a script without a range fails after its bomb effect has already been
	// registered.
	if (!GetFiniteFloat(rkLoader, "range", &m_fRange))
		return false;
	if (!GetFiniteVector3(rkLoader, "acceleration", &m_v3Accel))
		m_v3Accel = SVector3(0.0f, 0.0f, 0.0f);

	const uint32_t c_dwChildCount = rkLoader.GetChildNodeCount();
	for (uint32_t i = 0; i < c_dwChildCount; ++i)
	{
		if (!rkLoader.SetChildNodeByIndex(i))
			continue;
		// Made only once the child has been entered and ended with each pass, the early continues
		// included, so the next index is again looked up from the parent.
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		std::string strName;
		if (!rkLoader.GetCurrentNodeName(&strName) || strName != "attachdata")
		{
			// A child of another name is logged and skipped; it does not fail the load.
			TraceError("CFlyingData::LoadScriptFile Wrong Data : %s", m_strFileName.c_str());
			continue;
		}
		SFlyingAttachData kData;
		// The type is the one required key of an attachment; without it the entry is dropped
		// silently.
		if (!rkLoader.GetTokenInteger("type", &kData.iType))
			continue;
		rkLoader.GetTokenInteger("flytype", &kData.iFlyType);
		std::string strAttachFile;
		if (rkLoader.GetTokenString("attachfile", &strAttachFile) && !strAttachFile.empty())
		{
			kData.strFilename = __ResolveName(strAttachFile);
			// Called for the registration alone; the entry keeps the name and the returned ID is
			// not used.
			RegisterEffectName(kData.strFilename);
		}
		// Tail keys are read only with the flag set; otherwise they are ignored and the entry
		// keeps its default tail values.
		if (GetFlag(rkLoader, "tailflag"))
		{
			kData.bHasTail = true;
			rkLoader.GetTokenDoubleWord("tailcolor", &kData.dwTailColor);
			GetFiniteFloat(rkLoader, "taillength", &kData.fTailLength);
			GetFiniteFloat(rkLoader, "tailsize", &kData.fTailSize);
			kData.bRectShape = GetFlag(rkLoader, "tailshaperect");
		}
		GetFiniteFloat(rkLoader, "roll", &kData.fRoll);
		GetFiniteFloat(rkLoader, "distance", &kData.fDistance);
		GetFiniteFloat(rkLoader, "period", &kData.fPeriod);
		GetFiniteFloat(rkLoader, "amplitude", &kData.fAmplitude);
		m_AttachDataVector.push_back(kData);
	}
	return true;
}
