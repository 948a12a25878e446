/*
 * Keeps the list of running quests and lends out their icons as script handles. Register, delete
 * and the three packet modes go through one vector whose order gives the script positions, and the
 * setters reach a record by its index. Time left is not stored but worked out on request from the
 * clock value and the start second. Icons live in a second list keyed by resource name, which
 * outlasts the records and is emptied only by Destroy.
 */
#include "game/PythonQuest.h"

#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "graphics/GraphicImage.h"
#include "script/PythonHandles.h"

#include <algorithm>

namespace
{
	const char c_szQuestIconFolder[]  = "d:/vesk work/ui/game/quest/questicon/";
	const char c_szDefaultQuestIcon[] = "season1/icon/scroll_open.tga";
	constexpr size_t c_uHeldIconLimit = 256;	// distinct icon names kept loaded
}

CPythonQuest::CPythonQuest() = default;

CPythonQuest::~CPythonQuest()
{
	Destroy();
}

int32_t CPythonQuest::__Now()
{
	// Without a timer the time is 0, so records can still be made. The cast drops the fraction of
	// a second.
	return CTimer::IsInstance() ? int32_t(CTimer::Instance().GetSeconds()) : 0;
}

void CPythonQuest::RegisterQuestInstance(const SQuestInstance& c_rkInstance)
{
	// Removing first keeps one record per index; a quest registered again moves to the last
	// position.
	DeleteQuestInstance(c_rkInstance.dwIndex);
	m_vecQuestInstance.push_back(c_rkInstance);
	// Overwrites whatever start time the caller passed in, so the countdown begins at arrival.
	m_vecQuestInstance.back().iStartTime = __Now();
}

void CPythonQuest::DeleteQuestInstance(uint32_t dwIndex)
{
	// The remaining records keep their order, but those behind the removed one move down a
	// position.
	m_vecQuestInstance.erase(std::remove_if(m_vecQuestInstance.begin(), m_vecQuestInstance.end(),
		[dwIndex](const SQuestInstance& c_rk) { return c_rk.dwIndex == dwIndex; }), m_vecQuestInstance.end());
}

bool CPythonQuest::IsQuest(uint32_t dwIndex) const
{
	return std::any_of(m_vecQuestInstance.begin(), m_vecQuestInstance.end(),
		[dwIndex](const SQuestInstance& c_rk) { return c_rk.dwIndex == dwIndex; });
}

void CPythonQuest::MakeQuest(uint32_t dwIndex)
{
	SQuestInstance kInstance;
	kInstance.dwIndex = dwIndex;
	RegisterQuestInstance(kInstance);
}

CPythonQuest::SQuestInstance* CPythonQuest::GetQuestInstancePtr(uint32_t dwIndex)
{
	// The pointer goes into the vector, so registering or deleting a quest can leave it dangling;
	// use it at once.
	for (SQuestInstance& rk : m_vecQuestInstance)
		if (rk.dwIndex == dwIndex)
			return &rk;
	return nullptr;
}

void CPythonQuest::SetQuestTitle(uint32_t dwIndex, const char* c_szTitle)
{
	if (SQuestInstance* pk = GetQuestInstancePtr(dwIndex))
		pk->strTitle = c_szTitle ? c_szTitle : "";
}

void CPythonQuest::SetQuestClockName(uint32_t dwIndex, const char* c_szClockName)
{
	if (SQuestInstance* pk = GetQuestInstancePtr(dwIndex))
		pk->strClockName = c_szClockName ? c_szClockName : "";
}

void CPythonQuest::SetQuestCounterName(uint32_t dwIndex, const char* c_szCounterName)
{
	if (SQuestInstance* pk = GetQuestInstancePtr(dwIndex))
		pk->strCounterName = c_szCounterName ? c_szCounterName : "";
}

void CPythonQuest::SetQuestIconFileName(uint32_t dwIndex, const char* c_szIconFileName)
{
	if (SQuestInstance* pk = GetQuestInstancePtr(dwIndex))
		pk->strIconFileName = c_szIconFileName ? c_szIconFileName : "";
}

void CPythonQuest::SetQuestClockValue(uint32_t dwIndex, int32_t iClockValue)
{
	if (SQuestInstance* pk = GetQuestInstancePtr(dwIndex))
	{
		// Both values change together because GetQuestLastTime adds them; a new clock with the old
		// start would already be partly used up.
		pk->iClockValue = iClockValue;
		pk->iStartTime  = __Now();
	}
}

void CPythonQuest::SetQuestCounterValue(uint32_t dwIndex, int32_t iCounterValue)
{
	if (SQuestInstance* pk = GetQuestInstancePtr(dwIndex))
		pk->iCounterValue = iCounterValue;
}

