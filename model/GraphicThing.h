#pragma once
// The resource through which every model (".gr2") and motion (".msa") file is loaded: one
// validated container image, the models built from its MODL records and the motions of its
// ANIM records, which share the image.
#include "base/Resource.h"
#include "model/GrannyModel.h"
#include "model/K4GContainer.h"

#include <memory>
#include <vector>

class CGrannyMotion;
class CResourceManager;

class CGraphicThing : public CResource
{
public:
	explicit CGraphicThing(const char* c_szFileName);
	~CGraphicThing() override;

	static uint32_t Type();	// CRC-32 of "CGraphicThing"

	bool CreateDeviceObjects() override;
	void DestroyDeviceObjects() override;

	int           GetModelCount() const;
	CGrannyModel* GetModelPointer(int i);	// null out of range
	int           GetMotionCount() const;
	std::shared_ptr<CGrannyMotion> GetMotionPointer(int i) const;	// empty beyond the motions built
	const SK4GView& GetView() const { return m_kView; }

	bool CreateModels(const SK4GView& c_rkView);
	bool CreateMotions(const SK4GView& c_rkView);

protected:
	bool OnLoad(uint32_t dwSize, const void* c_pvData) override;
	void OnClear() override;
	bool OnIsEmpty() const override { return !m_bLoaded; }
	bool OnIsType(uint32_t dwType) const override;

private:
	bool                                        m_bLoaded = false;
	SK4GView                                    m_kView;
	std::vector<std::unique_ptr<CGrannyModel>>  m_vecModels;
	std::vector<std::shared_ptr<CGrannyMotion>> m_vecMotions;
};

// Registers the thing for "gr2" and "msa" with the resource manager.
void RegisterGraphicThingFactory(CResourceManager& rkManager);
// The thing of a model or motion file for the model, actor and race code: a missing file is an
// error line and an empty thing (not the end of the program). Null only for an unusable name.
CGraphicThing* GetGraphicThingOrEmpty(const char* c_szFileName);
