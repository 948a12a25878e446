/*
 * Turns the text of a particle element into the emitter and particle settings that running systems
 * read. Loading goes through the emitter group first and then the particle group, and stops at the
 * first required key that is missing. Optional keys get a default, and directly read float
 * settings that are not finite are replaced, so that later arithmetic does not meet them. The four
 * colour channels of the script are merged into one table of packed colours, and texture names
 * become image pointers in frame order.
 */
#include "effect/ParticleSystemData.h"

#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Debug.h"
#include "base/PathStrings.h"
#include "graphics/GraphicImage.h"

#include <algorithm>
#include <cmath>
#include <set>

void CEmitterProperty::Clear()
{
	m_dwMaxEmissionCount    = 0;
	// Not the loader's default: a script without "cyclelength" gets 0.05.
	m_fCycleLength          = 0.0f;
	m_bCycleLoopFlag        = 0;
	m_iLoopCount            = 0;
	m_byEmitterShape        = 0;
	m_byEmitterAdvancedType = 0;
	m_bEmitFromEdgeFlag     = 0;
	m_v3EmittingSize        = SVector3(0.0f, 0.0f, 0.0f);
	m_fEmittingRadius       = 0.0f;
	m_v3EmittingDirection   = SVector3(0.0f, 0.0f, 0.0f);
	for (TTimeEventTableFloat* pkTable : {&m_TimeEventEmittingSize, &m_TimeEventEmittingAngularVelocity, &m_TimeEventEmittingDirectionX,
	                                      &m_TimeEventEmittingDirectionY, &m_TimeEventEmittingDirectionZ, &m_TimeEventEmittingVelocity,
	                                      &m_TimeEventEmissionCountPerSecond, &m_TimeEventLifeTime, &m_TimeEventSizeX, &m_TimeEventSizeY})
		pkTable->clear();
}

void CParticleProperty::Clear()
{
	m_byTexAniType                 = 0;
	m_fTexAniDelay                 = 0.05f;
	m_bTexAniRandomStartFrameFlag  = 0;
	m_bySrcBlendType               = 5;
	m_byDestBlendType              = 2;
	m_byColorOperationType         = 4;
	m_byBillboardType              = 0;
	m_byRotationType               = 0;
	m_fRotationSpeed               = 0.0f;
	m_wRotationRandomStartingBegin = 0;
	m_wRotationRandomStartingEnd   = 0;
	m_bAttachFlag                  = 0;
	m_bStretchFlag                 = 0;
	m_TimeEventGravity.clear();
	m_TimeEventAirResistance.clear();
	m_TimeEventScaleX.clear();
	m_TimeEventScaleY.clear();
	m_TimeEventColor.clear();
	m_TimeEventRotation.clear();
	m_ImageVector.clear();
}

void CParticleProperty::InsertTexture(const char* c_szFileName)
{
	m_ImageVector.push_back(CGraphicImage::Find(c_szFileName));
}

bool CParticleProperty::SetTexture(const char* c_szFileName)
{
	// Two or more textures are the frames of an animation, which a single replacement name would
	// destroy.
	if (m_ImageVector.size() > 1)
		return false;
	m_ImageVector.clear();
	InsertTexture(c_szFileName);
	return true;
}

CDynamicPool<CParticleSystemData>& CParticleSystemData::GetPool()
{
	// Built on the first call, so it does not depend on the order in which static objects of other
	// files are constructed.
	static CDynamicPool<CParticleSystemData> s_kPool;
	return s_kPool;
}

void CParticleSystemData::OnClear()
{
	m_kEmitterProperty.Clear();
	m_kParticleProperty.Clear();
	m_kVec_kPosition.clear();
}

namespace
{
	// The loader enters a child group for the scope and goes back only when it did enter, so a
	// missing group leaves the keys to be looked up in the element's own group.
	class CChildScope
	{
	public:
		// The result of SetChildNode is kept because only a successful entry may be undone; going
		// up without it would leave the element's own group.
		CChildScope(CTextFileLoader& rkLoader, const char* c_szName) : m_rkLoader(rkLoader), m_bEntered(rkLoader.SetChildNode(c_szName)) {}
		~CChildScope()
		{
			if (m_bEntered)
				m_rkLoader.SetParentNode();
		}
		// A copy would call SetParentNode a second time and leave the loader one level too high.
		CChildScope(const CChildScope&)            = delete;
		CChildScope& operator=(const CChildScope&) = delete;

