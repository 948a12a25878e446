#pragma once
// The local player: the main character, its target and its per-frame update. Without a main
// character its position is the application's world centre.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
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

	// ---- What the game-phase packets and server commands store (game/PythonPlayerGameWorld.cpp)
	enum
	{
		POINT_STAMINA         = 9,
		POINT_ENERGY          = 128,
		POINT_ENERGY_END_TIME = 129,
		STATUS_COUNT          = 255,
	};
	// A status point below 255 (GetStatus reads it back); another number writes "Set Status
	// Type Error" and changes nothing.
	void           SetStatus(uint32_t dwType, int32_t iValue);
	void           SetRace(uint32_t dwRace)            { m_dwRace = dwRace; }
	uint32_t       GetRace() const                     { return m_dwRace; }
	// The main character's instance: the character manager's instance of the main VID, or null.
	CInstanceBase* GetMainCharacterInstance() const;
	// The server's target point: kept, marked set and stamped; with a main character the compass
	// effect shows at it, turned towards the point.
	void SetTargetDirection(int32_t iX, int32_t iY);
	bool GetTargetDirection(int32_t* piX, int32_t* piY) const;	// false until one was set
	void SetComboSkillFlag(int iFlag)                 { m_iComboSkillFlag = iFlag; }
	int  GetComboSkillFlag() const                    { return m_iComboSkillFlag; }
	void SetObserverMode(bool bOn)                    { m_bObserverMode = bOn; }
	bool IsObserverMode() const                       { return m_bObserverMode; }
	void SetSanalEvrenMode(bool bOn)                  { m_bSanalEvrenMode = bOn; }
	bool IsSanalEvrenMode() const                     { return m_bSanalEvrenMode; }
	void SetDiceMode(bool bOn)                        { m_bDiceMode = bOn; }
	bool IsDiceMode() const                           { return m_bDiceMode; }
	void StartStaminaConsume(int iRate, int iStamina);	// consuming; point 9 = the stamina
	void StopStaminaConsume(int iStamina);				// not consuming; point 9 = the stamina
	bool IsConsumingStamina() const                   { return m_bStaminaConsume; }
	void SetMobileFlag(bool bOn)                      { m_bMobileFlag = bOn; }
	bool GetMobileFlag() const                        { return m_bMobileFlag; }
	void BINARY_CheckGameButton(bool) {}				// no game buttons are kept yet
	// ---------------------------------------------------------------------------------------

private:
	void __RestoreCursorAfterRotation();

	std::string m_strName;
	uint32_t    m_dwMainCharacterIndex = 0;
	uint32_t    m_dwTargetVID          = 0;
	bool        m_bCameraMode          = false;
	float       m_fMinClickDistance    = 40.0f;
	uint32_t    m_dwPickEffectID       = 0;

	int32_t     m_aiStatus[STATUS_COUNT] = {};
	uint32_t    m_dwRace               = 0;
	int32_t     m_iTargetDirectionX    = 0;
	int32_t     m_iTargetDirectionY    = 0;
	bool        m_bTargetDirection     = false;
	uint32_t    m_dwTargetDirectionTime = 0;
	int         m_iComboSkillFlag      = 0;
	bool        m_bObserverMode        = false;
	bool        m_bSanalEvrenMode      = false;
	bool        m_bDiceMode            = false;
	bool        m_bStaminaConsume      = false;
	int         m_iStaminaConsumeRate  = 0;
	bool        m_bMobileFlag          = false;
};
