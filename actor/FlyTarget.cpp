/*
 * Keeps targets and the objects they aim at linked in both directions. Whenever a target takes or
 * drops an object pointer it also enters or leaves that object's set, which lets a dying object
 * reach the targets still holding it.
 */
#include "actor/FlyTarget.h"

CFlyTarget::CFlyTarget() = default;

CFlyTarget::CFlyTarget(IFlyTargetableObject* pkObject) : m_pkObject(pkObject), m_iType(pkObject ? TYPE_OBJECT : TYPE_NONE)
{
	__Join();
}

CFlyTarget::CFlyTarget(const SVector3& c_rkPosition) : m_v3Position(c_rkPosition), m_iType(TYPE_POSITION)
{
}

CFlyTarget::CFlyTarget(const CFlyTarget& c_rkOther)
	: m_v3Position(c_rkOther.m_v3Position), m_pkObject(c_rkOther.m_pkObject), m_iType(c_rkOther.m_iType)
{
	__Join();
}

CFlyTarget::~CFlyTarget()
{
	__Leave();
}

CFlyTarget& CFlyTarget::operator=(const CFlyTarget& c_rkOther)
{
	if (this == &c_rkOther)
		return *this;
	// Must run before the pointer is overwritten, since it finds the old set through it.
	__Leave();
	m_v3Position = c_rkOther.m_v3Position;
	m_pkObject   = c_rkOther.m_pkObject;
	m_iType      = c_rkOther.m_iType;
	__Join();
	return *this;
}

void CFlyTarget::Clear()
{
	__Leave();
	m_pkObject = nullptr;
	m_iType    = TYPE_NONE;
}

void CFlyTarget::ReleaseObject()
{
	if (!m_pkObject)
		return;
	// The object is not asked for its point here: called from its base destructor, the derived
	// part that answers is already gone.
	__Leave();
	m_pkObject = nullptr;
	m_iType    = TYPE_POSITION;
}

const SVector3& CFlyTarget::GetPosition()
{
	if (m_iType == TYPE_OBJECT && m_pkObject)
		m_v3Position = m_pkObject->GetFlyTargetPoint();
	return m_v3Position;
}

void CFlyTarget::__Join()
{
	if (m_pkObject)
		m_pkObject->m_kSet_pkFlyTarget.insert(this);
}

void CFlyTarget::__Leave()
{
	if (m_pkObject)
		m_pkObject->m_kSet_pkFlyTarget.erase(this);
}

IFlyTargetableObject::~IFlyTargetableObject()
{
	ReleaseFlyTargets();
}

void IFlyTargetableObject::ReleaseFlyTargets()
{
	// Each release leaves the set: walk a copy.
	const std::set<CFlyTarget*> c_kTargets = m_kSet_pkFlyTarget;
	for (CFlyTarget* pkTarget : c_kTargets)
		pkTarget->ReleaseObject();
}
