/*
 * Turns one loaded model or motion file into objects the rest of the program can use. OnLoad
 * receives the file bytes, validates them into m_kView and builds the models and motions from that
 * view; the getters then hand them out by index. m_bLoaded gates those getters and the device
 * calls, so an unloaded thing reports zero models and zero motions. RegisterGraphicThingFactory
 * must have tied the extensions to NewGraphicThing before GetGraphicThingOrEmpty can return things
 * of this type.
 */
#include "model/GraphicThing.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "model/GrannyMotion.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace
{
	CResource* NewGraphicThing(const char* c_szFileName) { return new CGraphicThing(c_szFileName); }

	// The folder of a model file, for its relative texture names: up to the last '/' or '\'
	// (names arrive normalised with '\'). Drive-letter names count like any other: each thing
	// sets the folder from its own name, so textures never depend on the load order.
	std::string FolderOf(const std::string& c_strName)
	{
		const size_t c_uSlash = c_strName.find_last_of("/\\");
		// Keeps the separator so that a relative texture name can be appended directly: in
		// npc\dog\dog.gr2 the last one is at index 7, which gives npc\dog\. A bare file name gives
		// an empty folder.
		return c_uSlash == std::string::npos ? std::string() : c_strName.substr(0, c_uSlash + 1);
	}
}

CGraphicThing::CGraphicThing(const char* c_szFileName) : CResource(c_szFileName) {}
CGraphicThing::~CGraphicThing() { OnClear(); }

uint32_t CGraphicThing::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicThing");
	return s_dwType;
}

bool CGraphicThing::OnIsType(uint32_t dwType) const { return dwType == Type() || CResource::OnIsType(dwType); }

bool CGraphicThing::CreateDeviceObjects()
{
	if (m_bLoaded)
		for (auto& rpk : m_vecModels)
			rpk->CreateDeviceObjects();
	return true;
}

void CGraphicThing::DestroyDeviceObjects()
{
	if (m_bLoaded)
		for (auto& rpk : m_vecModels)
			rpk->DestroyDeviceObjects();
}

int CGraphicThing::GetModelCount() const { return m_bLoaded ? int(m_vecModels.size()) : 0; }

CGrannyModel* CGraphicThing::GetModelPointer(int i)
{
	return m_bLoaded && i >= 0 && size_t(i) < m_vecModels.size() ? m_vecModels[size_t(i)].get() : nullptr;
}

int CGraphicThing::GetMotionCount() const { return m_bLoaded ? int(m_vecMotions.size()) : 0; }

std::shared_ptr<CGrannyMotion> CGraphicThing::GetMotionPointer(int i) const
{
	return m_bLoaded && i >= 0 && size_t(i) < m_vecMotions.size() ? m_vecMotions[size_t(i)] : nullptr;
}

bool CGraphicThing::OnLoad(uint32_t dwSize, const void* c_pvData)
{
	OnClear();
	if (!ValidateK4GImage(GetFileName(), c_pvData, dwSize, &m_kView))
		return false;
	// Set once the image is valid, whatever the two calls below return: motions built before a
	// failing record stay available through GetMotionPointer.
	m_bLoaded = true;
	LogK4GContainerStats(m_kView);
	CreateModels(m_kView);
	CreateMotions(m_kView);
	return true;
}

void CGraphicThing::OnClear()
{
	// Motions and models go before the view, since they were built from it and share its image.
	m_vecMotions.clear();
	m_vecModels.clear();
	m_kView = SK4GView();
	m_bLoaded = false;
}

bool CGraphicThing::CreateModels(const SK4GView& c_rkView)
{
	SetModelTextureFolder(FolderOf(GetFileNameString()));
	const uint32_t c_dwCount = c_rkView.GetCount("MODL");
	m_vecModels.clear();
	m_vecModels.reserve(c_dwCount);
	for (uint32_t i = 0; i < c_dwCount; ++i)
		m_vecModels.push_back(std::make_unique<CGrannyModel>());
	std::string strLower = GetFileNameString();
	// The cast matters: tolower is undefined for a negative char, which a non-ASCII file name can
	// contain.
	for (char& c : strLower)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	const bool c_bPrivateShop = strLower.find("npc2/privateshop") != std::string::npos || strLower.find("npc2\\privateshop") != std::string::npos;
	for (uint32_t i = 0; i < c_dwCount; ++i)
		if (!m_vecModels[i]->CreateFromContainer(c_rkView, i, c_bPrivateShop))
			return false;
	return true;
}

// Appends without clearing m_vecMotions. OnLoad runs OnClear first, so there the motion index
// equals the ANIM record index.
bool CGraphicThing::CreateMotions(const SK4GView& c_rkView)
{
	const uint32_t c_dwCount = c_rkView.GetCount("ANIM");
	for (uint32_t i = 0; i < c_dwCount; ++i)
	{
		auto pkMotion = std::make_shared<CGrannyMotion>();
		if (!pkMotion->CreateFromContainer(c_rkView, i))
			return false;
		m_vecMotions.push_back(std::move(pkMotion));
	}
	return true;
}

void RegisterGraphicThingFactory(CResourceManager& rkManager)
{
	rkManager.RegisterResourceFactory("gr2", NewGraphicThing);
	rkManager.RegisterResourceFactory("msa", NewGraphicThing);
}

CGraphicThing* GetGraphicThingOrEmpty(const char* c_szFileName)
{
	if (!c_szFileName || !*c_szFileName || !CResourceManager::IsInstance())
		return nullptr;
	CResourceManager& rkManager = CResourceManager::Instance();
	if (!rkManager.IsFileExist(c_szFileName))
		TraceError("model file %s not found; an empty model stands in", c_szFileName);
	CResource* pkResource = rkManager.GetTypeResourcePointer(c_szFileName);
	// Checked before the static_cast, because a name with another extension may yield a resource
	// of a different class.
	if (!pkResource || !pkResource->IsType(CGraphicThing::Type()))
		return nullptr;
	return static_cast<CGraphicThing*>(pkResource);
}
