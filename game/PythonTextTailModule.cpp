// The `textTail` script module: the game script's per-frame calls of the text tails and a few
// settings, 19 methods in table order. Arguments are read by position; a missing or wrong one
// raises the script host's argument error. A negative VID stands for none (-1). Without the text
// tail manager every method answers its neutral value.
#include "game/PythonTextTailModule.h"

#include "actor/ActorInstance.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "graphics/PythonGraphic.h"
#include "script/PythonUtils.h"

namespace
{
	// Looked up afresh on each call rather than cached, and may be null, so every caller tests it
	// before use.
	CPythonTextTail* TextTail() { return CPythonTextTail::InstancePtr(); }

	// On failure the output stays unwritten, so callers must return before reading it. The value
	// passes through a signed int: 7 stays 7, while -1 and -5 both become 0xFFFFFFFF, and no
	// positive VID above 2147483647 can arrive this way.
	bool GetVID(PyObject* poArgs, int iPos, uint32_t* pdwVID)
	{
		int iVID = 0;
		if (!__GetTupleIntArgument(poArgs, iPos, &iVID))
			return false;
		*pdwVID = iVID < 0 ? 0xFFFFFFFFu : uint32_t(iVID);
		return true;
	}

	// A guild id from the script: negative ids are no guild of the server's and read as 0.
	bool GetGuildID(PyObject* poArgs, int iPos, uint32_t* pdwGuildID)
	{
		int iID = 0;
		// Same contract as GetVID, but the negative case differs: -3 becomes 0 here, not
		// 0xFFFFFFFF.
		if (!__GetTupleIntArgument(poArgs, iPos, &iID))
			return false;
		*pdwGuildID = iID < 0 ? 0u : uint32_t(iID);
		return true;
	}

	// The method is a template argument, so each instantiation is a plain function with the
	// signature the method table needs. The argument tuple is never looked at, so surplus
	// arguments raise no error.
	template <void (CPythonTextTail::*TMethod)()>
	PyObject* CallNoArgument(PyObject*, PyObject*)
	{
		if (CPythonTextTail* pk = TextTail())
			(pk->*TMethod)();
		return K4Py_BuildNone();
	}

	template <void (CPythonTextTail::*TMethod)(uint32_t)>
	PyObject* CallWithVID(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		// Arguments are checked before the manager is looked up, so a bad call raises its error
		// even when there is no manager.
		if (!GetVID(poArgs, 0, &dwVID))
			return K4Py_BadArgument();
		if (CPythonTextTail* pk = TextTail())
			(pk->*TMethod)(dwVID);
		return K4Py_BuildNone();
	}

	PyObject* textTailSetGuildTitle(PyObject*, PyObject* poArgs)
	{
		uint32_t dwKing, dwLeader;
		// Both ids are read before either is applied; a bad second argument leaves the current
		// titles untouched.
		if (!GetGuildID(poArgs, 0, &dwKing) || !GetGuildID(poArgs, 1, &dwLeader))
			return K4Py_BadArgument();
		if (CPythonTextTail* pk = TextTail())
			pk->SetGuildTitle(dwKing, dwLeader);
		return K4Py_BuildNone();
	}

	PyObject* textTailGetPosition(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		if (!GetVID(poArgs, 0, &dwVID))
			return K4Py_BadArgument();
		float x = 0.0f, y = 0.0f, z = 0.0f;
		CPythonTextTail* pk = TextTail();
		// The null test comes first, so the short circuit keeps GetPosition from being called
		// without a manager. Both failures share the fallback below.
		if (!pk || !pk->GetPosition(dwVID, &x, &y, &z))
		{
			// Without a tag: where the main character stands on the screen, at depth 0.
			x = y = z = 0.0f;
			// Any link may be absent: the character manager, the main instance, its actor or the
			// graphics object. The script then still gets a tuple, (0, 0, 0), and no error.
			CInstanceBase* pMain = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstancePtr() : nullptr;
			CActorInstance* pActor = pMain ? pMain->GetGraphicThingInstancePtr() : nullptr;
			if (pActor && CPythonGraphic::IsInstance())
			{
				const SVector3 c_kPos = pActor->GetPositionVectorRef();
				// Only x and y are passed for output, so z keeps the 0 set above.
				CPythonGraphic::Instance().ProjectPosition(c_kPos.x, c_kPos.y, c_kPos.z, &x, &y);
			}
		}
		return K4Py_BuildValue("(fff)", x, y, z);
	}

	PyObject* textTailIsChat(PyObject*, PyObject* poArgs)
	{
		uint32_t dwVID;
		if (!GetVID(poArgs, 0, &dwVID))
			return K4Py_BadArgument();
		CPythonTextTail* pk = TextTail();
		// && binds tighter than the conditional, so a missing manager yields 0 like a VID without
		// chat.
		return K4Py_BuildValue("i", pk && pk->IsChat(dwVID) ? 1 : 0);
	}

	PyObject* textTailPick(PyObject*, PyObject* poArgs)
	{
		int x, y;
		if (!__GetTupleIntArgument(poArgs, 0, &x) || !__GetTupleIntArgument(poArgs, 1, &y))
			return K4Py_BadArgument();
		CPythonTextTail* pk = TextTail();
		// -1 covers both no manager and no item under the point; the script can't tell them apart.
		return K4Py_BuildValue("i", pk ? pk->Pick(x, y) : -1);
	}