	private:
		CTextFileLoader& m_rkLoader;
		bool             m_bEntered;
	};

	// An optional table: a missing key leaves the single point (0, 0).
	void ReadOptionalTable(const CTextFileLoader& c_rkLoader, const char* c_szKey, TTimeEventTableFloat* pkTable)
	{
		// With the one point (0, 0) the table is never empty, and the setting it stands for is 0
		// for the whole cycle.
		if (!ReadTimeEventTable(c_rkLoader, c_szKey, pkTable))
			*pkTable = {STimeEventFloat{0.0f, 0.0f}};
	}

	// "gravity" g gives the one point (0, g); else the table key; else empty.
	void ReadConstantOrTable(const CTextFileLoader& c_rkLoader, const char* c_szConstant, const char* c_szTable, TTimeEventTableFloat* pkTable)
	{
		float fValue = 0.0f;
		// The constant wins when a script has both keys; the table is then not even read. A
		// constant that is not finite counts as 0.
		if (c_rkLoader.GetTokenFloat(c_szConstant, &fValue))
			*pkTable = {STimeEventFloat{0.0f, std::isfinite(fValue) ? fValue : 0.0f}};
		else if (!ReadTimeEventTable(c_rkLoader, c_szTable, pkTable))
			pkTable->clear();
	}

	// Keeps the low 16 bits, so 65536 is stored as 0 and -1 as 65535. A missing key leaves the
	// target as it was.
	bool ReadInteger16(const CTextFileLoader& c_rkLoader, const char* c_szKey, uint16_t* pwValue)
	{
		int iValue = 0;
		if (!c_rkLoader.GetTokenInteger(c_szKey, &iValue))
			return false;
		*pwValue = uint16_t(uint32_t(iValue));
		return true;
	}

	// The number is stored as it is, not reduced to 0 or 1, so readers must test for non-zero. A
	// missing key leaves the target untouched and the caller picks the default.
	bool ReadFlag(const CTextFileLoader& c_rkLoader, const char* c_szKey, uint32_t* pdwValue)
	{
		int iValue = 0;
		if (!c_rkLoader.GetTokenInteger(c_szKey, &iValue))
			return false;
		*pdwValue = uint32_t(iValue);
		return true;
	}

	// Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5 = 128. Values outside the range are
	// clamped before the cast, which would be undefined for them.
	uint8_t ChannelByte(float fValue)
	{
		if (fValue >= 1.0f)
			return 255;
		// Written as a negation so that a NaN, for which every comparison is false, also ends here
		// as 0.
		if (!(fValue > 0.0f))
			return 0;
		return uint8_t(fValue * 255.0f + 0.5f);
	}

	float FiniteOr(float fValue, float fDefault)
	{
		return std::isfinite(fValue) ? fValue : fDefault;
	}
}

bool CParticleSystemData::OnLoadScript(CTextFileLoader& rkLoader)
{
	// The particle group is not read when the emitter group fails, so its settings then stay as
	// they were.
	return __LoadEmitter(rkLoader) && __LoadParticle(rkLoader);
}

