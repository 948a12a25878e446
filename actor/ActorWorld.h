#pragma once
// What the actors ask of the world above them: the map the application links in. The world's
// map manager implements it; without a map nothing is linked and only the objects of the sphere
// tree stand in the way.
class IActorWorld
{
public:
	virtual ~IActorWorld() = default;

	virtual float GetTerrainHeight(float fX, float fY) = 0;	// map coordinates (y grows to the south)
};
