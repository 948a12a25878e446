// Sequences of wndMgr calls on an in-process window manager: the input picks methods and builds
// their arguments (live, destroyed and forged handles, edge integers, NaN and huge floats, long
// texts, objects of other types); only script results or exceptions may come of it. Windows are
// deleted by the manager's update every few calls, as between frames.
#include "script/PythonLauncher.h"
#include "script/PythonUtils.h"
#include "ui/PythonWindowManagerModule.h"
#include "ui/WindowManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
	struct SState
	{
		CPythonLauncher*        pkLauncher = nullptr;
		UI::CWindowManager*     pkManager  = nullptr;
		std::vector<PyObject*>  kMethods;	// owned references, sorted by name
		PyObject*               poHandler  = nullptr;
	};

	SState& State()
	{
		static SState s_kState = []
		{
			SState k;
			k.pkLauncher = new CPythonLauncher;
			k.pkLauncher->Create("");
			InitWndMgrModule();
			k.pkManager = new UI::CWindowManager;
			k.pkManager->SetClientSize(800, 600);
			k.pkManager->SetScreenSize(800, 600);
			k.pkLauncher->RunLine("class FuzzHandler(object):\n    def __getattr__(self, name):\n        return lambda *a: 1\n"
			                      "fuzzHandler = FuzzHandler()\n");
			k.poHandler = PyDict_GetItemString(k.pkLauncher->GetMainDict(), "fuzzHandler");
			PyObject* poModule = PyImport_ImportModule("wndMgr");
			PyObject* poNames = poModule ? PyObject_Dir(poModule) : nullptr;
			for (Py_ssize_t i = 0; poNames && i < PyList_Size(poNames); ++i)
			{
				PyObject* poAttr = PyObject_GetAttr(poModule, PyList_GetItem(poNames, i));
				if (poAttr && PyCFunction_Check(poAttr))
					k.kMethods.push_back(poAttr);
				else
					Py_XDECREF(poAttr);
			}
			Py_XDECREF(poNames);
			Py_XDECREF(poModule);
			PyErr_Clear();
			return k;
		}();
		return s_kState;
	}

	class CInput
	{
	public:
		CInput(const uint8_t* c_pb, size_t u) : m_pb(c_pb), m_uSize(u) {}
		bool    Empty() const { return m_uPos >= m_uSize; }
		uint8_t Byte()        { return m_uPos < m_uSize ? m_pb[m_uPos++] : 0; }
		uint32_t Word()       { uint32_t d = 0; for (int i = 0; i < 4; ++i) d = (d << 8) | Byte(); return d; }

	private:
		const uint8_t* m_pb;
		size_t         m_uSize;
		size_t         m_uPos = 0;
	};

	// One argument; handles come from the windows made so far (live or destroyed).
	PyObject* Argument(CInput& rkIn, const std::vector<unsigned long long>& c_rkHandles)
	{
		const uint8_t c_byKind = rkIn.Byte();
		switch (c_byKind % 12)
		{
		case 0: case 1:
			if (!c_rkHandles.empty())
				return PyLong_FromUnsignedLongLong(c_rkHandles[rkIn.Byte() % c_rkHandles.size()]);
			return PyLong_FromLong(0);
		case 2:
			if (!c_rkHandles.empty())	// forged: a live handle's bits changed
				return PyLong_FromUnsignedLongLong(c_rkHandles[rkIn.Byte() % c_rkHandles.size()] ^ (1ull << (rkIn.Byte() % 64)));
			return PyLong_FromLong(-1);
		case 3:
		{
			static const long long c_allEdges[] = {0, 1, -1, 2, 3, 4, 255, 256, 300, 65535, 65536, 2147483647LL,
				-2147483647LL - 1, 4294967295LL, std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
			return PyLong_FromLongLong(c_allEdges[rkIn.Byte() % std::size(c_allEdges)]);
		}
		case 4: return PyLong_FromLong(static_cast<int32_t>(rkIn.Word()));
		case 5:
		{
			static const double c_adEdges[] = {0.0, 1.0, -1.0, 0.5, 2.0, 1e30, -1e30, 1e300, HUGE_VAL, -HUGE_VAL,
				std::numeric_limits<double>::quiet_NaN(), 1e-30, 255.0, 3.0e9};
			return PyFloat_FromDouble(c_adEdges[rkIn.Byte() % std::size(c_adEdges)]);
		}
		case 6:
		{
			static const char* const c_aszWords[] = {"", "movable", "MOVABLE", "ltr", "rtl", "float", "UI", "GAME", "CURTAIN",
				"TOP_MOST", "UI_BOTTOM", "Arial:14", "ui/a.tga", "d:/vesk work/ui/", "../../x", "%s%n%d", "\xff\xfe"};
			return PyUnicode_DecodeLatin1(c_aszWords[rkIn.Byte() % std::size(c_aszWords)], -1, nullptr);
		}
		case 7:
		{
			const size_t c_uLength = size_t(rkIn.Byte()) * 257;
			std::string str(c_uLength, char('a' + rkIn.Byte() % 26));
			return PyUnicode_DecodeLatin1(str.data(), Py_ssize_t(str.size()), nullptr);
		}
		case 8: Py_RETURN_NONE;
		case 9: Py_INCREF(State().poHandler); return State().poHandler;
		case 10: return Py_BuildValue("(ffff)", 1.0, 0.5, 0.25, 1.0);
		default: return PyBytes_FromStringAndSize(nullptr, 0);
		}
	}
}

// The interpreter's own blocks live in its arenas, which the leak checker does not scan: what it
// allocates is the interpreter's (the tests' suppression file says the same).
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libpython3.11\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	SState& rk = State();
	if (rk.kMethods.empty())
		return 0;
	CInput kIn(c_pbData, uSize);
	std::vector<unsigned long long> kHandles;
	for (int iCall = 0; iCall < 64 && !kIn.Empty(); ++iCall)
	{
		PyObject* poMethod = rk.kMethods[kIn.Byte() % rk.kMethods.size()];
		const int c_iCount = kIn.Byte() % 9;
		PyObject* poArgs = PyTuple_New(c_iCount);
		for (int i = 0; i < c_iCount; ++i)
			PyTuple_SET_ITEM(poArgs, i, Argument(kIn, kHandles));
		PyObject* poResult = PyObject_Call(poMethod, poArgs, nullptr);
		Py_DECREF(poArgs);
		if (poResult && PyLong_Check(poResult) && kHandles.size() < 64)
		{
			const unsigned long long c_ull = PyLong_AsUnsignedLongLongMask(poResult);
			if (c_ull >> 48)	// a handle: its kind sits in the top bits
				kHandles.push_back(c_ull);
		}
		Py_XDECREF(poResult);
		PyErr_Clear();
		if (kIn.Byte() % 8 == 0)
			rk.pkManager->Update();
	}
	// Every window of this input goes, so the next input starts from the five layers.
	for (unsigned long long ullHandle : kHandles)
		if (UI::CWindow* pk = static_cast<UI::CWindow*>(ResolveScriptHandle(ullHandle, SCRIPT_HANDLE_WINDOW)))
			rk.pkManager->DestroyWindow(pk);
	rk.pkManager->KillFocus();
	rk.pkManager->UnlockWindow();
	rk.pkManager->Update();
	return 0;
}
