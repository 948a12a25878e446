/*
 * Builds a self-contained player world for a test and turns what the player does into text lines
 * that can be compared. A test creates CPlayerWorld, adds items, skills and characters, drives
 * m_kPlayer, then takes the lines from m_kStream and m_kNotes. Taking empties the list, so each
 * check sees only what happened since the one before. The event handler is a singleton that
 * outlives any one world, so it is reset at both ends of a world's life.
 */
#pragma once
// What the player tests stand on: the character world, a game stream that writes down every
// request the player makes (one line each, as "Target 7"), the notifications to the game window
// and the game handler written down the same way ("window OnCannotShot(1, EMPTY_ARROW)"), the
// item table with the test's items and the skill tables written by the skill file writer.
#include "tests/game/CharacterHarness.h"

#include "game/ItemManager.h"
#include "game/PythonPlayer.h"
#include "game/PythonPlayerEventHandler.h"
#include "game/PythonSkill.h"
#include "net/AbstractGameStream.h"
#include "tools/k4proto/ProtoWriter.h"
#include "tools/k4proto/SkillFiles.h"

#include <string>
#include <vector>

namespace playertest
{
	// Stands in for the network: requests become text in call order and report success, unless a
	// test changes one of the public switches below.
	class CRecordingStream : public IAbstractGameStream
	{
	public:
		void SetLoginKey(uint32_t) override {}
		void ClearLoginSecrets() override {}
		bool ConnectToGameServer(const char*, int) override { return false; }

		bool IsGamePhase() override { return m_bGamePhase; }
		// A round trip of 0 means no measurement: the call fails and leaves *pdwMs untouched.
		bool GetTcpRoundTrip(uint32_t* pdwMs) override { if (!m_dwRoundTrip) return false; *pdwMs = m_dwRoundTrip; return true; }
		void ResetOnGameLeave() override { Note("ResetOnGameLeave"); }

