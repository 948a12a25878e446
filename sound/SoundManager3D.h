#pragma once
// The pool of positioned voices and engine listener 0.
#include "sound/SoundInstance.h"

class CSoundManager3D : public CSoundBase
{
public:
	enum { INSTANCE_MAX_COUNT = 32 };

	bool Initialize();	// false when no engine runs
	void Destroy();
	int  GetInstance(const char* c_szFileName);	// a free voice index bound to the file, or -1
	ISoundInstance*   GetSoundInstance(int iIndex);	// null outside 0..31
	CSoundInstance3D* GetVoice(int iIndex);
	void SetListener(float fxDir, float fyDir, float fzDir, float fxUp, float fyUp, float fzUp);
	void UpdateListener(float fx, float fy, float fz);	// with the pool dump of the diagnostics
	bool IsInitialized() const { return m_bInit; }

private:
	CSoundInstance3D m_akInstances[INSTANCE_MAX_COUNT];
	bool             m_bInit = false;
	uint32_t         m_dwLastDump = 0;
	bool             m_bDumped = false;
	static uint32_t  ms_dwRequests;
};
