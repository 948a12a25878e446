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
		pTextTail->AttachShopInfo(m_dwVirtualID);
		pTextTail->DetachCharacterGuild(m_dwVirtualID);
		pTextTail->DetachTitle(m_dwVirtualID);
		pTextTail->DetachRankFlag(m_dwVirtualID);
		pTextTail->DetachLevel(m_dwVirtualID);
	}
	else
	{
		pTextTail->DetachShopInfo(m_dwVirtualID);
		pTextTail->SetCharacterTextTailGuild(m_dwVirtualID, m_dwGuildID);
	}
}

void CInstanceBase::AttachTextTail()
{
	if (m_dwTextTailAttached)
	{
		TraceError("CInstanceBase::AttachTextTail - VID [%u] ALREADY EXIST", m_dwVirtualID);
		return;
	}
	CPythonTextTail* pTextTail = TextTail();
	if (!pTextTail)
		return;
	m_dwTextTailAttached = 1;
	pTextTail->RegisterCharacterTextTail(m_dwGuildID, m_dwVirtualID, c_afWhite, IsMountingHorse() ? 110.0f : 10.0f);
	if (m_dwLevel > 0)
		SetLevelText(m_dwLevel);
	if (IsPC() && m_dwRankPoints > 0)
		UpdateRankFlag(m_dwRankPoints, m_dwLevel);
	__ApplyShopOrGuild();
	m_kTextTailState = __MakeTextTailState();
}

void CInstanceBase::DetachTextTail()
{
	if (CPythonTextTail* pTextTail = TextTail())
		pTextTail->DeleteCharacterTextTail(m_dwVirtualID);
	m_dwTextTailAttached = 0;
}

void CInstanceBase::RefreshTextTail()
{
	CPythonTextTail* pTextTail = TextTail();
	if (!pTextTail)
		return;
	const TColor4 c_kColor = GetNameColor();
	pTextTail->SetCharacterTextTailColor(m_dwVirtualID, c_kColor.data());
	if (m_dwRankPoints >= 500)
		UpdateRankFlag(m_dwRankPoints, m_dwLevel);
	else
		pTextTail->DetachRankFlag(m_dwVirtualID);
	pTextTail->DetachTitle(m_dwVirtualID);
	const int c_iGrade = GetAlignmentGrade();
	std::string strTitle;
	if (c_iGrade != 6 && GetTitleName(uint32_t(c_iGrade), &strTitle))
	{
		const TColor4 c_kTitleColor = GetTitleColor();
		pTextTail->AttachTitle(m_dwVirtualID, strTitle.c_str(), c_kTitleColor.data());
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
		pTextTail->AttachLevel(m_dwVirtualID, szText, c_afLevelColor);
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
		pTextTail->AttachRankFlag(m_dwVirtualID, strImage.c_str(), strText.c_str(), afColor);
}