		bool SendCharacterStatePacket(float fX, float fY, float fZ, float fRotation, uint32_t eFunc, uint32_t uArg) override
		{ return Note("State " + N(fX) + " " + N(fY) + " " + N(fZ) + " " + N(fRotation) + " " + std::to_string(eFunc) + " " + std::to_string(uArg)); }
		bool SendTargetPacket(uint32_t dwVID) override { return Note("Target " + std::to_string(dwVID)); }
		// std::to_string promotes the uint8_t to int, so type 0 is written as "0" and not as a raw
		// character.
		bool SendBattleAttackPacket(uint8_t byType, uint32_t dwVID) override { return Note("Attack " + std::to_string(byType) + " " + std::to_string(dwVID)); }
		bool SendFlyTargetingPacket(uint32_t dwVID, float, float, float) override { return Note("FlyTarget " + std::to_string(dwVID)); }
		// Only X and Y are written; the height is dropped, so a test can't check it here.
		bool SendAddFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float) override { return Note("AddFlyTarget " + std::to_string(dwVID) + " " + N(fX) + " " + N(fY)); }
		bool SendShootPacket(uint8_t byType) override { return Note("Shoot " + std::to_string(byType)); }
		bool SendUseSkillPacket(uint32_t dwSkill, uint32_t dwVID) override { return Note("UseSkill " + std::to_string(dwSkill) + " " + std::to_string(dwVID)); }
		bool SendGuildUseSkillPacket(uint32_t dwSkill, uint32_t dwVID) override { return Note("GuildSkill " + std::to_string(dwSkill) + " " + std::to_string(dwVID)); }
		bool SendItemUsePacket(uint8_t byWindow, uint16_t wCell) override { return Note("ItemUse " + std::to_string(byWindow) + " " + std::to_string(wCell)); }
		bool SendItemPickUpPacket(uint32_t dwID) override { return Note("PickUp " + std::to_string(dwID)); }
		bool SendItemPickUpMultiPacket(const uint32_t* c_pdwVIDs, size_t uCount) override
		{
			// VIDs 5 and 9 give "PickUpMany 5 9"; a count of 0 leaves the bare word.
			std::string str = "PickUpMany";
			for (size_t i = 0; i < uCount; ++i)
				str += " " + std::to_string(c_pdwVIDs[i]);
			return Note(str);
		}
		bool SendOnClickPacket(uint32_t dwVID) override { return Note("OnClick " + std::to_string(dwVID)); }
		bool SendQuickSlotAddPacket(uint8_t bySlot, uint8_t byType, uint16_t wPos) override
		{ return Note("QuickSlotAdd " + std::to_string(bySlot) + " " + std::to_string(byType) + " " + std::to_string(wPos)); }
		// Note comes first so that the request is written down even when m_bDelSucceeds makes the
		// call fail.
		bool SendQuickSlotDelPacket(uint16_t wSlot) override { return Note("QuickSlotDel " + std::to_string(wSlot)) && m_bDelSucceeds; }
		bool SendQuickSlotSwapPacket(uint8_t byA, uint8_t byB) override { return Note("QuickSlotSwap " + std::to_string(byA) + " " + std::to_string(byB)); }
		bool SendFishingPacket(int iDirection) override { return Note("Fishing " + std::to_string(iDirection)); }
		bool SendChatPacket(const char* c_sz, uint8_t byType) override { return Note(std::string("Chat ") + c_sz + " " + std::to_string(byType)); }
		bool SendSyncPositionPacket(const SSyncPositionElement* c_pk, size_t uCount) override
		{
			// Each element adds VID:start->destination, so VID 2 going from 100,200 to 300,400
			// gives "SyncPosition 2:100,200->300,400".
			std::string str = "SyncPosition";
			for (size_t i = 0; i < uCount; ++i)
				str += " " + std::to_string(c_pk[i].dwVID) + ":" + std::to_string(c_pk[i].lStartX) + "," + std::to_string(c_pk[i].lStartY) + "->" +
				       std::to_string(c_pk[i].lDestX) + "," + std::to_string(c_pk[i].lDestY);
			return Note(str);
		}

		std::vector<std::string> Take() { return std::exchange(m_vecSent, {}); }
		// The requests without the character states the main actor's events sent.
		std::vector<std::string> TakeRequests()
		{
			std::vector<std::string> vec;
			// Take empties the whole list, so the state lines skipped here are gone for a later
			// Take as well. rfind with position 0 matches only at the start of the line.
			for (std::string& rstr : Take())
				if (rstr.rfind("State ", 0) != 0)
					vec.push_back(std::move(rstr));
			return vec;
		}
		bool        m_bGamePhase   = true;
		bool        m_bDelSucceeds = true;
		uint32_t    m_dwRoundTrip  = 0;

