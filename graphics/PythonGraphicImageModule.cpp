// The grpImage script module: pooled image instances handed to the scripts as handles of the
// handle table (one kind for both instance kinds). A stale, forged or foreign handle is a bad
// argument; the expanded operations also need an expanded instance.
#include "graphics/PythonGraphicModules.h"

#include "base/ResourceManager.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "script/PythonUtils.h"

namespace
{
	// Turns argument 0 into an instance. The table keeps a bare void*, so the cast back is right
	// only if every pointer registered under SCRIPT_HANDLE_IMAGE was a CGraphicImageInstance* at
	// that moment. Generate and grpImageGenerateFromHandle both register through that base type,
	// expanded instances included; new code that registers one must do the same.
	bool Instance(PyObject* poArgs, CGraphicImageInstance** ppkOut)
	{
		void* pv = nullptr;
		if (!__GetTupleObjectHandleArgument(poArgs, 0, SCRIPT_HANDLE_IMAGE, &pv) || !pv)
			return false;
		*ppkOut = static_cast<CGraphicImageInstance*>(pv);
		return true;
	}

	bool ExpandedInstance(PyObject* poArgs, CGraphicExpandedImageInstance** ppkOut)
	{
		// The type is checked before the downcast, so a plain instance is refused and *ppkOut
		// stays untouched.
		CGraphicImageInstance* pk = nullptr;
		if (!Instance(poArgs, &pk) || !pk->IsType(CGraphicExpandedImageInstance::Type()))
			return false;
		*ppkOut = static_cast<CGraphicExpandedImageInstance*>(pk);
		return true;
	}

