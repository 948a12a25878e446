#include "game/InstanceBase.h"

#include "actor/ActorInstance.h"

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
