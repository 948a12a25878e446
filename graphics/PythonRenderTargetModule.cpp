// The renderTarget script module: every method takes the target number (a byte) first; a
// missing or mistyped argument is a bad argument, a number without a target does nothing.
#include "graphics/PythonGraphicModules.h"

#include "graphics/RenderTargetManager.h"
#include "script/AbstractApplication.h"
#include "script/PythonUtils.h"

namespace
{
	// The target of the first argument (null when there is none); false for a bad number.
	bool Target(PyObject* poArgs, std::shared_ptr<CRenderTarget>* ppkOut)
	{
		uint8_t byNumber = 0;
		// The number is parsed before the manager is consulted, so a bad argument is reported even
		// while no manager exists.
		if (!__GetTupleByteArgument(poArgs, 0, &byNumber))
			return false;
		// Without a manager the output keeps the null it was constructed with and the result is
		// still true, so callers test the pointer separately from the return value.
		if (CRenderTargetManager::IsInstance())
			*ppkOut = CRenderTargetManager::Instance().GetRenderTarget(byNumber);
		return true;
	}

	PyObject* rtSelectModel(PyObject*, PyObject* poArgs)
	{
		// This shared reference keeps the target alive until the method returns, even if the
		// manager drops its own meanwhile.
		std::shared_ptr<CRenderTarget> pk;
		int iRace = 0;
		// Both arguments must parse before the target is touched, so a call with a bad second
		// argument changes nothing.
		if (!Target(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &iRace))
			return K4Py_BadArgument();
		if (pk)
			pk->SelectModel(iRace);
		return K4Py_BuildNone();
	}

	PyObject* rtDeleteModel(PyObject*, PyObject* poArgs)
	{
		// The number is parsed here and not through Target because the removal needs the number,
		// not the object. The whole target goes, with its texture and background as well as its
		// model, so later calls with this number do nothing until a target is created under it
		// again.
		uint8_t byNumber = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byNumber))
			return K4Py_BadArgument();
		if (CRenderTargetManager::IsInstance())
			CRenderTargetManager::Instance().RemoveRenderTarget(byNumber);
		return K4Py_BuildNone();
	}

	// The setter is a template argument, so each instantiation is a plain function with its own
	// address, which is what a method table entry needs. Value and Part below work the same way
	// for float and unsigned setters.
	template <void (CRenderTarget::*pfn)(bool)>
	PyObject* Flag(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		bool b = false;
		if (!Target(poArgs, &pk) || !__GetTupleBoolArgument(poArgs, 1, &b))
			return K4Py_BadArgument();
		if (pk)
			(pk.get()->*pfn)(b);
		return K4Py_BuildNone();
	}

	template <void (CRenderTarget::*pfn)(float)>
	PyObject* Value(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		float f = 0.0f;
		if (!Target(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &f))
			return K4Py_BadArgument();
		if (pk)
			(pk.get()->*pfn)(f);
		return K4Py_BuildNone();
	}

	template <void (CRenderTarget::*pfn)(uint32_t)>
	PyObject* Part(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		int i = 0;
		if (!Target(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return K4Py_BadArgument();
		// The script's signed integer is converted modulo 2^32, so -1 reaches the setter as
		// 4294967295.
		if (pk)
			(pk.get()->*pfn)(uint32_t(i));
		return K4Py_BuildNone();
	}

	PyObject* rtSetBackground(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		const char* c_szFileName = nullptr;
		if (!Target(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szFileName))
			return K4Py_BadArgument();
		// Scaled to the screen size the application was created with; the back buffer's size
		// only without an application.
		int32_t iWidth = CGraphicBase::ms_iWidth, iHeight = CGraphicBase::ms_iHeight;
		if (IAbstractApplication::IsInstance())
			IAbstractApplication::Instance().GetScreenSize(&iWidth, &iHeight);
		// The setter's result is dropped: the script gets None whether or not the background was
		// accepted.
		if (pk)
			pk->SetBackground(c_szFileName, float(iWidth), float(iHeight));
		return K4Py_BuildNone();
	}

	PyObject* rtSetPiece(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		int iArmor = 0, iHair = 0;
		// The script passes the armor first and the hair second, and both are required.
		if (!Target(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &iArmor) || !__GetTupleIntArgument(poArgs, 2, &iHair))
			return K4Py_BadArgument();
		if (pk)
			pk->SetPiece(uint32_t(iArmor), uint32_t(iHair));
		return K4Py_BuildNone();
	}

	PyObject* rtSetAcce(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		int iValue = 0;
		if (!Target(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &iValue))
			return K4Py_BadArgument();
		return K4Py_BuildNone();
	}

	PyObject* rtGetRot(PyObject*, PyObject* poArgs)
	{
		std::shared_ptr<CRenderTarget> pk;
		if (!Target(poArgs, &pk))
			return K4Py_BadArgument();
		// A number without a target answers 0.0 and not None, so a script can do arithmetic on the
		// result without a check.
		return K4Py_BuildValue("f", pk ? pk->GetRotation() : 0.0f);
	}

	// SetRotation switches the automatic turning on or off, while SetRot adds degrees to the
	// current angle: at 30, SetRot with 15 gives 45. The all-null entry marks the end of the table
	// and must stay last.
	PyMethodDef s_akMethods[] = {
		{"SelectModel",   rtSelectModel,                          METH_VARARGS, nullptr},
		{"DeleteModel",   rtDeleteModel,                          METH_VARARGS, nullptr},
		{"SetVisibility", Flag<&CRenderTarget::SetVisibility>,    METH_VARARGS, nullptr},
		{"SetBackground", rtSetBackground,                        METH_VARARGS, nullptr},
		{"SetArmor",      Part<&CRenderTarget::SetArmor>,         METH_VARARGS, nullptr},
		{"SetWeapon",     Part<&CRenderTarget::SetWeapon>,        METH_VARARGS, nullptr},
		{"SetPiece",      rtSetPiece,                             METH_VARARGS, nullptr},
		{"SetAcce",       rtSetAcce,                              METH_VARARGS, nullptr},
		{"SetHair",       Part<&CRenderTarget::SetHair>,          METH_VARARGS, nullptr},
		{"SetZoom",       Value<&CRenderTarget::SetZoom>,         METH_VARARGS, nullptr},
		{"SetZ",          Value<&CRenderTarget::SetZ>,            METH_VARARGS, nullptr},
		{"SetRotation",   Flag<&CRenderTarget::SetRotating>,      METH_VARARGS, nullptr},
		{"SetRot",        Value<&CRenderTarget::AddRotation>,     METH_VARARGS, nullptr},
		{"GetRot",        rtGetRot,                               METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initrenderTarget()
{
	// The table has static storage, so the entries registered here outlive this call.
	K4Py_InitModule("renderTarget", s_akMethods);
}
