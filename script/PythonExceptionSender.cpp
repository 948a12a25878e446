/*
 * Keeps a non-owning pointer to the one registered sender; a destroyed sender clears it only if it
 * is the one registered.
 */
#include "script/PythonExceptionSender.h"

namespace
{
	CPythonExceptionSender* s_pkSender = nullptr;
}

void CPythonExceptionSender::Send()
{
}

CPythonExceptionSender::~CPythonExceptionSender()
{
	if (s_pkSender == this)
		s_pkSender = nullptr;
}

void SetExceptionSender(CPythonExceptionSender* pkSender)
{
	s_pkSender = pkSender;
}

CPythonExceptionSender* GetExceptionSender()
{
	return s_pkSender;
}
