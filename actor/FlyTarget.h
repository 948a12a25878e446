#pragma once
// What a flying object aims at: an object that can be targeted (an actor) or a fixed position.
// An object keeps the set of targets aiming at it; when it goes away they become position
// targets at the last point they asked of it, so no target ever points at a dead object.
#include "graphics/GraphicMath.h"

#include <cstddef>
#include <set>

class IFlyTargetableObject;

class CFlyTarget
{
public:
	enum EType
	{
		TYPE_NONE     = 0,
		TYPE_OBJECT   = 1,
		TYPE_POSITION = 2,
	};

	CFlyTarget();
	explicit CFlyTarget(IFlyTargetableObject* pkObject);	// null gives an empty target
	explicit CFlyTarget(const SVector3& c_rkPosition);
	CFlyTarget(const CFlyTarget& c_rkOther);				// joins the copied object's set
	virtual ~CFlyTarget();									// leaves the object's set

	CFlyTarget& operator=(const CFlyTarget& c_rkOther);

	void Clear();											// type none, no object
	void ReleaseObject();									// a position target at the last known point

	// An object target asks the object for its aiming point and keeps it; then the kept point.
	const SVector3&       GetPosition();
	const SVector3&       GetLastPosition() const { return m_v3Position; }
	IFlyTargetableObject* GetObject() const       { return m_pkObject; }
	int                   GetType() const         { return m_iType; }
	bool                  IsObject() const        { return m_iType == TYPE_OBJECT; }
	bool                  IsPosition() const      { return m_iType == TYPE_POSITION; }
	bool                  IsValid() const         { return m_iType != TYPE_NONE; }

private:
	void __Join();
	void __Leave();

	SVector3              m_v3Position;
	IFlyTargetableObject* m_pkObject = nullptr;
	int                   m_iType    = TYPE_NONE;
};

class IFlyTargetableObject
{
public:
	IFlyTargetableObject() = default;
	virtual ~IFlyTargetableObject();	// every target still aiming here becomes a position target

	IFlyTargetableObject(const IFlyTargetableObject&)            = delete;
	IFlyTargetableObject& operator=(const IFlyTargetableObject&) = delete;

	virtual SVector3 GetFlyTargetPoint() = 0;	// the world point to aim at
	virtual void     OnHitByFlyingObject() = 0;	// a flying object aimed here has hit

	void   ReleaseFlyTargets();				// the destroying owner calls it first, while it can still answer
	size_t GetFlyTargeterCount() const { return m_kSet_pkFlyTarget.size(); }

private:
	friend class CFlyTarget;
	std::set<CFlyTarget*> m_kSet_pkFlyTarget;
};
