#pragma once
// The graphics device: starts the render bridge, fills the graphics statics, owns the
// render-state cache and the shared buffers, and tears all of it down in reverse.
#include "graphics/GraphicBase.h"

#include <map>
#include <string>

class CStateManager;

class CGraphicDevice : public CGraphicBase
{
public:
	enum ECreateResult
	{
		CREATE_FAILED        = 0,	// shared index buffers or the immediate ring could not be made
		CREATE_OK            = 1,
		CREATE_BRIDGE_FAILED = 16,	// the bridge did not start ("CREATE_DEVICE")
	};

	CGraphicDevice() = default;
	~CGraphicDevice() override;

	int  Create(void* pvWindow, int iWidth, int iHeight);	// tears a previous creation down first
	void Destroy();
	bool IsCreated() const { return m_bCreated; }

	void SetAntiAliasLevel(int iLevel) { m_iAntiAliasLevel = iLevel; }	// 0, 2 or 4, before Create
	void RegisterWarningString(uint32_t dwFlag, const char* c_szText) { m_mapWarnings[dwFlag] = c_szText ? c_szText : ""; }
	CStateManager* GetStateManager() const { return m_pkStateManager; }

private:
	bool __CreateSharedIndexBuffers();
	bool __CreatePDTRing();
	void __CreateDebugMeshes();

	int                             m_iAntiAliasLevel = 0;
	std::map<uint32_t, std::string> m_mapWarnings;
	CStateManager*                  m_pkStateManager  = nullptr;
	bool                            m_bCreated        = false;
};
