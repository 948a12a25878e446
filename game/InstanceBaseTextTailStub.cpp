// Until the name tags are built: the instance's tag operations keep only the attached flag and
// the values the tag was made from, and tell the harness what they were asked.
#include "game/InstanceBase.h"

void CInstanceBase::AttachTextTail()
{
	if (IsAnchoredObjectRace())
		return;
	m_dwTextTailAttached   = 1;
	m_dwTextTailGuildID    = m_dwGuildID;
	m_dwTextTailLevel      = m_dwLevel;
	m_dwTextTailRace       = m_dwRace;
	m_dwTextTailRankPoints = m_dwRankPoints;
	__Note("tail attach");
}

void CInstanceBase::DetachTextTail()
{
	if (!m_dwTextTailAttached)
		return;
	m_dwTextTailAttached = 0;
	__Note("tail detach");
}

void CInstanceBase::RefreshTextTail()
{
	if (m_dwTextTailAttached)
		__Note("tail refresh");
}

void CInstanceBase::ChangeGuild(uint32_t dwGuildID)
{
	m_dwGuildID = dwGuildID;
	__Note("tail guild " + std::to_string(dwGuildID));
}

void CInstanceBase::SetLevelText(uint32_t dwLevel)
{
	m_dwLevel = dwLevel;
	__Note("tail level " + std::to_string(dwLevel));
}

void CInstanceBase::UpdateRankFlag()                { __Note("tail rank"); }
void CInstanceBase::ShowVerifiedBadge(bool isShow)  { if (m_dwTextTailAttached) __Note(isShow ? "tail verified" : "tail unverified"); }
void CInstanceBase::UpdateTextTailLevel(uint32_t dwLevel) { SetLevelText(dwLevel); }
