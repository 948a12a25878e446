#pragma once
// The quests the character has running, as the game server reports them (the quest-info
// packet): title, icon, an optional clock and an optional counter each, in the order they were
// added. The `quest` script module reads it; the icons it hands out are image resources held
// here and named to the scripts by handles of the script handle table.
#include "base/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphicImage;

class CPythonQuest : public CSingleton<CPythonQuest>
{
public:
	enum { QUEST_MAX_NUM = 5 };	// the quest window's rows; the list itself has no limit

	struct SQuestInstance
	{
		uint32_t    dwIndex = 0;
		std::string strIconFileName;	// "" = the default scroll icon
		std::string strTitle;
		std::string strClockName;
		std::string strCounterName;
		int32_t     iClockValue = 0;	// seconds left when it arrived; below 0 = no clock
		int32_t     iCounterValue = 0;
		int32_t     iStartTime = 0;		// game seconds when added or its clock last set
	};

	CPythonQuest();
	~CPythonQuest() override;

	// The list operations of the quest-info packet: an index not in the list changes nothing.
	void RegisterQuestInstance(const SQuestInstance& c_rkInstance);	// replaces that index, at the end, started now
	void DeleteQuestInstance(uint32_t dwIndex);
	bool IsQuest(uint32_t dwIndex) const;
	void MakeQuest(uint32_t dwIndex);	// an empty record at the end, started now
	void SetQuestTitle(uint32_t dwIndex, const char* c_szTitle);
	void SetQuestClockName(uint32_t dwIndex, const char* c_szClockName);
	void SetQuestCounterName(uint32_t dwIndex, const char* c_szCounterName);
	void SetQuestIconFileName(uint32_t dwIndex, const char* c_szIconFileName);
	void SetQuestClockValue(uint32_t dwIndex, int32_t iClockValue);	// also restarts the clock
	void SetQuestCounterValue(uint32_t dwIndex, int32_t iCounterValue);
	SQuestInstance* GetQuestInstancePtr(uint32_t dwIndex);

	// The quest-info packet's three modes over its read fields; the fields absent from the
	// packet are empty texts and flags without their bit.
	enum { QUEST_FIELD_CLOCK_VALUE = 0x08, QUEST_FIELD_COUNTER_VALUE = 0x20 };
	void BeginQuest(const SQuestInstance& c_rkInstance);
	void UpdateQuest(const SQuestInstance& c_rkFields, uint8_t byFlags);	// creates it when missing
	void EndQuest(uint32_t dwIndex);

	// Queries by position (0 = the oldest).
	size_t GetQuestCount() const { return m_vecQuestInstance.size(); }
	const SQuestInstance* GetQuestInstanceByPosition(size_t uPosition) const;	// null outside the list
	// Seconds left of the clock at uPosition: 0 without a clock, negative once the time is over.
	int  GetQuestLastTime(size_t uPosition) const;
	// The icon of the record as a live image-resource handle; 0 when no image loads.
	uint64_t GetQuestIconHandle(const SQuestInstance& c_rkInstance);
	// The resource name of a record's icon: the quest icon folder + the name, or the default scroll
	// for an empty name and for one that would leave the folder ("/", "\" or "..").
	static std::string GetIconResourceName(const std::string& c_rstrIconFileName);

	void Clear();	// every record; the held icons stay
	void Destroy();	// every record and every held icon (their handles go stale)

private:
	static int32_t __Now();

	struct SHeldIcon
	{
		std::string    strName;
		CGraphicImage* pkImage  = nullptr;
		uint64_t       qwHandle = 0;
	};

	std::vector<SQuestInstance> m_vecQuestInstance;
	std::vector<SHeldIcon>      m_vecHeldIcon;
};
