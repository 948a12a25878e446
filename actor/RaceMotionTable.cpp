/*
 * Maps the motion names used in motion lists to motion indices through one hash table. The table
 * is built by the first lookup and is read-only afterwards. Several spellings can share an index,
 * and a failed lookup leaves the caller's index unchanged.
 */
#include "actor/RaceMotionTable.h"

#include <unordered_map>

namespace
{
	const std::unordered_map<std::string, uint16_t>& GetMotionNameTable()
	{
		// The lambda runs once, when the static is initialised, and the language makes concurrent
		// first calls wait for it.
		static const std::unordered_map<std::string, uint16_t> s_kTable = [] {
			std::unordered_map<std::string, uint16_t> k;
			struct SRow { std::initializer_list<const char*> kNames; uint16_t wIndex; };
			const SRow c_akRows[] = {
				{{"WAIT", "WAIT1", "WAIT2"}, MOTION_WAIT},
				{{"WALK", "WALK1", "WALK2"}, MOTION_WALK},
				{{"RUN", "RUN1", "RUN2"}, MOTION_RUN},
				{{"FRONT_DAMAGE", "FRONT_DAMAGE1", "FRONT_DAMAGE2", "FRONT_DAMAGE3"}, MOTION_DAMAGE},
				{{"FRONT_KNOCKDOWN", "FRONT_KNOCKDOWN1"}, MOTION_DAMAGE_FLYING},
				{{"FRONT_STANDUP", "FRONT_STANDUP1"}, MOTION_STAND_UP},
				{{"BACK_DAMAGE", "BACK_DAMAGE1"}, MOTION_DAMAGE_BACK},
				{{"BACK_KNOCKDOWN", "BACK_KNOCKDOWN1"}, MOTION_DAMAGE_FLYING_BACK},
				{{"BACK_STANDUP", "BACK_STANDUP1"}, MOTION_STAND_UP_BACK},
				{{"DEAD", "FRONT_DEAD", "FRONT_DEAD1", "FRONT_DEAD2"}, MOTION_DEAD},
				{{"BACK_DEAD", "BACK_DEAD1", "BACK_DEAD2"}, MOTION_DEAD_BACK},
				{{"NORMAL_ATTACK", "NORMAL_ATTACK1", "NORMAL_ATTACK2"}, MOTION_NORMAL_ATTACK},
				{{"COMBO_ATTACK"}, MOTION_COMBO_ATTACK_1},
				{{"COMBO_ATTACK1"}, MOTION_COMBO_ATTACK_2},
				{{"COMBO_ATTACK2"}, MOTION_COMBO_ATTACK_3},
				{{"SPAWN"}, MOTION_SPAWN},
				{{"STOP"}, MOTION_STOP},
			};
			// emplace ignores a name that is already present, so if a name were listed twice the
			// earlier row would win.
			for (const SRow& c_rkRow : c_akRows)
				for (const char* c_szName : c_rkRow.kNames)
					k.emplace(c_szName, c_rkRow.wIndex);
			const char* const c_aszSpecial[] = {"SPECIAL", "SPECIAL1", "SPECIAL2", "SPECIAL3", "SPECIAL4", "SPECIAL5"};
			// The indices follow the array order: "SPECIAL" gives 33 and "SPECIAL5" gives 38.
			// Reordering the names would change their motions.
			for (uint16_t i = 0; i < 6; ++i)
				k.emplace(c_aszSpecial[i], uint16_t(MOTION_SPECIAL_1 + i));
			const char* const c_aszSkill[] = {"SKILL1", "SKILL2", "SKILL3", "SKILL4", "SKILL5"};
			// Here the numbering starts at "SKILL1", which gives 171, and ends with "SKILL5" at
			// 175.
			for (uint16_t i = 0; i < 5; ++i)
				k.emplace(c_aszSkill[i], uint16_t(MOTION_SKILL_LIST_1 + i));
			return k;
		}();
		return s_kTable;
	}
}

bool GetMotionIndexByName(const std::string& c_rstrName, uint16_t* pwIndex)
{
	const auto& c_rkTable = GetMotionNameTable();
	auto it = c_rkTable.find(c_rstrName);
	if (it == c_rkTable.end())
		return false;
	*pwIndex = it->second;
	return true;
}
