#pragma once
// The net module's chat, whisper, messenger and party methods (rows of the module's table in
// stream/PythonNetworkStreamModule.cpp). Arguments by position; a missing or mistyped one
// is reported as a bad argument and nothing is sent.
#include "script/PythonUtils.h"

namespace netchat
{
	PyObject* SendChatPacketQRV(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendEmoticon(PyObject* poSelf, PyObject* poArgs);
	PyObject* RegisterEmoticonString(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendWhisperPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* FlushPendingWhispers(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMobileMessagePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* IsInsultIn(PyObject* poSelf, PyObject* poArgs);
	PyObject* IsChatInsultIn(PyObject* poSelf, PyObject* poArgs);
	PyObject* EnableChatInsultFilter(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMessengerAddByVIDPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMessengerAddByNamePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMessengerRemovePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMessengerAddBlockByVIDPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMessengerAddBlockByNamePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendMessengerRemoveBlockPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartyInvitePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartyInviteAnswerPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartyExitPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartyRemovePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartySetStatePacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartyUseSkillPacket(PyObject* poSelf, PyObject* poArgs);
	PyObject* SendPartyParameterPacket(PyObject* poSelf, PyObject* poArgs);
}
