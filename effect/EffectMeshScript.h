#pragma once
// The mesh element of an effect script: the mesh file it plays, the animation speed and loops,
// and per mesh of the file its billboard, blending, texture animation and colour.
#include "effect/EffectElementBase.h"
#include "effect/TimeEvent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CEffectMeshScript : public CEffectElementBase
{
public:
	enum { BILLBOARD_TYPE_NONE, BILLBOARD_TYPE_ALL, BILLBOARD_TYPE_Y, BILLBOARD_TYPE_MOVE };

	struct SMeshData
	{
		uint8_t              byBillboardType            = BILLBOARD_TYPE_NONE;
		int                  bBlendingEnable            = 0;
		uint8_t              byBlendingSrcType          = 0;
		uint8_t              byBlendingDestType         = 0;
		uint8_t              byColorOperationType       = 4;	// modulate
		std::array<float, 4> afColorFactor              = {1.0f, 1.0f, 1.0f, 1.0f};
		int                  bTextureAnimationLoopEnable = 0;
		float                fTextureAnimationFrameDelay = 0.0f;
		uint32_t             dwTextureAnimationStartFrame = 0;
		TTimeEventTableFloat kTimeEventAlpha;
	};

	CEffectMeshScript() { OnClear(); }
	~CEffectMeshScript() override = default;

	const char* GetMeshFileName() const { return m_strMeshFileName.c_str(); }
	bool        HasMeshFile() const     { return !m_strMeshFileName.empty(); }
	int         GetMeshAnimationLoopEnable() const { return m_isMeshAnimationLoop; }
	int         GetMeshAnimationLoopCount() const  { return m_iMeshAnimationLoopCount; }
	float       GetMeshAnimationFrameDelay() const { return m_fMeshAnimationFrameDelay; }

	size_t           GetMeshDataCount() const { return m_kVec_kMeshData.size(); }
	const SMeshData* GetMeshDataPointer(size_t uIndex) const	// null past the end
	{
		return uIndex < m_kVec_kMeshData.size() ? &m_kVec_kMeshData[uIndex] : nullptr;
	}
	// Each false (output untouched) when element uIndex does not exist.
	bool GetBillboardType(size_t uIndex, uint8_t* pbyType) const;
	bool GetBlendingType(size_t uIndex, uint8_t* pbySrc, uint8_t* pbyDest) const;
	bool GetColorOperationType(size_t uIndex, uint8_t* pbyType) const;

protected:
	void OnClear() override;
	bool OnIsData() const override { return HasMeshFile(); }
	// False when a required key is missing or "meshelementcount" names more elements than the
	// group has child groups (nothing is sized then); the values read so far stay.
	bool OnLoadScript(CTextFileLoader& rkLoader) override;

	int                    m_isMeshAnimationLoop      = 0;
	int                    m_iMeshAnimationLoopCount  = 0;
	float                  m_fMeshAnimationFrameDelay = 0.02f;
	std::vector<SMeshData> m_kVec_kMeshData;
	std::string            m_strMeshFileName;
};
