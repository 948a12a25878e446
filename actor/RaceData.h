#pragma once
// One race: the model files of its shapes and hairs, the bones its parts hang on, the spheres,
// effects and objects attached to it, its smoke effects, and its motions by mode and index with
// their random variants, combo tables and normal attacks. Filled from its race definition
// (".msm"), its motion list and the character module; then shared read-only by the race's actors.
#include "actor/RaceDataTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGraphicThing;
class CRaceMotionData;

class CRaceData
{
public:
	enum
	{
		SMOKE_NUM          = 4,
		PART_MAX_NUM       = 5,
		MAX_MOTION_VARIANT = 256,	// the motion key holds 8 bits of variant
		MAX_COMBO_SLOTS    = 65535,
	};

	struct SSkin
	{
		uint32_t    m_ePart = 0;
		std::string m_stSrcFileName;	// slashes stored as backslashes
		std::string m_stDstFileName;
	};

	struct SShapeData
	{
		std::string        m_stModelFileName;
		std::vector<SSkin> m_kVct_kSkin;
	};

	struct SMotion
	{
		uint8_t          byPercentage = 0;
		CGraphicThing*   pMotion      = nullptr;
		CRaceMotionData* pMotionData  = nullptr;	// the race's own; back to its pool with the race
	};
	using TMotionVector = std::vector<SMotion>;
	using TMotionVectorMap = std::map<uint16_t, TMotionVector>;

	struct SMotionModeData
	{
		virtual ~SMotionModeData() = default;

		uint16_t         wMotionModeIndex = 0;
		TMotionVectorMap MotionVectorMap;
	};
	using TMotionModeDataMap = std::map<uint16_t, SMotionModeData*>;
	using TMotionModeDataIterator = TMotionModeDataMap::iterator;
	using TComboData = std::vector<uint32_t>;

	CRaceData();
	virtual ~CRaceData();

	CRaceData(const CRaceData&)            = delete;
	CRaceData& operator=(const CRaceData&) = delete;

	static CRaceData* New();
	static void       Delete(CRaceData* pkData);	// cleared, back to the pool
	static void       DestroySystem();	// deletes every pooled race, mode and motion record

	// Reads a race definition into this object without clearing it first.
	bool LoadRaceData(const char* c_szFileName);
	void Destroy();

	void     SetRace(uint32_t dwRaceIndex) { m_dwRaceIndex = dwRaceIndex; }
	uint32_t GetRace() const              { return m_dwRaceIndex; }

	CGraphicThing*     GetBaseModelThing();
	CGraphicThing*     GetLODModelThing();	// the "_lod_01.gr2" model, asked for again until it exists
	CGraphicThing*     GetAttributeThing();
	const std::string& GetBaseModelFileName() const      { return m_strBaseModelFileName; }
	const std::string& GetTreeFileName() const           { return m_strTreeFileName; }
	bool               IsTree() const                    { return !m_strTreeFileName.empty(); }
	const std::string& GetMotionListFileName() const     { return m_strMotionListFileName; }
	const std::string& GetSmokeBoneName() const          { return m_strSmokeBoneName; }
	uint32_t           GetSmokeEffectID(uint32_t eSmoke) const;

	void RegisterMotionMode(uint16_t wMotionModeIndex);
	// Loads the motion data file and appends a variant; null (with an error line) when the file
	// does not load, the mode is not registered, or the motion has its 256 variants already.
	CGraphicThing* RegisterMotionData(uint16_t wMotionMode, uint16_t wMotionIndex, const char* c_szFileName, uint8_t byPercentage = 100);
	bool SetMotionRandomWeight(uint16_t wMode, uint16_t wMotionIndex, uint16_t wMotionSubIndex, uint8_t byPercentage);
	bool GetMotionModeDataPointer(uint16_t wMotionMode, SMotionModeData** ppMotionModeData);
	bool GetMotionVectorPointer(uint16_t wMotionMode, uint16_t wMotionIndex, const TMotionVector** c_ppMotionVector);
	bool GetMotionDataPointer(uint16_t wMotionMode, uint16_t wMotionIndex, uint16_t wMotionSubIndex, CRaceMotionData** ppMotionData);
	bool GetMotionDataPointer(uint32_t dwMotionKey, CRaceMotionData** ppMotionData);
	// The key of sub index 0 in the mode, else in its fallback mode (9 for the riding modes
	// 10-15, 1 for the others); false at once when the mode itself is not registered.
	bool GetMotionKey(uint16_t wMotionModeIndex, uint16_t wMotionIndex, uint32_t* pdwMotionKey);
	bool CreateMotionModeIterator(TMotionModeDataIterator& itor);
	bool NextMotionModeIterator(TMotionModeDataIterator& itor);