	// Back to the pool of its kind: an expanded instance in the plain pool would be freed twice.
	void ReturnToPool(CGraphicImageInstance* pk)
	{
		if (pk->IsType(CGraphicExpandedImageInstance::Type()))
			CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(pk));
		else
			CGraphicImageInstance::Delete(pk);
	}

	template <bool bExpanded>
	PyObject* Generate(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BadArgument();
		// An empty name is not an error: the script gets 0, and no instance is taken from the
		// pool.
		if (!*c_szFileName)
			return K4Py_BuildValue("i", 0);
		CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
		if (!pkImage)
			return K4Py_BuildException("Resource is not an image (filename: %s)", c_szFileName);
		// Both kinds are held through the base pointer, which is the type Instance casts back to.
		CGraphicImageInstance* pk = bExpanded ? CGraphicExpandedImageInstance::New() : CGraphicImageInstance::New();
		pk->SetImage(pkImage);
		if (pk->IsEmpty())
		{
			// No handle exists yet, so nothing else could give this instance back; it has to
			// return to its pool before the exception is raised.
			ReturnToPool(pk);
			return K4Py_BuildException("Cannot load image (filename: %s)", c_szFileName);
		}
		// The cast matches the "K" format, which reads an unsigned long long from the variable
		// arguments.
		return K4Py_BuildValue("K", static_cast<unsigned long long>(RegisterScriptHandle(SCRIPT_HANDLE_IMAGE, pk)));
	}

	PyObject* grpImageGenerateFromHandle(PyObject*, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BadArgument();
		CGraphicImage* pkImage = nullptr;
		// Handle 0 is accepted and makes an instance with a null image, which SetFileName can fill
		// later. A non-zero handle must resolve to an image resource, a different kind from the
		// instance handles this module gives out.
		if (qwHandle != 0)
		{
			pkImage = static_cast<CGraphicImage*>(ResolveScriptHandle(qwHandle, SCRIPT_HANDLE_IMAGE_RESOURCE));
			if (!pkImage)
				return K4Py_BadArgument();
		}
		CGraphicImageInstance* pk = CGraphicImageInstance::New();
		pk->SetImage(pkImage);
		return K4Py_BuildValue("K", static_cast<unsigned long long>(RegisterScriptHandle(SCRIPT_HANDLE_IMAGE, pk)));
	}

	PyObject* grpImageDelete(PyObject*, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		CGraphicImageInstance* pk = nullptr;
		// The instance and the raw handle are both needed: one goes back to the pool, the other is
		// struck from the table. Both are read before anything is released, so a bad argument
		// changes nothing.
		if (!Instance(poArgs, &pk) || !__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BadArgument();
		// The handle goes first, so at no point does it lead to an instance already back in the
		// pool. A second Delete with the same handle then ends as a bad argument.
		ReleaseScriptHandle(qwHandle);
		// Picks the pool by the instance's real type, so this call also suits expanded instances,
		// while grpImageDeleteExpanded refuses plain ones.
		ReturnToPool(pk);
		return K4Py_BuildNone();
	}

	PyObject* grpImageDeleteExpanded(PyObject*, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		CGraphicExpandedImageInstance* pk = nullptr;
		if (!ExpandedInstance(poArgs, &pk) || !__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BadArgument();
		ReleaseScriptHandle(qwHandle);
		CGraphicExpandedImageInstance::Delete(pk);
		return K4Py_BuildNone();
	}

	PyObject* grpImageRender(PyObject*, PyObject* poArgs)
	{
		CGraphicImageInstance* pk = nullptr;
		if (!Instance(poArgs, &pk))
			return K4Py_BadArgument();
		pk->Render();
		return K4Py_BuildNone();
	}

	PyObject* grpImageSetPosition(PyObject*, PyObject* poArgs)
	{
		CGraphicImageInstance* pk = nullptr;
		float x = 0.0f, y = 0.0f;
		// Argument 0 is the handle, so the coordinates start at 1.
		if (!Instance(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &x) || !__GetTupleFloatArgument(poArgs, 2, &y))
			return K4Py_BadArgument();
		pk->SetPosition(x, y);
		return K4Py_BuildNone();
	}

	PyObject* grpImageSetFileName(PyObject*, PyObject* poArgs)
	{
		CGraphicImageInstance* pk = nullptr;
		const char* c_szFileName = nullptr;
		if (!Instance(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szFileName))
			return K4Py_BadArgument();
		CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
		// Returning here leaves the instance with the image it already had.
		if (!pkImage)
			return K4Py_BuildException("Resource is not an image (filename: %s)", c_szFileName);
		pk->SetImage(pkImage);
		return K4Py_BuildNone();
	}

	// Shared argument reader of the expanded setters: the handle, then iCount floats from argument
	// 1 on, so iCount 4 reads arguments 1 to 4. The array at pf needs room for iCount values. On
	// failure it may be partly filled, and the callers then return without using it.
	template <int iCount>
	bool ExpandedFloats(PyObject* poArgs, CGraphicExpandedImageInstance** ppk, float* pf)
	{
		if (!ExpandedInstance(poArgs, ppk))
			return false;
		for (int i = 0; i < iCount; ++i)
			if (!__GetTupleFloatArgument(poArgs, 1 + i, &pf[i]))
				return false;
		return true;
	}

	PyObject* grpImageSetOrigin(PyObject*, PyObject* poArgs)
	{
		CGraphicExpandedImageInstance* pk = nullptr;
		float f[2];
		// The template count must match the array's length, here and in the setters below; the
		// compiler does not compare them, because the array arrives as a plain pointer.
		if (!ExpandedFloats<2>(poArgs, &pk, f))
			return K4Py_BadArgument();
		pk->SetOrigin(f[0], f[1]);
		return K4Py_BuildNone();
	}

	PyObject* grpImageSetRotation(PyObject*, PyObject* poArgs)
	{
		CGraphicExpandedImageInstance* pk = nullptr;
		float f[1];
		if (!ExpandedFloats<1>(poArgs, &pk, f))
			return K4Py_BadArgument();
		pk->SetRotation(f[0]);
		return K4Py_BuildNone();
	}

	PyObject* grpImageSetScale(PyObject*, PyObject* poArgs)
	{
		CGraphicExpandedImageInstance* pk = nullptr;
		float f[2];
		if (!ExpandedFloats<2>(poArgs, &pk, f))
			return K4Py_BadArgument();
		pk->SetScale(f[0], f[1]);
		return K4Py_BuildNone();
	}

	PyObject* grpImageSetRenderingRect(PyObject*, PyObject* poArgs)
	{
		CGraphicExpandedImageInstance* pk = nullptr;
		float f[4];
		if (!ExpandedFloats<4>(poArgs, &pk, f))
			return K4Py_BadArgument();
		pk->SetRenderingRect(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	PyObject* grpImageSetDiffuseColor(PyObject*, PyObject* poArgs)
	{
		CGraphicImageInstance* pk = nullptr;
		float f[4];
		// Uses Instance and its own loop instead of ExpandedFloats, so plain images can be
		// coloured too.
		if (!Instance(poArgs, &pk))
			return K4Py_BadArgument();
		// All four values are read before the instance is touched, so one bad argument leaves the
		// old colour whole.
		for (int i = 0; i < 4; ++i)
			if (!__GetTupleFloatArgument(poArgs, 1 + i, &f[i]))
				return K4Py_BadArgument();
		pk->SetDiffuseColor(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	// One body serves GetWidth and GetHeight; the template flag picks the value.
	template <bool bWidth>
	PyObject* Size(PyObject*, PyObject* poArgs)
	{
		CGraphicImageInstance* pk = nullptr;
		if (!Instance(poArgs, &pk))
			return K4Py_BadArgument();
		// An empty instance raises an exception, so a script cannot take a missing image for one
		// of size 0.
		if (pk->IsEmpty())
			return K4Py_BuildException("Image is empty");
		return K4Py_BuildValue("i", bWidth ? pk->GetWidth() : pk->GetHeight());
	}

	// Python keeps pointers into this table after the module is set up, so it must have static
	// lifetime. The all-null entry marks its end and has to stay last. The strings are the names
	// scripts call, so renaming one breaks its callers.
	PyMethodDef s_akMethods[] = {
		{"Render",             grpImageRender,             METH_VARARGS, nullptr},
		{"SetPosition",        grpImageSetPosition,        METH_VARARGS, nullptr},
		{"Generate",           Generate<false>,            METH_VARARGS, nullptr},
		{"GenerateExpanded",   Generate<true>,             METH_VARARGS, nullptr},
		{"GenerateFromHandle", grpImageGenerateFromHandle, METH_VARARGS, nullptr},
		{"Delete",             grpImageDelete,             METH_VARARGS, nullptr},
		{"DeleteExpanded",     grpImageDeleteExpanded,     METH_VARARGS, nullptr},
		{"SetFileName",        grpImageSetFileName,        METH_VARARGS, nullptr},
		{"SetOrigin",          grpImageSetOrigin,          METH_VARARGS, nullptr},
		{"SetRotation",        grpImageSetRotation,        METH_VARARGS, nullptr},
		{"SetScale",           grpImageSetScale,           METH_VARARGS, nullptr},
		{"SetRenderingRect",   grpImageSetRenderingRect,   METH_VARARGS, nullptr},
		{"SetDiffuseColor",    grpImageSetDiffuseColor,    METH_VARARGS, nullptr},
		{"GetWidth",           Size<true>,                 METH_VARARGS, nullptr},
		{"GetHeight",          Size<false>,                METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initgrpImage()
{
	// Scripts can use grpImage only after this has run.
	K4Py_InitModule("grpImage", s_akMethods);
}
