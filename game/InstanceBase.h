#pragma once
// A character instance as the world sees it until the characters are built: the actor that
// carries it and its move destination. The world's collision step reads the actor's body and
// turns a blocked move back into the actor's place through MoveToDestPosition.
#include "graphics/GraphicMath.h"

#include <cstdint>

class CActorInstance;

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

	// What the monster table's script module asks of a character (the race number, the rank
	// points, the verified badge and the server's maximum HP); 0 until the characters set them.
	uint32_t        GetVirtualNumber() const { return m_dwVirtualNumber; }
	uint32_t        GetRankPoints() const    { return m_dwRankPoints; }
	bool            IsVerified() const       { return m_byVerified != 0; }
	uint32_t        GetMaxHP() const         { return m_dwMaxHP; }

private:
	CActorInstance* m_pkActor = nullptr;
	SVector3        m_kDestPixelPosition{0.0f, 0.0f, 0.0f};
	uint32_t        m_dwVirtualNumber = 0;
	uint32_t        m_dwRankPoints    = 0;
	uint8_t         m_byVerified      = 0;
	uint32_t        m_dwMaxHP         = 0;
};
