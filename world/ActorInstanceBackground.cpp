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