bool CParticleSystemData::__LoadEmitter(CTextFileLoader& rkLoader)
{
	CChildScope       kScope(rkLoader, "emitterproperty");
	CEmitterProperty& e = m_kEmitterProperty;

	if (!rkLoader.GetTokenDoubleWord("maxemissioncount", &e.m_dwMaxEmissionCount))
		return false;
	// Cut here, before any system is made from this data: the instance uses this number both as
	// the limit of its live particles and as the limit when its lists grow.
	if (e.m_dwMaxEmissionCount > PARTICLE_SYSTEM_MAX_PARTICLES)
	{
		TraceError("%s: maxemissioncount %u is more than a particle system may hold; %u used", rkLoader.GetFileName().c_str(),
		           e.m_dwMaxEmissionCount, PARTICLE_SYSTEM_MAX_PARTICLES);
		e.m_dwMaxEmissionCount = PARTICLE_SYSTEM_MAX_PARTICLES;
	}
	if (!rkLoader.GetTokenFloat("cyclelength", &e.m_fCycleLength))
		e.m_fCycleLength = 0.05f;
	// A missing length becomes 0.05, but one that is not finite becomes 0. The instance compares
	// its local time with this value, and a NaN would make that test false for ever, so the cycle
	// would never end.
	e.m_fCycleLength = FiniteOr(e.m_fCycleLength, 0.0f);
	if (!ReadFlag(rkLoader, "cycleloopenable", &e.m_bCycleLoopFlag))
		e.m_bCycleLoopFlag = 0;
	if (!rkLoader.GetTokenInteger("loopcount", &e.m_iLoopCount))
		e.m_iLoopCount = 0;

	if (!rkLoader.GetTokenByte("emittershape", &e.m_byEmitterShape))
		return false;
	if (!rkLoader.GetTokenByte("emitteradvancedtype", &e.m_byEmitterAdvancedType))
		e.m_byEmitterAdvancedType = 0;

	// Shared by both vector reads below; its contents are used only when the read succeeded.
	float af[3] = {0.0f, 0.0f, 0.0f};
	e.m_v3EmittingSize = rkLoader.GetTokenVector3("emittingsize", af) ? SVector3(FiniteOr(af[0], 0.0f), FiniteOr(af[1], 0.0f), FiniteOr(af[2], 0.0f))
	                                                                  : SVector3(0.0f, 0.0f, 0.0f);
	if (!rkLoader.GetTokenFloat("emittingradius", &e.m_fEmittingRadius))
		e.m_fEmittingRadius = 0.0f;
	e.m_fEmittingRadius = FiniteOr(e.m_fEmittingRadius, 0.0f);
	if (!ReadFlag(rkLoader, "emitteremitfromedgeflag", &e.m_bEmitFromEdgeFlag))
		e.m_bEmitFromEdgeFlag = 0;
	e.m_v3EmittingDirection = rkLoader.GetTokenVector3("emittingdirection", af)
	                              ? SVector3(FiniteOr(af[0], 0.0f), FiniteOr(af[1], 0.0f), FiniteOr(af[2], 0.0f))
	                              : SVector3(0.0f, 0.0f, 0.0f);

	// None of these six can fail the load. Without a velocity table, for instance, the emission
	// speed is 0 and new particles start at rest.
	ReadOptionalTable(rkLoader, "timeeventemittingsize", &e.m_TimeEventEmittingSize);
	ReadOptionalTable(rkLoader, "timeeventemittingangularvelocity", &e.m_TimeEventEmittingAngularVelocity);
	ReadOptionalTable(rkLoader, "timeeventemittingdirectionx", &e.m_TimeEventEmittingDirectionX);
	ReadOptionalTable(rkLoader, "timeeventemittingdirectiony", &e.m_TimeEventEmittingDirectionY);
	ReadOptionalTable(rkLoader, "timeeventemittingdirectionz", &e.m_TimeEventEmittingDirectionZ);
	ReadOptionalTable(rkLoader, "timeeventemittingvelocity", &e.m_TimeEventEmittingVelocity);

	// These four are required, since they say how many particles appear, how long they live and
	// how large they are. Reading stops at the first that fails.
	return ReadTimeEventTable(rkLoader, "timeeventemissioncountpersecond", &e.m_TimeEventEmissionCountPerSecond) &&
	       ReadTimeEventTable(rkLoader, "timeeventlifetime", &e.m_TimeEventLifeTime) &&
	       ReadTimeEventTable(rkLoader, "timeeventsizex", &e.m_TimeEventSizeX) && ReadTimeEventTable(rkLoader, "timeeventsizey", &e.m_TimeEventSizeY);
}

