#pragma once
// The character manager: every character instance of the map, their update, skinning and
// drawing, and the picked instance under the cursor. Until the manager itself is built it is a
// registry that its owner fills (the character tests, later the network): the instances by VID,
// the main instance, the instances in view and the frame counter the distance skip staggers by.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CInstanceBase;

class CPythonCharacterManager : public CSingleton<CPythonCharacterManager>
{
public:
	CPythonCharacterManager();
	~CPythonCharacterManager() override;

	void UpdateAll();
	void DeformAll();
	void RenderAll();
	void Destroy();	// forgets every registered instance (they are not deleted here)

	void GetInfo(std::string* pstInfo) const;      // the container statistics line
	bool GetPickedVID(uint32_t* pdwVID) const;     // false: no instance is picked

	// The registry. An instance is listed under its VID; registering a VID again replaces it.
	void           RegisterInstance(uint32_t dwVID, CInstanceBase* pkInstance);
	void           UnregisterInstance(uint32_t dwVID);	// also forgets it as the main instance
	CInstanceBase* GetInstancePtr(uint32_t dwVID) const;	// null: no character of that VID
	const std::map<uint32_t, CInstanceBase*>& GetInstances() const { return m_kAliveInstanceMap; }
	// The instances the frame draws and searches (all registered ones, in VID order).
	std::vector<CInstanceBase*> GetInstancesInView() const;
	bool           SetMainInstance(uint32_t dwVID);	// true when found; else the main instance is none
	void           SetMainInstancePtr(CInstanceBase* pkInstance) { m_pkInstMain = pkInstance; }
	CInstanceBase* GetMainInstancePtr() const { return m_pkInstMain; }
	// The frame counter the deformation's distance skip staggers by (wrapping).
	uint32_t       GetFrameCounter() const     { return m_dwFrameCounter; }
	void           SetFrameCounter(uint32_t dw) { m_dwFrameCounter = dw; }
	void           AdvanceFrameCounter()        { ++m_dwFrameCounter; }
	// The instance's walk to a point: the actor heads for the point at the given degree.
	bool           WalkToPoint(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition, float fDegree);
	// What the manager keeps for its main instance (the picked and target marks): cleared when
	// the main instance is destroyed.
	void           ClearMainInstanceState();
	uint32_t       GetPickedInstanceVID() const { return m_dwPickedVID; }
	void           SetPickedInstanceVID(uint32_t dwVID) { m_dwPickedVID = dwVID; }

	void RenderMainCharacterShadow();				// the main character's shadow; none here
	void RenderAllCharacterShadows();				// every character's shadow; none here

private:
	std::map<uint32_t, CInstanceBase*> m_kAliveInstanceMap;
	CInstanceBase*                     m_pkInstMain     = nullptr;
	uint32_t                           m_dwFrameCounter = 0;
	uint32_t                           m_dwPickedVID    = 0;
};
