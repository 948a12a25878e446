#include "world/ActorInstanceBackground.h"

#include "actor/ActorUpward.h"
#include "world/PythonBackground.h"

CActorInstanceBackground::CActorInstanceBackground() { SetActorBackground(this); }

CActorInstanceBackground::~CActorInstanceBackground()
{
	if (GetActorBackground() == this)
		SetActorBackground(nullptr);
}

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
