/*
 * Builds the app module's integer constants and hands them to Python. A source table pairs each
 * name with either a ready number or a key name; on the first request the key names are looked up
 * in the platform's key table and the results are kept in one static table. AddAppModuleConstants
 * fetches that table and registers its entries one after another. The order of the source rows is
 * therefore the order of registration, and their number is tied to APP_MODULE_CONSTANT_COUNT at
 * compile time.
 */
#include "app/AppModuleConstants.h"

#include "app/AngleMath.h"
#include "platform/CursorImages.h"

#include "platform/KeyCodes.h"

#include <cstring>

namespace
{
	// One row as written by hand, before the scan codes are known. When c_szKeyName is set, iValue
	// is not read.
	struct SConstantSource
	{
		const char* c_szName;
		int         iValue;
		const char* c_szKeyName = nullptr;	// set: the value is the scan code of this key-table name
	};

	// The 0 in the DIK_ rows is a filler. Two rows may share a key: DIK_ESCAPE and DIK_ESC both
	// look up ESCAPE and so get the same scan code. A feature flag set to 0 is registered like the
	// others, so a script that reads it finds 0 and not a missing name.
	const SConstantSource c_akSources[] = {
		// Engine information kinds.
		{"INFO_ITEM", 2},
		{"INFO_ACTOR", 0},
		{"INFO_EFFECT", 1},
		{"INFO_TEXTTAIL", 3},
		// Rotation directions.
		{"DEGREE_DIRECTION_SAME", DEGREE_DIRECTION_SAME},
		{"DEGREE_DIRECTION_RIGHT", DEGREE_DIRECTION_RIGHT},
		{"DEGREE_DIRECTION_LEFT", DEGREE_DIRECTION_LEFT},
		// Virtual keys (the Windows codes).
		{"VK_LEFT", 37},
		{"VK_RIGHT", 39},
		{"VK_UP", 38},
		{"VK_DOWN", 40},
		{"VK_HOME", 36},
		{"VK_END", 35},
		{"VK_DELETE", 46},
		// Keyboard scan codes: values from the platform's key table, by the name after "DIK_".
		{"DIK_ESCAPE", 0, "ESCAPE"},
		{"DIK_ESC", 0, "ESCAPE"},
		{"DIK_1", 0, "1"},
		{"DIK_2", 0, "2"},
		{"DIK_3", 0, "3"},
		{"DIK_4", 0, "4"},
		{"DIK_5", 0, "5"},
		{"DIK_6", 0, "6"},
		{"DIK_7", 0, "7"},
		{"DIK_8", 0, "8"},
		{"DIK_9", 0, "9"},
		{"DIK_0", 0, "0"},
		{"DIK_MINUS", 0, "MINUS"},
		{"DIK_EQUALS", 0, "EQUALS"},
		{"DIK_BACK", 0, "BACK"},
		{"DIK_TAB", 0, "TAB"},
		{"DIK_Q", 0, "Q"},
		{"DIK_W", 0, "W"},
		{"DIK_E", 0, "E"},
		{"DIK_R", 0, "R"},
		{"DIK_T", 0, "T"},
		{"DIK_Y", 0, "Y"},
		{"DIK_U", 0, "U"},
		{"DIK_I", 0, "I"},
		{"DIK_O", 0, "O"},
		{"DIK_P", 0, "P"},
		{"DIK_LBRACKET", 0, "LBRACKET"},
		{"DIK_RBRACKET", 0, "RBRACKET"},
		{"DIK_RETURN", 0, "RETURN"},
		{"DIK_LCONTROL", 0, "LCONTROL"},
		{"DIK_A", 0, "A"},
		{"DIK_S", 0, "S"},
		{"DIK_D", 0, "D"},
		{"DIK_F", 0, "F"},
		{"DIK_G", 0, "G"},
		{"DIK_H", 0, "H"},
		{"DIK_J", 0, "J"},
		{"DIK_K", 0, "K"},
		{"DIK_L", 0, "L"},
		{"DIK_SEMICOLON", 0, "SEMICOLON"},
		{"DIK_APOSTROPHE", 0, "APOSTROPHE"},
		{"DIK_GRAVE", 0, "GRAVE"},
		{"DIK_LSHIFT", 0, "LSHIFT"},
		{"DIK_BACKSLASH", 0, "BACKSLASH"},
		{"DIK_Z", 0, "Z"},
		{"DIK_X", 0, "X"},
		{"DIK_C", 0, "C"},
		{"DIK_V", 0, "V"},
		{"DIK_B", 0, "B"},
		{"DIK_N", 0, "N"},
		{"DIK_M", 0, "M"},
		{"DIK_COMMA", 0, "COMMA"},
		{"DIK_PERIOD", 0, "PERIOD"},
		{"DIK_SLASH", 0, "SLASH"},
		{"DIK_RSHIFT", 0, "RSHIFT"},
		{"DIK_MULTIPLY", 0, "MULTIPLY"},
		{"DIK_LALT", 0, "LALT"},
		{"DIK_SPACE", 0, "SPACE"},
		{"DIK_CAPITAL", 0, "CAPITAL"},
		{"DIK_F1", 0, "F1"},
		{"DIK_F2", 0, "F2"},
		{"DIK_F3", 0, "F3"},
		{"DIK_F4", 0, "F4"},
		{"DIK_F5", 0, "F5"},
		{"DIK_F6", 0, "F6"},
		{"DIK_F7", 0, "F7"},
		{"DIK_F8", 0, "F8"},
		{"DIK_F9", 0, "F9"},
		{"DIK_F10", 0, "F10"},
		{"DIK_NUMLOCK", 0, "NUMLOCK"},
		{"DIK_SCROLL", 0, "SCROLL"},
		{"DIK_NUMPAD7", 0, "NUMPAD7"},
		{"DIK_NUMPAD8", 0, "NUMPAD8"},
		{"DIK_NUMPAD9", 0, "NUMPAD9"},
		{"DIK_SUBTRACT", 0, "SUBTRACT"},
		{"DIK_NUMPAD4", 0, "NUMPAD4"},
		{"DIK_NUMPAD5", 0, "NUMPAD5"},
		{"DIK_NUMPAD6", 0, "NUMPAD6"},
		{"DIK_ADD", 0, "ADD"},
		{"DIK_NUMPAD1", 0, "NUMPAD1"},
		{"DIK_NUMPAD2", 0, "NUMPAD2"},
		{"DIK_NUMPAD3", 0, "NUMPAD3"},
		{"DIK_NUMPAD0", 0, "NUMPAD0"},
		{"DIK_DECIMAL", 0, "DECIMAL"},
		{"DIK_F11", 0, "F11"},
		{"DIK_F12", 0, "F12"},
		{"DIK_NEXTTRACK", 0, "NEXTTRACK"},
		{"DIK_NUMPADENTER", 0, "NUMPADENTER"},
		{"DIK_RCONTROL", 0, "RCONTROL"},
		{"DIK_MUTE", 0, "MUTE"},
		{"DIK_CALCULATOR", 0, "CALCULATOR"},
		{"DIK_PLAYPAUSE", 0, "PLAYPAUSE"},
		{"DIK_MEDIASTOP", 0, "MEDIASTOP"},
		{"DIK_VOLUMEDOWN", 0, "VOLUMEDOWN"},
		{"DIK_VOLUMEUP", 0, "VOLUMEUP"},
		{"DIK_WEBHOME", 0, "WEBHOME"},
		{"DIK_NUMPADCOMMA", 0, "NUMPADCOMMA"},
		{"DIK_DIVIDE", 0, "DIVIDE"},
		{"DIK_SYSRQ", 0, "SYSRQ"},
		{"DIK_RALT", 0, "RALT"},
		{"DIK_PAUSE", 0, "PAUSE"},
		{"DIK_HOME", 0, "HOME"},
		{"DIK_UP", 0, "UP"},
		{"DIK_PGUP", 0, "PGUP"},
		{"DIK_LEFT", 0, "LEFT"},
		{"DIK_RIGHT", 0, "RIGHT"},
		{"DIK_END", 0, "END"},
		{"DIK_DOWN", 0, "DOWN"},
		{"DIK_PGDN", 0, "PGDN"},
		{"DIK_INSERT", 0, "INSERT"},
		{"DIK_DELETE", 0, "DELETE"},
		{"DIK_LWIN", 0, "LWIN"},
		{"DIK_RWIN", 0, "RWIN"},
		{"DIK_APPS", 0, "APPS"},
		{"DIK_OEM", 0, "OEM"},
		// Cursor shapes.
		{"NORMAL", CURSOR_SHAPE_NORMAL},
		{"ATTACK", CURSOR_SHAPE_ATTACK},
		{"TARGET", CURSOR_SHAPE_TARGET},
		{"TALK", CURSOR_SHAPE_TALK},
		{"CANT_GO", CURSOR_SHAPE_CANT_GO},
		{"PICK", CURSOR_SHAPE_PICK},
		{"DOOR", CURSOR_SHAPE_DOOR},
		{"CHAIR", CURSOR_SHAPE_CHAIR},
		{"MAGIC", CURSOR_SHAPE_MAGIC},
		{"BUY", CURSOR_SHAPE_BUY},
		{"SELL", CURSOR_SHAPE_SELL},
		{"CAMERA_ROTATE", CURSOR_SHAPE_CAMERA_ROTATE},
		{"HSIZE", CURSOR_SHAPE_HSIZE},
		{"VSIZE", CURSOR_SHAPE_VSIZE},
		{"HVSIZE", CURSOR_SHAPE_HVSIZE},
		// Camera directions.
		{"CAMERA_TO_POSITIVE", 1},
		{"CAMERA_TO_NEGATIVE", -1},
		{"CAMERA_STOP", 0},
		// Feature flags: which optional game features this build carries (only the scripts read them).
		{"ENABLE_SWITCHBOT", 1},
		{"ENABLE_CHEQUE_SYSTEM", 1},
		{"FAST_EQUIP_DORNAVE", 1},
		{"ENABLE_COSTUME_SYSTEM", 1},
		{"ENABLE_CUBE_RENEWAL_DORNAVE", 1},
		{"ENABLE_NEW_TARGET_UI", 1},
		{"ENABLE_CONQUEROR_LEVEL", 0},
		{"ENABLE_MOUSEWHEEL_EVENT", 0},
		{"ENABLE_MESSENGER_TEAM", 1},
		{"WJ_NEW_DROP_DIALOG", 1},
		{"ENABLE_ITEM_DELETE_SYSTEM", 1},
		{"ENABLE_EXTEND_INVEN_SYSTEM", 1},
		{"ENABLE_SORT_INVEN", 0},
		{"__HIGHLIGHT_SYSTEM__", 1},
		{"BL_TRANSMUTATION_SYSTEM", 1},
		{"ENABLE_UI_TAB_FOCUS_SYSTEM", 1},
		{"__BL_HIDE_EFFECT__", 1},
		{"WJ_MULTI_TEXTLINE", 1},
		{"ENABLE_PRIVATESHOP_SEARCH_SYSTEM", 1},
		{"ENABLE_KILLCOUNTER", 1},
		{"WAR_SYSTEM", 1},
		{"GUILDWAR_SYSTEM", 1},
		{"ENABLE_RTT_STATISTICS", 1},
		{"ENABLE_LONCA_GERISAYIM_AND_CIT", 1},
		{"ADVANCED_GUILD_WARS", 1},
		{"ARENA_SYSTEM", 1},
		{"DUEL_SYSTEM", 1},
		{"ENABLE_VIEW_TARGET_PLAYER_HP", 1},
		{"ENABLE_VIEW_TARGET_DECIMAL_HP", 1},
		{"ENABLE_MESSENGER_BLOCK", 1},
		{"ENABLE_AI_DESTEK", 1},
		{"ENABLE_DICE", 1},
		{"ENABLE_PVP_CAMERA_MODE", 1},
		{"ENABLE_SANALEVREN", 1},
		{"ENABLE_SOULBIND_SYSTEM", 1},
		{"ENABLE_ENERGY_SYSTEM", 0},
		{"DBONE_EFFECTS", 1},
		{"ENABLE_DRAGON_SOUL_SYSTEM", 1},
		{"ENABLE_NEW_EQUIPMENT_SYSTEM", 1},
		{"ENABLE_SHOW_CHEST_DROP", 1},
		{"__BL_MOUSE_WHEEL_TOP_WINDOW__", 1},
		{"ENABLE_USER_SECURITY_GUARD", 1},
		{"USE_OPENID", 0},
		{"OPENID_TEST", 0},
	};
	// Adding or removing a row without changing the count in the header stops the build here.
	// Without this check a larger count would make the copy loop read past the last row, and a
	// smaller one would drop rows from the end.
	static_assert(sizeof(c_akSources) / sizeof(c_akSources[0]) == APP_MODULE_CONSTANT_COUNT);

