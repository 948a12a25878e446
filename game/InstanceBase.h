#pragma once
// A character instance as the world sees it until the characters are built: the actor that
// carries it and its move destination. The world's collision step reads the actor's body and
// turns a blocked move back into the actor's place through MoveToDestPosition.
#include "graphics/GraphicMath.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CActorInstance;

using TColor4 = std::array<float, 4>;	// r, g, b, a in 0..1

// Races 14201 to 14204: anchored objects (no affects, no name tag).
inline bool IsAnchoredObjectRaceNumber(uint32_t dwRace) { return dwRace >= 14201 && dwRace <= 14204; }

class CInstanceBase
{
public:
	explicit CInstanceBase(CActorInstance* pkActor = nullptr) : m_pkActor(pkActor) {}
	virtual ~CInstanceBase() = default;

	CActorInstance* GetGraphicThingInstancePtr() const { return m_pkActor; }
	void            GetPixelPosition(SVector3* pkPixelPosition) const;	// (x, -y, z) of the actor; 0 without one
	// Heads for the pixel position; the walk itself comes with the characters, so the stand-in
	// only keeps the destination.
	virtual bool    MoveToDestPosition(const SVector3& c_rkPixelPosition);
	const SVector3& GetDestPixelPosition() const { return m_kDestPixelPosition; }

	// What the name tag reads of the instance: the stored values (the stand-in's setters store).
	uint32_t           GetVirtualID() const                 { return m_dwVirtualID; }
	void               SetVirtualID(uint32_t dwVID)         { m_dwVirtualID = dwVID; }
	uint32_t           GetRace() const                      { return m_dwRace; }
	void               SetRace(uint32_t dwRace)             { m_dwRace = dwRace; }
	uint32_t           GetLevel() const                     { return m_dwLevel; }
	void               SetLevel(uint32_t dwLevel)           { m_dwLevel = dwLevel; }
	uint32_t           GetGuildID() const                   { return m_dwGuildID; }
	uint32_t           GetRankPoints() const                { return m_dwRankPoints; }
	void               SetRankPoints(uint32_t dwPoints)     { m_dwRankPoints = dwPoints; RefreshTextTail(); }
	int32_t            GetAlignment() const                 { return m_iAlignment; }
	void               SetAlignment(int32_t iAlignment)     { m_iAlignment = iAlignment; RefreshTextTail(); }
	uint8_t            GetPKMode() const                    { return m_byPKMode; }
	void               SetPKMode(uint8_t byPKMode)          { m_byPKMode = byPKMode; }
	bool               IsVerified() const                   { return m_byVerified != 0; }
	void               SetVerified(uint8_t byVerified);
	bool               IsPC() const                         { return m_bIsPC; }
	void               SetPC(bool bIsPC)                    { m_bIsPC = bIsPC; }
	bool               IsMountingHorse() const              { return m_byMounting != 0; }
	void               SetMounting(uint8_t byMounting)      { m_byMounting = byMounting; }
	const std::string& GetNameString() const                { return m_strName; }
	void               SetName(const char* c_szName)        { m_strName = c_szName ? c_szName : ""; }
	TColor4            GetNameColor() const                 { return m_kNameColor; }
	void               SetNameColor(const TColor4& c_rkColor) { m_kNameColor = c_rkColor; }
	int                GetAlignmentGrade() const;			// 0..10 from the alignment
	TColor4            GetTitleColor() const;				// the grade's title colour
	bool               CanPickInstance() const;			// the actor is shown and not hidden
	bool               IsHiddenByDisplayLimit() const       { return m_bHiddenByDisplayLimit; }
	void               SetHiddenByDisplayLimit(bool bHidden) { m_bHiddenByDisplayLimit = bHidden; }

	static bool RegisterTitleColor(uint32_t uGrade, float r, float g, float b);	// false above grade 10
	static void RegisterTitleName(uint32_t uGrade, const char* c_szName);		// a grade keeps its first text
	static bool GetTitleName(uint32_t uGrade, std::string* pstrName);			// false: no text for the grade
	static void ClearTitles();

	// Name tag
	struct STextTailState
	{
		uint32_t dwGuildID   = 0;
		uint32_t dwLevel     = 0;
		uint32_t dwRace      = 0;
		uint32_t dwRankPoints = 0;
		uint8_t  byVerified  = 0;
		uint8_t  byFakeShop  = 0;	// PK mode 11
		uint8_t  byMounted   = 0;
		uint8_t  byHasHeight = 0;	// the model's height is above 0
		bool operator==(const STextTailState&) const = default;
	};
	void AttachTextTail();
	void DetachTextTail();
	void RefreshTextTail();
	void RefreshTextTailOf()                                { RefreshTextTail(); }
	void ChangeGuild(uint32_t dwGuildID, bool bForce = false);
	void SetLevelText(uint32_t dwLevel);
	void UpdateRankFlag(uint32_t dwRankPoints, uint32_t dwLevel);
	bool IsTextTailAttached() const                         { return m_dwTextTailAttached != 0; }
	const STextTailState& GetTextTailState() const          { return m_kTextTailState; }
	// The band of the rank flag for the points: image file, text and colour; false below 500
	// (points of 9500 and more give an empty image and text).
	static bool GetRankFlag(uint32_t dwRankPoints, std::string* pstrImage, std::string* pstrText, float* pfColor);

private:
	STextTailState __MakeTextTailState() const;
	void           __ApplyShopOrGuild();

	CActorInstance* m_pkActor = nullptr;
	SVector3        m_kDestPixelPosition{0.0f, 0.0f, 0.0f};

	uint32_t    m_dwVirtualID  = 0;
	uint32_t    m_dwRace       = 0;
	uint32_t    m_dwLevel      = 0;
	uint32_t    m_dwGuildID    = 0;
	uint32_t    m_dwRankPoints = 0;
	int32_t     m_iAlignment   = 0;
	uint8_t     m_byPKMode     = 0;
	uint8_t     m_byVerified   = 0;
	uint8_t     m_byMounting   = 0;
	bool        m_bIsPC        = false;
	bool        m_bHiddenByDisplayLimit = false;
	std::string m_strName;
	TColor4     m_kNameColor{1.0f, 1.0f, 1.0f, 1.0f};

	// Name tag
	STextTailState m_kTextTailState;
	uint32_t       m_dwTextTailAttached = 0;
};
