#pragma once
// The `quest` script module over the quest list (game/PythonQuest.h): five methods and
// QUEST_MAX_NUM. A position outside the list raises "Failed to find quest by index %d", a
// missing or mistyped argument the bad-argument error.
void InitQuestModule();
