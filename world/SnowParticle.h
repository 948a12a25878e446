#pragma once
// One falling snow flake: a camera-facing quad that drifts down and sways around the point it
// was placed near, until it falls 500 below the emission point or strays 70000 from it.
#include "graphics/GraphicMath.h"

class CSnowParticle
{
public:
	// Position, one texture coordinate pair (20 bytes).
	struct SVertex
	{
		float x, y, z;
		float u, v;
	};

	CSnowParticle() = default;

	// A random place around the emission point (angle 0..360 in 0.01 steps, distance 0..7000 in
	// 0.1 steps, 1500..2000 above it), fall speed 50..200 per second, size 2..7, a random sway.
	void Init(const SVector3& c_rv3Emission);
	// Moves by the elapsed seconds; dead once more than 500 below the point or 70000 away
	// horizontally.
	void Update(float fElapsedTime, const SVector3& c_rv3Emission);
	// The billboard axes: camera right x width and camera up x height.
	void SetCameraVertex(const SVector3& c_rv3Right, const SVector3& c_rv3Up);
	// The four corners: centre - right - up (0, 0), + right - up (1, 0), - right + up (0, 1),
	// + right + up (1, 1).
	void GetVerticies(SVertex& rv0, SVertex& rv1, SVertex& rv2, SVertex& rv3) const;

	bool            IsActivate() const  { return m_bActivate; }
	const SVector3& GetPosition() const { return m_v3Position; }
	float           GetWidth() const    { return m_fHalfWidth; }
	float           GetHeight() const   { return m_fHalfHeight; }
	void            SetPosition(const SVector3& c_rv3Position) { m_v3Position = c_rv3Position; }

private:
	bool     m_bActivate = false;
	bool     m_bChangedSize = false;
	float    m_fHalfWidth = 0.0f, m_fHalfHeight = 0.0f;
	SVector3 m_v3Velocity;
	SVector3 m_v3Position;
	SVector3 m_v3Cross, m_v3Up;
	float    m_fPeriod = 0.0f, m_fcurRadian = 0.0f, m_fAmplitude = 0.0f;
};
