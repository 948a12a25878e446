#pragma once
// A named, loadable, reference-counted asset. The first reference loads the file (through the
// pack manager); the last release hands the resource to the resource manager, which clears it
// later unless it is referenced again. Only the resource manager creates and deletes resources.
#include "base/ReferenceObject.h"

#include <cstdint>
#include <string>

class CResource : public CReferenceObject
{
public:
	enum EState
	{
		STATE_EMPTY   = 0,
		STATE_ERROR   = 1,
		STATE_EXIST   = 2,
		STATE_LOADING = 3,	// loading in the background
	};

	explicit CResource(const char* c_szFileName);
	~CResource() override = default;

	virtual void Load();					// when the state is none (a failed resource waits for a clear)
	void         Reload();					// clears and loads again at once, without background load
	void         Clear();					// OnClear, then state none
	bool         IsEmpty() const { return OnIsEmpty(); }
	bool         IsType(uint32_t dwType) const { return OnIsType(dwType); }
	static uint32_t GetTypeId();			// CRC-32 of "CResource"

	virtual bool CreateDeviceObjects() { return true; }
	virtual void DestroyDeviceObjects() {}

	const char*        GetFileName() const       { return m_strFileName.c_str(); }
	const std::string& GetFileNameString() const { return m_strFileName; }
	EState             GetState() const          { return m_eState; }
	void               SetState(EState eState)   { m_eState = eState; }	// the background loader's finish

protected:
	void OnConstruct() override;			// the first reference: Load
	void OnSelfDestruct() override;			// the last release: cleared at once while shutting down, else queued

	virtual bool OnLoad(uint32_t dwSize, const void* c_pvData) = 0;	// size 0 and null: the file does not exist
	virtual void OnClear() = 0;
	virtual bool OnIsEmpty() const = 0;
	virtual bool OnIsType(uint32_t dwType) const;
	virtual bool OnLoadAsync() { return false; }	// true: a background job was queued

private:
	std::string m_strFileName;
	uint32_t    m_dwLoadCostMilliSec = 0;
	EState      m_eState             = STATE_EMPTY;
};
