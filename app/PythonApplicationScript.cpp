// What the app module asks of the application beyond the window and the frame: the caption,
// the engine statistics lines, the window focus and the reload of a locale's game tables.
#include "app/PythonApplication.h"
#include "stream/PythonNetworkStream.h"
#include "effect/EffectManager.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonSkill.h"
#include "game/PythonTextTail.h"

#include "base/Locale.h"
#include "app/WebBrowser.h"
#include "base/Debug.h"
#include "game/GameSwitches.h"

#include <cstdio>

namespace
{
	enum
	{
		INFO_KIND_ACTOR    = 0,
		INFO_KIND_EFFECT   = 1,
		INFO_KIND_ITEM     = 2,
		INFO_KIND_TEXTTAIL = 3,
		LOCALE_FILE_NAME_SIZE = 256,
	};

	// P + c_szName in a buffer of LOCALE_FILE_NAME_SIZE bytes (a longer name is cut).
	std::string LocaleFileName(const char* c_szPath, const char* c_szName)
	{
		char szName[LOCALE_FILE_NAME_SIZE];
		std::snprintf(szName, sizeof(szName), "%s%s", c_szPath, c_szName);
		return szName;
	}
}

void CPythonApplication::SetTitle(const char* c_szTitle)
{
	m_strTitle = c_szTitle ? c_szTitle : "";
	if (m_kWindow.IsCreated())
		m_kWindow.SetTitle(ConvertLegacyTextToUtf8(m_strTitle.data(), m_strTitle.size()).c_str());
}

void CPythonApplication::GetInfo(int iKind, std::string* pstrInfo) const
{
	pstrInfo->clear();
	switch (iKind)
	{
	case INFO_KIND_ACTOR:    CPythonCharacterManager::Instance().GetInfo(pstrInfo);    break;
	case INFO_KIND_EFFECT:   CEffectManager::Instance().GetInfo(pstrInfo); break;
	case INFO_KIND_ITEM:     CPythonItem::Instance().GetInfo(pstrInfo);          break;
	case INFO_KIND_TEXTTAIL: CPythonTextTail::Instance().GetInfo(pstrInfo);      break;
	default: break;
	}
}

bool CPythonApplication::IsActiveWindow() const
{
	// The page over the client area is part of the game window: its focus is the window's.
	return m_kWindow.IsCreated() && (m_kWindow.HasInputFocus() || WebBrowser_HasFocus());
}

bool CPythonApplication::LoadLocaleData(const char* c_szLocalePath)
{
	const char* p = c_szLocalePath ? c_szLocalePath : "";
	const std::string c_strItemList  = LocaleFileName(p, "/item_list.txt");
	const std::string c_strItemProto = LocaleFileName(p, "/item_proto");
	const std::string c_strItemDesc  = LocaleFileName(p, "/itemdesc.txt");
	const std::string c_strMobProto  = LocaleFileName(p, "/mob_proto");
	const std::string c_strSkillDesc = LocaleFileName(p, "/SkillDesc.txt");
	const std::string c_strSkillTable = LocaleFileName(p, "/SkillTable.txt");
	const std::string c_strInsult    = LocaleFileName(p, "/insult.txt");

	CPythonNonPlayer::Instance().Clear();
	CItemManager::Instance().Destroy();
	CPythonSkill::Instance().Destroy();
	// The skill tables read the locale's service and code page through the game switches.
	SetVeskServiceSwitch(IsVeskService());
	SetDefaultCodePageSwitch(GetDefaultCodePage());

	// The locale's own tables first, then the shared ones of "locale/".
	const std::string c_astrItemFiles[][3] =
	{
		{c_strItemList, c_strItemProto, c_strItemDesc},
		{"locale/item_list.txt", "locale/item_proto", "locale/itemdesc.txt"},
	};
	for (const auto& c_rastrFiles : c_astrItemFiles)
	{
		if (!CItemManager::Instance().LoadItemList(c_rastrFiles[0].c_str()))
			TraceError("LoadLocaleData - LoadItemList(%s) Error", c_rastrFiles[0].c_str());
		if (!CItemManager::Instance().LoadItemTable(c_rastrFiles[1].c_str()))
		{
			TraceError("LoadLocaleData - LoadItemProto(%s) Error", c_rastrFiles[1].c_str());
			return false;
		}
		if (!CItemManager::Instance().LoadItemDesc(c_rastrFiles[2].c_str()))
			Tracenf("LoadLocaleData - LoadItemDesc(%s) Error", c_rastrFiles[2].c_str());
	}
	if (!CItemManager::Instance().LoadShiningTable("locale/shiningtable.txt"))
		Tracenf("LoadLocaleData - LoadShiningTable(%s) Error", "locale/shiningtable.txt");

	for (const char* c_szMobProto : {c_strMobProto.c_str(), "locale/mob_proto"})
		if (!CPythonNonPlayer::Instance().LoadNonPlayerData(c_szMobProto))
		{
			TraceError("LoadLocaleData - LoadMobProto(%s) Error", c_szMobProto);
			return false;
		}
	if (!CPythonSkill::Instance().RegisterSkillDesc(c_strSkillDesc.c_str()))
	{
		TraceError("LoadLocaleData - RegisterSkillDesc(%s) Error", c_strSkillDesc.c_str());
		return false;
	}
	if (!CPythonSkill::Instance().RegisterSkillTable(c_strSkillTable.c_str()))
	{
		TraceError("LoadLocaleData - RegisterSkillTable(%s) Error", c_strSkillTable.c_str());
		return false;
	}
	if (!CPythonNetworkStream::Instance().LoadInsultList(c_strInsult.c_str()))
		Tracenf("CPythonApplication - CPythonNetworkStream::LoadInsultList(%s)", c_strInsult.c_str());
	if (!LoadMobSpecular(CPythonNonPlayer::Instance(), "locale/mob_specular.txt"))
	{
		TraceError("LoadMobSpecular  Error(%s)", "locale/mob_specular.txt");
		return false;
	}
	if (IsVeskLocale())
	{
		// The conversion tables wait in the locale until the game stream takes them.
		for (int i = 1; i <= LOCALE_CONVERT_SLOT_COUNT; ++i)
		{
			char szName[LOCALE_FILE_NAME_SIZE];
			std::snprintf(szName, sizeof(szName), "%s/lang%d.cvt", p, i);
			if (!LoadLocaleConvertTable(i, szName))
				TraceError("LoadLocaleData - CPythonNetworkStream::LoadConvertTable(%d, %s) FAILURE", i, szName);
		}
	}
	return true;
}
