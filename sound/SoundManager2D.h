#pragma once
// The pool of unpositioned voices.
#include "sound/SoundInstance.h"

class CSoundManager2D : public CSoundBase
{
public:
	enum { INSTANCE_MAX_COUNT = 4 };

	bool Initialize();	// true
	void Destroy();
	// A free voice bound to the file (still returned, unplayable, when the binding fails), or null.
	ISoundInstance*   GetInstance(const char* c_szFileName);
	CSoundInstance2D* GetVoice(int iIndex);	// null outside 0..3

private:
	CSoundInstance2D m_akInstances[INSTANCE_MAX_COUNT];
	static uint32_t  ms_dwRequests;
};