	// Linear search by exact, case-sensitive name; the first match wins. It runs once for each
	// DIK_ row while the table is built, so later requests do not pay for it.
	int FindScanCode(const char* c_szKeyName)
	{
		size_t nCount = 0;
		const platform::SKeyCodeEntry* c_pkTable = platform::GetKeyCodeTable(&nCount);
		for (size_t i = 0; i < nCount; ++i)
			if (std::strcmp(c_pkTable[i].c_szName, c_szKeyName) == 0)
				return c_pkTable[i].byScanCode;
		// A key name the platform's table lacks gives KEY_SCAN_NONE, and the constant still exists
		// under its name.
		return platform::KEY_SCAN_NONE;
	}

	// The resolved form of the rows. Doing the work in the constructor means the static object is
	// complete before a caller can see it.
	struct SConstantTable
	{
		SAppModuleConstant akConstants[APP_MODULE_CONSTANT_COUNT];
		SConstantTable()
		{
			for (size_t i = 0; i < APP_MODULE_CONSTANT_COUNT; ++i)
			{
				const SConstantSource& c_rkSource = c_akSources[i];
				// Only the number is worked out; the name pointer is passed on as it is, since it
				// points to a string literal. VK_LEFT gives 37 directly, DIK_Q the scan code
				// listed under Q.
				akConstants[i] = {c_rkSource.c_szName,
				                  c_rkSource.c_szKeyName ? FindScanCode(c_rkSource.c_szKeyName) : c_rkSource.iValue};
			}
		}
	};
}

const SAppModuleConstant* GetAppModuleConstants(size_t* pnCount)
{
	// Built on the first call and kept for the rest of the run, so the returned pointer stays
	// valid and later calls give the same one.
	static const SConstantTable s_kTable;
	if (pnCount)
		*pnCount = APP_MODULE_CONSTANT_COUNT;
	return s_kTable.akConstants;
}

void AddAppModuleConstants(PyObject* poModule)
{
	// A null module is ignored before the table is even requested.
	if (!poModule)
		return;
	size_t nCount = 0;
	const SAppModuleConstant* c_pkConstants = GetAppModuleConstants(&nCount);
	for (size_t i = 0; i < nCount; ++i)
		PyModule_AddIntConstant(poModule, c_pkConstants[i].c_szName, c_pkConstants[i].iValue);
}
