// The character instance's own name tag: attached when the instance is made, refreshed when its
// colour, rank, alignment, guild or shop state changes, detached with the instance.
#include "game/InstanceBase.h"

#include "actor/ActorInstance.h"
#include "base/Debug.h"
#include "game/PythonTextTail.h"

#include <cstdio>

namespace
{
	const float c_afWhite[4]     = {1.0f, 1.0f, 1.0f, 1.0f};
	const float c_afLevelColor[4] = {152.0f / 255.0f, 1.0f, 0.2f, 1.0f};

	CPythonTextTail* TextTail() { return CPythonTextTail::InstancePtr(); }

	void ToFloats(const SVector4& c_rkColor, float* pfColor)
	{
		pfColor[0] = c_rkColor.x, pfColor[1] = c_rkColor.y, pfColor[2] = c_rkColor.z, pfColor[3] = c_rkColor.w;
	}
}

CInstanceBase::STextTailState CInstanceBase::__MakeTextTailState() const
{
	STextTailState kState;
	kState.dwGuildID    = m_dwGuildID;
	kState.dwLevel      = m_dwLevel;
	kState.dwRace       = m_dwRace;
	kState.dwRankPoints = m_dwRankPoints;
	kState.byVerified   = m_byVerified ? 1 : 0;
	kState.byFakeShop   = m_byPKMode == 11 ? 1 : 0;
	kState.byMounted    = IsMountingHorse() ? 1 : 0;
	kState.byHasHeight  = m_pkActor && m_pkActor->GetHeight() > 0.0f ? 1 : 0;
	return kState;
}

// A fake shop (PK mode 11) shows its sign and nothing of guild, title, rank or level; any other
// character loses the sign and shows its guild.
void CInstanceBase::__ApplyShopOrGuild()
{
	CPythonTextTail* pTextTail = TextTail();
	if (!pTextTail)
		return;
	if (m_byPKMode == 11)
	{
		pTextTail->AttachShopInfo(GetVirtualID());
		pTextTail->DetachCharacterGuild(GetVirtualID());
		pTextTail->DetachTitle(GetVirtualID());
		pTextTail->DetachRankFlag(GetVirtualID());
		pTextTail->DetachLevel(GetVirtualID());
	}
	else
	{
		pTextTail->DetachShopInfo(GetVirtualID());
		pTextTail->SetCharacterTextTailGuild(GetVirtualID(), m_dwGuildID);
	}
}

// The tag is remembered as attached only once the text tails hold it. Anchored objects get one
// too; the text tails never show it.
void CInstanceBase::AttachTextTail()
{
	if (m_dwTextTailAttached)
	{
		TraceError("CInstanceBase::AttachTextTail - VID [%u] ALREADY EXIST", GetVirtualID());
		return;
	}
	CPythonTextTail* pTextTail = TextTail();
	if (!pTextTail)
		return;
	pTextTail->RegisterCharacterTextTail(m_dwGuildID, GetVirtualID(), c_afWhite, IsMountingHorse() ? 110.0f : 10.0f);
	// The manager makes a tag only for a character it finds under the VID (not for a preview
	// instance, say): without one nothing is attached, and nothing is detached later.
	float afPosition[3];
	if (!pTextTail->GetPosition(GetVirtualID(), &afPosition[0], &afPosition[1], &afPosition[2]))
		return;
	m_dwTextTailAttached = 1;
	__Note("tail attach");
	if (m_dwLevel > 0)
		SetLevelText(m_dwLevel);
	if (IsPC() && m_dwRankPoints > 0)
		UpdateRankFlag(m_dwRankPoints, m_dwLevel);
	__ApplyShopOrGuild();
	m_kTextTailState = __MakeTextTailState();
}

// Only an attached tag is deleted: an instance reset before (back in the pool, VID 0) has none.
void CInstanceBase::DetachTextTail()
{
	if (!m_dwTextTailAttached)
		return;
	if (CPythonTextTail* pTextTail = TextTail())
		pTextTail->DeleteCharacterTextTail(GetVirtualID());
	__Note("tail detach");
	m_dwTextTailAttached = 0;
}

