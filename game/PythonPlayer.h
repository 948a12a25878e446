#pragma once
// The local player: the main character, its target and its per-frame update. Without a main
// character its position is the application's world centre.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <set>
#include <string>

class CInstanceBase;

class CPythonPlayer : public CSingleton<CPythonPlayer>
{
public:
	CPythonPlayer();
	~CPythonPlayer() override;

	void Update();

	// The whole local state back to a new player (the name and the main character index too).
	void               Clear();
	void               SetName(const char* c_szName);
	const std::string& GetName() const { return m_strName; }
	// The main VID; the character manager's main instance becomes the instance of that VID.
	void               SetMainCharacterIndex(uint32_t dwVID);
	uint32_t           GetMainCharacterIndex() const { return m_dwMainCharacterIndex; }
	// One status point (1 is the level); 0 for an index of 255 or more and for points the
	// server has not sent. The guild id of the main instance, -1 without one.
	uint32_t           GetStatus(uint32_t dwType) const;
	int32_t            GetGuildID() const;

	// The main character's position; without one, the application's world centre
	// (IAbstractApplication), or (0, 0, 0) without an application.
	void GetMainCharacterPosition(float* x, float* y, float* z) const;
	bool HasMainCharacter() const;                  // false

	// The camera mode (player.GetCameraMode; chr.SetMainInstance sets it): while on, the
	// character manager removes no far character and the display limit is off.
	void     SetCameraMode(bool bOn)          { m_bCameraMode = bOn; }
	bool     GetCameraMode() const            { return m_bCameraMode; }
	// The target VID (0 none); the display limit never hides the target.
	void     SetTargetVID(uint32_t dwVID)     { m_dwTargetVID = dwVID; }
	uint32_t GetTargetVID() const             { return m_dwTargetVID; }

	void SetClickedTarget(uint32_t dwVID);
	void SetPCTargetBoard(uint32_t dwVID);

	// The camera-rotation mouse button: 1 down starts the current camera's drag at the mouse
	// position (the cursor turns into the rotation cursor and, with a system cursor, hides);
	// 0 up ends it, gives the normal cursor back and, when the camera did not turn, picks the
	// character under the cursor as the clicked target. Other states and no camera: nothing.
	// The cursor and the map are the application's (IAbstractApplication); without one there
	// is no cursor to change and no map, and only the drag remains.
	void OnCameraRotationButton(int iState);
	// Ends the drag and gives the normal cursor back (player.ResetCameraRotation).
	void ResetCameraRotation();

	// ---- The ground click ----------------------------------------------------------------
	enum
	{
		EFFECT_PICK = 0,	// the ground-click effect: the one slot of the player's effect table
	};
	// Registers the effect file with the effect manager as the slot's effect; any other slot
	// writes an error line and changes nothing. False also when the file can't be registered.
	bool RegisterEffect(uint32_t eEft, const char* c_szFileName);
	uint32_t GetPickEffectID() const { return m_dwPickEffectID; }
	// The ground item under the cursor: none can be picked yet (no ground items here), false.
	bool __GetPickedItemID(uint32_t* pdwVID) const;
	// A click on the ground at the pixel point: a point at least the minimum click distance
	// (40) from the instance walks it there and, when the walk starts, shows the pick effect.
	// False when nothing moved.
	bool __OnClickGround(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition);
	// The pick effect at the pixel point (y negated into the world), turned (0, 0, 1); the
	// effect's instance index, 0 when there is no effect or no effect manager.
	uint32_t __ShowPickedEffect(const SVector3& c_rkPixelPosition);
	// ---------------------------------------------------------------------------------------

	// ---- What the game stream's character handlers store and read back ----------------
	// The main character is the VID the player was told (0 is none, never the main one).
	bool           IsMainCharacterIndex(uint32_t dwVID) const { return dwVID != 0 && dwVID == m_dwMainCharacterIndex; }
	CInstanceBase* GetMainCharacterInstance() const;			// the character manager's, or null
	void           SetRace(uint32_t dwRace)                 { m_dwRace = dwRace; }
	uint32_t       GetRace() const                          { return m_dwRace; }
	void           SetTarget(uint32_t dwVID, bool bForce)   { (void)bForce; m_dwTargetVID = dwVID; }
	// A character changed: counted for the target board while it is the target.
	void           NotifyCharacterUpdate(uint32_t dwVID)    { m_dwLastNotifiedVID = dwVID; }
	uint32_t       GetLastNotifiedVID() const               { return m_dwLastNotifiedVID; }
	void           SetComboSkillFlag(int iFlag)             { m_iComboSkillFlag = iFlag; }
	int            GetComboSkillFlag() const                { return m_iComboSkillFlag; }
	enum { WEAPON_POWER_COUNT = 5 };
	void           SetWeaponPower(const int32_t (&c_raiPower)[WEAPON_POWER_COUNT]);
	int32_t        GetWeaponPower(int i) const              { return i >= 0 && i < WEAPON_POWER_COUNT ? m_aiWeaponPower[i] : 0; }
	// The vnum at an item cell; 0 while the player holds no items.
	uint32_t       GetItemIndex(uint8_t byWindow, uint16_t wCell) const { (void)byWindow; (void)wCell; return 0; }
	void           SetAutoAttackTargetVID(uint32_t dwVID)   { m_dwAutoAttackTargetVID = dwVID; }
	uint32_t       GetAutoAttackTargetVID() const           { return m_dwAutoAttackTargetVID; }
	void           DisableToggleSkills(uint32_t dwFirstSlot) { (void)dwFirstSlot; }	// no skill is active yet
	void           ClearSkillCoolTimes()                    { ++m_dwCoolTimeClears; }
	uint32_t       GetCoolTimeClearCount() const            { return m_dwCoolTimeClears; }
	// The PvP relations of the main character: challenged, revenge and cannot-fight VIDs.
	std::set<uint32_t>& GetChallengeSet()                   { return m_kSetChallenge; }
	std::set<uint32_t>& GetRevengeSet()                     { return m_kSetRevenge; }
	std::set<uint32_t>& GetCantFightSet()                   { return m_kSetCantFight; }
	// ---------------------------------------------------------------------------------------

private:
	void __RestoreCursorAfterRotation();

	std::string m_strName;
	uint32_t    m_dwMainCharacterIndex = 0;
	uint32_t    m_dwTargetVID          = 0;
	bool        m_bCameraMode          = false;
	float       m_fMinClickDistance    = 40.0f;
	uint32_t    m_dwPickEffectID       = 0;
	uint32_t    m_dwRace               = 0;
	uint32_t    m_dwLastNotifiedVID    = 0;
	int         m_iComboSkillFlag      = 0;
	int32_t     m_aiWeaponPower[WEAPON_POWER_COUNT] = {};
	uint32_t    m_dwAutoAttackTargetVID = 0;
	uint32_t    m_dwCoolTimeClears     = 0;
	std::set<uint32_t> m_kSetChallenge;
	std::set<uint32_t> m_kSetRevenge;
	std::set<uint32_t> m_kSetCantFight;
};
