#include "world/ActorInstanceBackground.h"

#include "world/PythonBackground.h"

bool CActorInstanceBackground::IsMapReady()
{
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().IsMapReady();
}

bool CActorInstanceBackground::IsBlock(int iX, int iY)
{
	return IsMapReady() && CPythonBackground::Instance().isAttrOn(iX, iY, 1);
}

const char* CActorInstanceBackground::GetCurrentMapName()
{
	return CPythonBackground::IsInstance() ? CPythonBackground::Instance().GetCurrentMapName().c_str() : "";
}

float CActorInstanceBackground::GetHeight(float fX, float fY)
{
	return IsMapReady() ? CPythonBackground::Instance().GetHeight(fX, fY) : 0.0f;
}

bool CActorInstanceBackground::IsAttrOn(int iX, int iY, uint8_t byFlag)
{
	return IsMapReady() && CPythonBackground::Instance().isAttrOn(iX, iY, byFlag);
}

bool CActorInstanceBackground::CheckCollision(CInstanceBase& rkInstance)
{
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().CheckCollision(rkInstance);
}