void CInstanceBase::RefreshTextTail()
{
	CPythonTextTail* pTextTail = TextTail();
	if (!pTextTail)
		return;
	float afColor[4];
	ToFloats(GetNameColor(), afColor);
	pTextTail->SetCharacterTextTailColor(GetVirtualID(), afColor);
	if (m_dwRankPoints >= 500)
		UpdateRankFlag(m_dwRankPoints, m_dwLevel);
	else
		pTextTail->DetachRankFlag(GetVirtualID());
	pTextTail->DetachTitle(GetVirtualID());
	const uint32_t c_uGrade  = GetAlignmentGrade();
	const char*    c_szTitle = GetTitleName(c_uGrade);
	if (c_uGrade != 6 && c_szTitle[0])
	{
		float afTitleColor[4];
		ToFloats(GetTitleColor(), afTitleColor);
		pTextTail->AttachTitle(GetVirtualID(), c_szTitle, afTitleColor);
	}
	__ApplyShopOrGuild();
}

void CInstanceBase::ChangeGuild(uint32_t dwGuildID, bool bForce)
{
	const bool c_bSame = dwGuildID == m_dwGuildID;
	m_dwGuildID = dwGuildID;
	if (c_bSame && !bForce && m_dwTextTailAttached && m_kTextTailState.byHasHeight && __MakeTextTailState() == m_kTextTailState)
	{
		RefreshTextTail();
		return;
	}
	DetachTextTail();
	AttachTextTail();
	RefreshTextTail();
}

void CInstanceBase::SetLevelText(uint32_t dwLevel)
{
	char szText[32];
	std::snprintf(szText, sizeof(szText), "Lv %u", dwLevel);
	if (CPythonTextTail* pTextTail = TextTail())
		pTextTail->AttachLevel(GetVirtualID(), szText, c_afLevelColor);
}

bool CInstanceBase::GetRankFlag(uint32_t dwRankPoints, std::string* pstrImage, std::string* pstrText, float* pfColor)
{
	if (dwRankPoints < 500)
		return false;
	pstrImage->clear();
	pstrText->clear();
	const uint32_t n = dwRankPoints / 500;	// band n: 500 n <= points < 500 (n + 1)
	if (n > 18)
		return true;
	char szBuf[64];
	std::snprintf(szBuf, sizeof(szBuf), "d:/vesk work/ui/flag/%u.tga", n);
	*pstrImage = szBuf;
	if (n <= 6)
	{
		std::snprintf(szBuf, sizeof(szBuf), "Lv.%u Bronze", n);
		pfColor[0] = 0.937f, pfColor[1] = 0.8f, pfColor[2] = 0.682f, pfColor[3] = 0.7f + 0.05f * float(n);
	}
	else if (n <= 12)
	{
		std::snprintf(szBuf, sizeof(szBuf), "Lv.%u Silver", n - 6);
		pfColor[0] = 0.878f, pfColor[1] = 0.886f, pfColor[2] = 0.914f, pfColor[3] = 0.7f + 0.05f * float(n - 5);
	}
	else
	{
		std::snprintf(szBuf, sizeof(szBuf), "Lv.%u Gold", n - 12);
		pfColor[0] = 0.906f, pfColor[1] = 0.855f, pfColor[2] = 0.569f, pfColor[3] = 0.7f + 0.05f * float(n - 11);
	}
	*pstrText = szBuf;
	return true;
}

void CInstanceBase::UpdateRankFlag(uint32_t dwRankPoints, uint32_t dwLevel)
{
	if (dwLevel != 250)
		return;
	std::string strImage, strText;
	float       afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	if (!GetRankFlag(dwRankPoints, &strImage, &strText, afColor))
		return;
	if (CPythonTextTail* pTextTail = TextTail())
		pTextTail->AttachRankFlag(GetVirtualID(), strImage.c_str(), strText.c_str(), afColor);
}

void CInstanceBase::ShowVerifiedBadge(bool isShow)
{
	if (!m_dwTextTailAttached)
		return;
	if (CPythonTextTail* pTextTail = TextTail())
		pTextTail->SetVerifiedBadge(GetVirtualID(), isShow);
}

// A fake shop's tag shows no level.
void CInstanceBase::UpdateTextTailLevel(uint32_t dwLevel)
{
	m_dwLevel = dwLevel;
	if (m_dwTextTailAttached && m_byPKMode != 11)
		SetLevelText(dwLevel);
}