void CPythonQuest::BeginQuest(const SQuestInstance& c_rkInstance)
{
	RegisterQuestInstance(c_rkInstance);
}

void CPythonQuest::UpdateQuest(const SQuestInstance& c_rk, uint8_t byFlags)
{
	const uint32_t c_dwIndex = c_rk.dwIndex;
	if (!IsQuest(c_dwIndex))
		MakeQuest(c_dwIndex);
	// An empty text means the field was absent, so an update cannot blank a text already set.
	if (!c_rk.strTitle.empty())
		SetQuestTitle(c_dwIndex, c_rk.strTitle.c_str());
	if (!c_rk.strClockName.empty())
		SetQuestClockName(c_dwIndex, c_rk.strClockName.c_str());
	if (!c_rk.strCounterName.empty())
		SetQuestCounterName(c_dwIndex, c_rk.strCounterName.c_str());
	if (!c_rk.strIconFileName.empty())
		SetQuestIconFileName(c_dwIndex, c_rk.strIconFileName.c_str());
	// A number has no value meaning absent, so the flag bits decide: flags of 0x28 set both the
	// clock and the counter, and 0 leaves both alone.
	if (byFlags & QUEST_FIELD_CLOCK_VALUE)
		SetQuestClockValue(c_dwIndex, c_rk.iClockValue);
	if (byFlags & QUEST_FIELD_COUNTER_VALUE)
		SetQuestCounterValue(c_dwIndex, c_rk.iCounterValue);
}

void CPythonQuest::EndQuest(uint32_t dwIndex)
{
	DeleteQuestInstance(dwIndex);
}

const CPythonQuest::SQuestInstance* CPythonQuest::GetQuestInstanceByPosition(size_t uPosition) const
{
	return uPosition < m_vecQuestInstance.size() ? &m_vecQuestInstance[uPosition] : nullptr;
}

int CPythonQuest::GetQuestLastTime(size_t uPosition) const
{
	const SQuestInstance* c_pk = GetQuestInstanceByPosition(uPosition);
	if (!c_pk || c_pk->iClockValue < 0)
		return 0;
	// A clock of 60 set at second 100 gives 30 at second 130 and -10 at second 170. The sum is
	// done in 64 bits because a large clock plus the start time could overflow 32.
	return int(int64_t(c_pk->iClockValue) + c_pk->iStartTime - __Now());
}

std::string CPythonQuest::GetIconResourceName(const std::string& c_rstrIconFileName)
{
	if (c_rstrIconFileName.empty() || c_rstrIconFileName.find_first_of("/\\") != std::string::npos ||
	    c_rstrIconFileName.find("..") != std::string::npos)
		return c_szDefaultQuestIcon;
	return c_szQuestIconFolder + c_rstrIconFileName;
}

uint64_t CPythonQuest::GetQuestIconHandle(const SQuestInstance& c_rkInstance)
{
	const std::string c_strName = GetIconResourceName(c_rkInstance.strIconFileName);
	// Names already held are answered before the limit is checked, so they still work when the
	// list is full.
	for (SHeldIcon& rk : m_vecHeldIcon)
		if (rk.strName == c_strName)
			return rk.qwHandle;
	if (!CResourceManager::IsInstance() || m_vecHeldIcon.size() >= c_uHeldIconLimit)
		return 0;
	// A failed lookup is not remembered, so the next call for that name tries again.
	CGraphicImage* pkImage = CGraphicImage::Find(c_strName.c_str());
	if (!pkImage)
		return 0;
	// This reference keeps the image loaded for as long as its handle is held, and Destroy gives
	// it back.
	pkImage->AddRef();
	m_vecHeldIcon.push_back({c_strName, pkImage, RegisterScriptHandle(SCRIPT_HANDLE_IMAGE_RESOURCE, pkImage)});
	return m_vecHeldIcon.back().qwHandle;
}

void CPythonQuest::Clear()
{
	m_vecQuestInstance.clear();
}

void CPythonQuest::Destroy()
{
	m_vecQuestInstance.clear();
	// Once the resource manager is gone its resources are too: only the handles remain to drop.
	const bool c_bResourcesLive = CResourceManager::IsInstance();
	for (SHeldIcon& rk : m_vecHeldIcon)
	{
		// The handle goes before the image reference, so no handle is left naming an image this
		// list has let go.
		if (rk.qwHandle)
			ReleaseScriptHandle(rk.qwHandle);
		if (c_bResourcesLive)
			rk.pkImage->Release();
	}
	m_vecHeldIcon.clear();
}
