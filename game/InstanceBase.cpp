#include "game/InstanceBase.h"

#include "actor/ActorInstance.h"
#include "game/PythonTextTail.h"

void CInstanceBase::GetPixelPosition(SVector3* pkPixelPosition) const
{
	if (!m_pkActor)
	{
		*pkPixelPosition = SVector3(0.0f, 0.0f, 0.0f);
		return;
	}
	const SVector3 c_kPosition = m_pkActor->GetPositionVectorRef();
	*pkPixelPosition = SVector3(c_kPosition.x, -c_kPosition.y, c_kPosition.z);
}

bool CInstanceBase::MoveToDestPosition(const SVector3& c_rkPixelPosition)
{
	m_kDestPixelPosition = c_rkPixelPosition;
	return true;
}

namespace
{
	std::map<uint32_t, std::string> s_kMapTitleName;
	TColor4                         s_akTitleColor[11] = {
		TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1},
		TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1}, TColor4{1, 1, 1, 1},
	};
}

int CInstanceBase::GetAlignmentGrade() const
{
	const int32_t a = m_iAlignment;
	if (a >= 50000) return 0;
	if (a >= 25000) return 1;
	if (a >= 12000) return 2;
	if (a >= 8000)  return 3;
	if (a >= 4000)  return 4;
	if (a >= 1000)  return 5;
	if (a >= 0)     return 6;
	if (a >= -3999) return 7;
	if (a >= -7999) return 8;
	if (a >= -11999) return 9;
	return 10;
}

TColor4 CInstanceBase::GetTitleColor() const { return s_akTitleColor[GetAlignmentGrade()]; }

bool CInstanceBase::RegisterTitleColor(uint32_t uGrade, float r, float g, float b)
{
	if (uGrade > 10)
		return false;
	s_akTitleColor[uGrade] = TColor4{r, g, b, 1.0f};
	return true;
}

void CInstanceBase::RegisterTitleName(uint32_t uGrade, const char* c_szName) { s_kMapTitleName.emplace(uGrade, c_szName ? c_szName : ""); }

bool CInstanceBase::GetTitleName(uint32_t uGrade, std::string* pstrName)
{
	const auto it = s_kMapTitleName.find(uGrade);
	if (it == s_kMapTitleName.end())
		return false;
	*pstrName = it->second;
	return true;
}

void CInstanceBase::ClearTitles()
{
	s_kMapTitleName.clear();
	for (TColor4& rkColor : s_akTitleColor)
		rkColor = TColor4{1, 1, 1, 1};
}

bool CInstanceBase::CanPickInstance() const
{
	return m_pkActor && m_pkActor->IsShow() && !m_bHiddenByDisplayLimit;
}

void CInstanceBase::SetVerified(uint8_t byVerified)
{
	m_byVerified = byVerified;
	if (CPythonTextTail::IsInstance())
		CPythonTextTail::Instance().SetVerifiedBadge(m_dwVirtualID, byVerified != 0);
}