	void RegisterNormalAttack(uint16_t wMotionModeIndex, uint16_t wMotionIndex);
	bool GetNormalAttackIndex(uint16_t wMotionModeIndex, uint16_t* pwMotionIndex);
	// Counts above MAX_COMBO_SLOTS are refused with an error line.
	void ReserveComboAttack(uint16_t wMotionModeIndex, uint16_t wComboType, uint32_t dwComboCount);
	void RegisterCombo(uint16_t wMotionModeIndex, uint16_t wComboType, uint32_t dwComboIndex, uint16_t wMotionIndex);
	bool GetComboDataPointer(uint16_t wMotionModeIndex, uint16_t wComboType, TComboData** ppComboData);

	void RegisterAttachingBoneName(uint32_t dwPartIndex, const char* c_szBoneName);
	bool GetAttachingBoneName(uint32_t dwPartIndex, const char** c_pszBoneName);

	void        SetShapeModel(uint32_t eShape, const char* c_szModelFileName);
	void        AppendShapeSkin(uint32_t eShape, uint32_t ePart, const char* c_szSrcFileName, const char* c_szDstFileName);
	SShapeData* GetShapeDataPointer(uint32_t eShape);
	SShapeData* GetHairDataPointer(uint32_t eHair);	// an error line for a missing hair other than 0

	uint32_t GetAttachingDataCount() const { return uint32_t(m_AttachingDataVector.size()); }
	bool     GetAttachingDataPointer(uint32_t dwIndex, const NRaceData::SAttachingData** c_ppAttachingData) const;
	// The attaching list's entry; null at or past the count.
	const NRaceData::SAttachingData* GetAttachingDataEntry(uint32_t dwIndex) const;

	// Inspection for the tools and tests.
	const std::map<uint32_t, SShapeData>& GetShapeDataMap() const { return m_kMap_dwShapeKey_kShapeData; }
	const std::map<uint32_t, SShapeData>& GetHairDataMap() const  { return m_kMap_dwHairKey_kHairData; }
	const TMotionModeDataMap&             GetMotionModeDataMap() const { return m_pMotionModeDataMap; }

private:
	void __Initialize();
	bool __LoadShapeGroup(class CTextFileLoader& rkLoader, bool bHair);

	uint32_t                               m_dwRaceIndex = 0;
	uint32_t                               m_adwSmokeEffectID[SMOKE_NUM] = {};
	CGraphicThing*                         m_pBaseModelThing = nullptr;
	CGraphicThing*                         m_pLODModelThing  = nullptr;
	std::string                            m_strBaseModelFileName;
	std::string                            m_strTreeFileName;
	std::string                            m_strAttributeFileName;
	std::string                            m_strMotionListFileName;
	std::string                            m_strSmokeBoneName;
	TMotionModeDataMap                     m_pMotionModeDataMap;
	std::map<uint32_t, std::string>        m_AttachingBoneNameMap;
	std::map<uint32_t, TComboData>         m_ComboAttackDataMap;
	std::map<uint16_t, uint16_t>           m_NormalAttackIndexMap;
	std::map<uint32_t, SShapeData>         m_kMap_dwHairKey_kHairData;
	std::map<uint32_t, SShapeData>         m_kMap_dwShapeKey_kShapeData;
	NRaceData::TAttachingDataVector        m_AttachingDataVector;
};
