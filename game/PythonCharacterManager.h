#pragma once
// The character manager: every character instance of the map, their update, skinning and
// drawing, and the picked instance under the cursor. The container is empty.
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>

class CInstanceBase;

class CPythonCharacterManager : public CSingleton<CPythonCharacterManager>
{
public:
	CPythonCharacterManager();
	~CPythonCharacterManager() override;

	void UpdateAll();
	void DeformAll();
	void RenderAll();
	void Destroy();

	void GetInfo(std::string* pstInfo) const;      // the container statistics line
	bool GetPickedVID(uint32_t* pdwVID) const;     // false: no instance is picked

	CInstanceBase* GetInstancePtr(uint32_t dwVID) const;	// null: no character of that VID
	void RenderMainCharacterShadow();				// the main character's shadow; none here
	void RenderAllCharacterShadows();				// every character's shadow; none here

	// The registry the instances' owners fill until the manager makes its own: an instance by
	// VID (null removes it) and the main instance.
	void           InsertInstance(uint32_t dwVID, CInstanceBase* pkInstance);
	bool           SetMainInstance(uint32_t dwVID);	// false (no main instance) when the VID is unknown
	CInstanceBase* GetMainInstancePtr() const        { return m_pkMainInstance; }

private:
	std::map<uint32_t, CInstanceBase*> m_kMapInstance;
	CInstanceBase*                     m_pkMainInstance = nullptr;
};