bool CParticleSystemData::__LoadParticle(CTextFileLoader& rkLoader)
{
	CChildScope        kScope(rkLoader, "particleproperty");
	CParticleProperty& p = m_kParticleProperty;

	// The same three values as CParticleProperty::Clear, repeated so that a missing key gives them
	// whatever the field held before.
	if (!rkLoader.GetTokenByte("srcblendtype", &p.m_bySrcBlendType))
		p.m_bySrcBlendType = 5;
	if (!rkLoader.GetTokenByte("destblendtype", &p.m_byDestBlendType))
		p.m_byDestBlendType = 2;
	if (!rkLoader.GetTokenByte("coloroperationtype", &p.m_byColorOperationType))
		p.m_byColorOperationType = 4;

	if (!rkLoader.GetTokenByte("billboardtype", &p.m_byBillboardType) || !rkLoader.GetTokenByte("rotationtype", &p.m_byRotationType) ||
	    !rkLoader.GetTokenFloat("rotationspeed", &p.m_fRotationSpeed))
		return false;
	p.m_fRotationSpeed = FiniteOr(p.m_fRotationSpeed, 0.0f);
	// Both ends of the starting rotation are required; the instance picks a value between them for
	// each new particle.
	if (!ReadInteger16(rkLoader, "rotationrandomstartingbegin", &p.m_wRotationRandomStartingBegin) ||
	    !ReadInteger16(rkLoader, "rotationrandomstartingend", &p.m_wRotationRandomStartingEnd))
		return false;

	if (!ReadFlag(rkLoader, "attachenable", &p.m_bAttachFlag))
		p.m_bAttachFlag = 0;
	if (!ReadFlag(rkLoader, "stretchenable", &p.m_bStretchFlag) || !rkLoader.GetTokenByte("texanitype", &p.m_byTexAniType) ||
	    !rkLoader.GetTokenFloat("texanidelay", &p.m_fTexAniDelay) || !ReadFlag(rkLoader, "texanirandomstartframeenable", &p.m_bTexAniRandomStartFrameFlag))
		return false;
	p.m_fTexAniDelay = FiniteOr(p.m_fTexAniDelay, 0.0f);

	// Neither call can fail the load: with both keys missing the table is left empty.
	ReadConstantOrTable(rkLoader, "gravity", "timeeventgravity", &p.m_TimeEventGravity);
	ReadConstantOrTable(rkLoader, "airresistance", "timeeventairresistance", &p.m_TimeEventAirResistance);

	if (!ReadTimeEventTable(rkLoader, "timeeventscalex", &p.m_TimeEventScaleX) || !ReadTimeEventTable(rkLoader, "timeeventscaley", &p.m_TimeEventScaleY))
		return false;
	// The channels stay in local tables, because each may have its own times and only the merged
	// table is kept.
	TTimeEventTableFloat kRed, kGreen, kBlue, kAlpha;
	if (!ReadTimeEventTable(rkLoader, "timeeventcolorred", &kRed) || !ReadTimeEventTable(rkLoader, "timeeventcolorgreen", &kGreen) ||
	    !ReadTimeEventTable(rkLoader, "timeeventcolorblue", &kBlue) || !ReadTimeEventTable(rkLoader, "timeeventalpha", &kAlpha))
		return false;

	// One colour point at every time any channel names, each channel evaluated there.
	p.m_TimeEventColor.clear();
	// The set sorts the times and drops duplicates: red at 0 and 1 with alpha at 0 and 0.5 gives
	// 0, 0.5 and 1. The colour points are therefore appended in rising time order.
	std::set<float> kTimes;
	for (const TTimeEventTableFloat* c_pkTable : {&kRed, &kGreen, &kBlue, &kAlpha})
		for (const STimeEventFloat& c_rkPoint : *c_pkTable)
			kTimes.insert(c_rkPoint.m_fTime);
	for (float fTime : kTimes)
	{
		// Packed as alpha, red, green, blue from the highest byte down: alpha 1, red 0.5, green 0
		// and blue 0 give 0xFF800000.
		const DWORDCOLOR c_dwColor = (DWORDCOLOR(ChannelByte(EvaluateTimeEvent(kAlpha, fTime))) << 24) |
		                             (DWORDCOLOR(ChannelByte(EvaluateTimeEvent(kRed, fTime))) << 16) |
		                             (DWORDCOLOR(ChannelByte(EvaluateTimeEvent(kGreen, fTime))) << 8) | DWORDCOLOR(ChannelByte(EvaluateTimeEvent(kBlue, fTime)));
		p.m_TimeEventColor.push_back({fTime, c_dwColor});
	}

	if (!ReadTimeEventTable(rkLoader, "timeeventrotation", &p.m_TimeEventRotation))
		return false;
	const TTokenVector* c_pkTextures = nullptr;
	// The key must exist, but an empty list passes; the instance then still keeps one particle
	// list.
	if (!rkLoader.GetTokenVector("texturefiles", &c_pkTextures))
		return false;
	std::string strDirectory;
	// A texture name that is not global is taken relative to the folder of the script.
	GetPathDirectory(rkLoader.GetFileName().c_str(), strDirectory);
	// The order of the names is the order of the animation frames, since particles refer to a
	// texture by its index.
	for (const std::string& c_rstrName : *c_pkTextures)
	{
		if (IsGlobalFileName(c_rstrName.c_str()))
			p.InsertTexture(c_rstrName.c_str());
		else
			p.InsertTexture((strDirectory + c_rstrName).c_str());
	}
	return true;
}