	PyObject* textTailEnablePKTitle(PyObject*, PyObject* poArgs)
	{
		int iOn;
		if (!__GetTupleIntArgument(poArgs, 0, &iOn))
			return K4Py_BadArgument();
		if (CPythonTextTail* pk = TextTail())
			pk->EnablePKTitle(iOn != 0);
		return K4Py_BuildNone();
	}

	PyObject* textTailRegisterCharacterTextTail(PyObject*, PyObject* poArgs)
	{
		uint32_t dwGuildID, dwVID;
		// The guild id comes first and the VID second, unlike the other calls here that take a
		// VID, where it is at position 0.
		if (!GetGuildID(poArgs, 0, &dwGuildID) || !GetVID(poArgs, 1, &dwVID))
			return K4Py_BadArgument();
		const float c_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		// The script chooses neither colour nor height: each tag registered here starts white with
		// an added height of 10.
		if (CPythonTextTail* pk = TextTail())
			pk->RegisterCharacterTextTail(dwGuildID, dwVID, c_afWhite, 10.0f);
		return K4Py_BuildNone();
	}

	// Serves the chat and info calls, which differ only in the method bound; the text pointer is
	// handed on without a copy being made here.
	template <void (CPythonTextTail::*TMethod)(uint32_t, const char*)>
	PyObject* CallWithVIDAndText(PyObject*, PyObject* poArgs)
	{
		uint32_t    dwVID;
		const char* c_szText;
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleStringArgument(poArgs, 1, &c_szText))
			return K4Py_BadArgument();
		if (CPythonTextTail* pk = TextTail())
			(pk->*TMethod)(dwVID, c_szText);
		return K4Py_BuildNone();
	}

	PyObject* textTailAttachTitle(PyObject*, PyObject* poArgs)
	{
		uint32_t    dwVID;
		const char* c_szText;
		// Alpha is preset to 1 and never read from the script. Positions 2 to 4 fill red, green
		// and blue, so 1, 0.5, 0 gives {1, 0.5, 0, 1}.
		float       afColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
		if (!GetVID(poArgs, 0, &dwVID) || !__GetTupleStringArgument(poArgs, 1, &c_szText) || !__GetTupleFloatArgument(poArgs, 2, &afColor[0]) ||
		    !__GetTupleFloatArgument(poArgs, 3, &afColor[1]) || !__GetTupleFloatArgument(poArgs, 4, &afColor[2]))
			return K4Py_BadArgument();
		if (CPythonTextTail* pk = TextTail())
			pk->AttachTitle(dwVID, c_szText, afColor);
		return K4Py_BuildNone();
	}

	// METH_VARARGS delivers the arguments as a tuple, which the positional readers rely on. The
	// all-null last entry ends the table and must stay last. Python method objects point into
	// these entries, so the array needs static lifetime.
	PyMethodDef s_akMethods[] = {
		{"Clear",                     CallNoArgument<&CPythonTextTail::Clear>,                      METH_VARARGS, nullptr},
		{"SetGuildTitle",             textTailSetGuildTitle,                                        METH_VARARGS, nullptr},
		{"UpdateAllTextTail",         CallNoArgument<&CPythonTextTail::UpdateAllTextTail>,          METH_VARARGS, nullptr},
		{"UpdateShowingTextTail",     CallNoArgument<&CPythonTextTail::UpdateShowingTextTail>,      METH_VARARGS, nullptr},
		{"Render",                    CallNoArgument<&CPythonTextTail::Render>,                     METH_VARARGS, nullptr},
		{"ShowCharacterTextTail",     CallWithVID<&CPythonTextTail::ShowCharacterTextTail>,         METH_VARARGS, nullptr},
		{"ShowItemTextTail",          CallWithVID<&CPythonTextTail::ShowItemTextTail>,              METH_VARARGS, nullptr},
		{"GetPosition",               textTailGetPosition,                                          METH_VARARGS, nullptr},
		{"IsChat",                    textTailIsChat,                                               METH_VARARGS, nullptr},
		{"ArrangeTextTail",           CallNoArgument<&CPythonTextTail::ArrangeTextTail>,            METH_VARARGS, nullptr},
		{"HideAllTextTail",           CallNoArgument<&CPythonTextTail::HideAllTextTail>,            METH_VARARGS, nullptr},
		{"ShowAllTextTail",           CallNoArgument<&CPythonTextTail::ShowAllTextTail>,            METH_VARARGS, nullptr},
		{"Pick",                      textTailPick,                                                 METH_VARARGS, nullptr},
		{"SelectItemName",            CallWithVID<&CPythonTextTail::SelectItemName>,                METH_VARARGS, nullptr},
		{"EnablePKTitle",             textTailEnablePKTitle,                                        METH_VARARGS, nullptr},
		{"RegisterCharacterTextTail", textTailRegisterCharacterTextTail,                            METH_VARARGS, nullptr},
		{"RegisterChatTail",          CallWithVIDAndText<&CPythonTextTail::RegisterChatTail>,       METH_VARARGS, nullptr},
		{"RegisterInfoTail",          CallWithVIDAndText<&CPythonTextTail::RegisterInfoTail>,       METH_VARARGS, nullptr},
		{"AttachTitle",               textTailAttachTitle,                                          METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void InitTextTailModule()
{
	K4Py_InitModule("textTail", s_akMethods);
}