	private:
		// %g keeps six significant digits and drops trailing zeros: 100.0f becomes "100", 1.5f
		// "1.5", and 1234567.0f "1.23457e+06".
		static std::string N(float f) { char sz[32]; std::snprintf(sz, sizeof(sz), "%g", double(f)); return sz; }
		// Returns true so that a Send method can record and report success in one expression.
		bool Note(const std::string& c_rstr) { m_vecSent.push_back(c_rstr); return true; }
		std::vector<std::string> m_vecSent;
	};

	// The notifications, while it lives.
	class CNotifications
	{
	public:
		CNotifications()
		{
			// The lambda holds this, so the object must stay where it is until the destructor
			// removes the recorder. No brackets are added here; the argument text brings its own.
			CPythonPlayer::SetNotifyRecorder([this](const char* c_szObject, const char* c_szMethod, const std::string& c_rstrArgs)
			                                 { m_vecLines.push_back(std::string(c_szObject) + " " + c_szMethod + c_rstrArgs); });
		}
		~CNotifications() { CPythonPlayer::SetNotifyRecorder(nullptr); }
		std::vector<std::string> Take() { return std::exchange(m_vecLines, {}); }

	private:
		std::vector<std::string> m_vecLines;
	};

	// The player's world: characters, the stream, the notes, items and skills, the player with a
	// main character (VID 1, race 1, a player) when asked for.
	class CPlayerWorld
	{
	public:
		CPlayerWorld()
		{
			CPythonPlayerEventHandler::GetSingleton().Reset();
		}
		// The body runs before any member is destroyed, so the player and the characters still
		// exist while the tables are emptied.
		~CPlayerWorld()
		{
			m_kItems.Destroy();
			m_kSkills.Destroy();
			CPythonPlayerEventHandler::GetSingleton().Reset();
		}

		void AddItem(uint32_t dwVnum, uint8_t byType, uint8_t bySubType, uint32_t dwAntiFlags = 0)
		{
			SItemTable kItem = ProtoWriter::MakeItem(dwVnum, "item", "item", byType, bySubType);
			kItem.dwAntiFlags = dwAntiFlags;
			m_kItems.FindOrCreateItemData(dwVnum)->SetRecord(kItem);
		}

		// Registers skill records: one description line and one table line each.
		bool AddSkills(const std::vector<SSkillDescRecord>& c_rvecDesc, const std::vector<SSkillTableRecord>& c_rvecTable)
		{
			const std::string c_strDesc = WriteSkillDesc(c_rvecDesc), c_strTable = WriteSkillTable(c_rvecTable);
			// The table is registered only if the descriptions were accepted; false means either
			// step failed.
			return m_kSkills.RegisterSkillDescFromMemory("SkillDesc.txt", c_strDesc.data(), uint32_t(c_strDesc.size())) &&
			       m_kSkills.RegisterSkillTableFromMemory("SkillTable.txt", c_strTable.data(), uint32_t(c_strTable.size()));
		}

		CInstanceBase* SpawnMain(int32_t lX = 0, int32_t lY = 0)
		{
			auto kRecord = chartest::CCharacterWorld::Record(1, lX, lY);
			kRecord.m_stName = "Oyuncu";
			CInstanceBase* pk = m_kCharacters.Spawn(kRecord);
			// The index must equal the VID given to Record above. If the spawn fails, no main
			// character is set and the caller gets null.
			if (pk)
				m_kPlayer.SetMainCharacterIndex(1);
			return pk;
		}
		// Two frames of the characters: their body spheres follow the transform of the frame before.
		void Settle()
		{
			// The harness takes in the characters present now, keyed by VID, so call Settle after
			// spawning; later ones need another call.
			chartest::CHarness kHarness(m_kCharacters);
			for (const auto& c_rk : m_kCharacters.Manager().GetInstances())
				kHarness.Add(std::to_string(c_rk.first), *c_rk.second);
			kHarness.Run(2);
		}
		// Race 101 with the enemy type; SpawnPlayer below leaves both to Record's defaults, as
		// SpawnMain does.
		CInstanceBase* SpawnWolf(uint32_t dwVID, int32_t lX, int32_t lY)
		{
			return m_kCharacters.Spawn(chartest::CCharacterWorld::Record(dwVID, lX, lY, CActorInstance::TYPE_ENEMY, 101));
		}
		CInstanceBase* SpawnPlayer(uint32_t dwVID, int32_t lX, int32_t lY)
		{
			return m_kCharacters.Spawn(chartest::CCharacterWorld::Record(dwVID, lX, lY));
		}

		// Members are destroyed in reverse order, so the order here matters: the player goes
		// first, while the notes, stream, skills, items and characters are still alive.
		chartest::CCharacterWorld m_kCharacters;
		CItemManager              m_kItems;
		CPythonSkill              m_kSkills;
		CRecordingStream          m_kStream;
		CNotifications            m_kNotes;
		CPythonPlayer             m_kPlayer;
	};
}
