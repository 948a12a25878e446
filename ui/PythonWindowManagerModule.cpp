// The wndMgr script module. Every method reads its arguments by position; a missing or mistyped
// argument, a handle that names no live window (0, stale, forged, another kind) or a window of
// another class than the method needs makes it return None with no script error set. Setters
// return None; getters return their value.
#include "ui/PythonWindowManagerModule.h"

#include "ui/Button.h"
#include "ui/GridSlotWindow.h"
#include "ui/ImageWidgets.h"
#include "ui/ShapeWidgets.h"
#include "ui/SlotWindow.h"
#include "ui/TextWidgets.h"
#include "ui/UiRenderTarget.h"
#include "ui/WindowManager.h"

#include "base/Debug.h"
#include "graphics/GraphicTextInstance.h"
#include "script/PythonUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <memory>

namespace
{
	using namespace UI;

	// Called with no message, K4Py_BuildException gives the plain None result that setters and
	// refused calls return; wndMgrLoadImage passes a message to the same function to report a
	// failure.
	PyObject* None() { return K4Py_BuildException(); }

	// Can be null while no window manager exists. Methods that take no window test it before use;
	// methods that got a window from WindowAt may skip the test, because WindowAt gives no window
	// without a manager.
	CWindowManager* Manager() { return CWindowManager::InstancePtr(); }

	// The live window a handle argument names: null for a number that names none.
	CWindow* WindowAt(PyObject* poArgs, int iPos)
	{
		// The argument helper yields an untyped pointer. The cast back to CWindow* is sound
		// because RegisterClass registers the handle with a CWindow* and not with a pointer to the
		// derived class; registering another pointer type under the window kind would break this
		// cast.
		void* pv = nullptr;
		if (!__GetWindowArgument(poArgs, iPos, &pv))
			return nullptr;
		CWindow* pkWindow = static_cast<CWindow*>(pv);
		CWindowManager* pkManager = Manager();
		// The pointer is compared with the manager's live windows before anyone dereferences it. A
		// null manager also ends in null here, so a non-null result proves two things at once: the
		// window is live and Manager() is not null. Many methods below lean on the second.
		return pkManager && pkManager->IsLive(pkWindow) ? pkWindow : nullptr;
	}

	// The window of the first argument as the class T (checked by its C++ type); false when it
	// is no live window of that class.
	template <class T>
	bool Get(PyObject* poArgs, T** ppkOut)
	{
		// The window handle sits at position 0 in the methods that use Get, which is why their own
		// arguments start at position 1.
		CWindow* pkWindow = WindowAt(poArgs, 0);
		// A dynamic_cast accepts derived classes too, so a binding made for CWindow works on every
		// registered window class, while one made for CButton refuses a text line.
		T* pk = pkWindow ? dynamic_cast<T*>(pkWindow) : nullptr;
		// On failure the caller's pointer is left as it was, so callers start it at nullptr and
		// must not use it after a false result.
		if (!pk)
			return false;
		*ppkOut = pk;
		return true;
	}

	// Reads iCount consecutive numbers starting at position iFirst into pf, which must have room
	// for iCount values. The tuple need not be the method's own arguments: wndMgrSetSlot also
	// passes a nested colour tuple with iFirst 0.
	bool Floats(PyObject* poArgs, int iFirst, int iCount, float* pf)
	{
		// Stops at the first bad argument, so the values before it are already written when false
		// comes back. For example, a text at the third of four positions leaves pf[0] and pf[1]
		// changed; callers must drop the whole array and not fall back on its defaults.
		for (int i = 0; i < iCount; ++i)
			if (!__GetTupleFloatArgument(poArgs, iFirst + i, &pf[i]))
				return false;
		return true;
	}

	// The integer twin of Floats, with the same contract: pi needs room for iCount values, and
	// after a false result its contents are partly written and must not be used.
	bool Ints(PyObject* poArgs, int iFirst, int iCount, int* pi)
	{
		for (int i = 0; i < iCount; ++i)
			if (!__GetTupleIntArgument(poArgs, iFirst + i, &pi[i]))
				return false;
		return true;
	}

	// Refuses NaN and both infinities, but lets zero and negative scales through to the widget.
	// One bad axis is enough to refuse the pair.
	bool IsFiniteScale(float fX, float fY) { return std::isfinite(fX) && std::isfinite(fY); }

	// ---- generic bindings --------------------------------------------------------------------

	template <class T, auto pfn>
	PyObject* Call0(PyObject*, PyObject* poArgs)
	{
		// The method pointer is a template argument, so each table entry gets its own plain
		// function with the signature Python expects and needs no state to know which method to
		// call. The type T decides both the class check and the object the method runs on.
		T* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		(pk->*pfn)();
		// Whatever the bound method returns is dropped here, so a method whose result matters to
		// scripts needs GetInt, GetString or a binding of its own.
		return None();
	}

	// Binds a method that takes one integer, read from position 1 and handed over without a range
	// check. The member function has to cope with out-of-range values itself.
	template <class T, auto pfn>
	PyObject* CallInt(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		int i = 0;
		// The window test comes first and short-circuits, so the later arguments are not read for
		// a dead handle. Both must succeed before the method runs, which means a refused call
		// leaves the window unchanged.
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		(pk->*pfn)(i);
		return None();
	}

	// Like CallInt, for a method that takes a bool; the conversion of the script value is left to
	// __GetTupleBoolArgument, so every flag bound this way follows one rule.
	template <class T, auto pfn>
	PyObject* CallBool(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		bool b = false;
		if (!Get(poArgs, &pk) || !__GetTupleBoolArgument(poArgs, 1, &b))
			return None();
		(pk->*pfn)(b);
		return None();
	}

	// Binds a method that takes one C string. Any return value is discarded, so a file loader
	// bound this way, such as the mark box's LoadImage, raises no script error from here.
	template <class T, auto pfn>
	PyObject* CallString(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		// Borrowed text: nothing here copies or frees it, and the bound method receives this same
		// pointer.
		const char* c_sz = nullptr;
		if (!Get(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_sz))
			return None();
		(pk->*pfn)(c_sz);
		return None();
	}

	// Binds a method that takes one float. The value is not tested for NaN or infinity here;
	// wndMgrSetScale and wndMgrSetButtonScale exist apart from the generic bindings partly because
	// they do make that test.
	template <class T, auto pfn>
	PyObject* CallFloat(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		float f = 0.0f;
		if (!Get(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &f))
			return None();
		(pk->*pfn)(f);
		return None();
	}

	// Binds a method that takes four floats from positions 1 to 4. All four must be readable
	// before the call, so a short argument list changes nothing instead of filling the rest with
	// zeros.
	template <class T, auto pfn>
	PyObject* CallFloat4(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		float af[4] = {};
		if (!Get(poArgs, &pk) || !Floats(poArgs, 1, 4, af))
			return None();
		(pk->*pfn)(af[0], af[1], af[2], af[3]);
		return None();
	}

	// Binds a getter whose result fits an int. The member function may return bool or another
	// integer type.
	template <class T, auto pfn>
	PyObject* GetInt(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		// The explicit int cast makes the value match the "i" format, since a variadic call does
		// no conversion to the type the format expects. A bool getter such as IsShow therefore
		// reaches scripts as 1 or 0.
		return K4Py_BuildValue("i", int((pk->*pfn)()));
	}

	// Binds a getter that returns a zero-terminated C string. Text that carries its own length
	// goes through "s#" instead, as in wndMgrGetName and wndMgrGetText.
	template <class T, auto pfn>
	PyObject* GetString(PyObject*, PyObject* poArgs)
	{
		T* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		// The "s" format reads up to the terminating zero, so the member function must return a
		// terminated string that is still valid when the value is built.
		return K4Py_BuildValue("s", (pk->*pfn)());
	}

	// Accepts any arguments, reads none and returns None. Table entries bound to it keep their
	// names callable, so a script that uses them meets no missing attribute.
	PyObject* Nothing(PyObject*, PyObject*) { return None(); }

	// ---- manager, pointer and debugging --------------------------------------------------------

	PyObject* wndMgrSetMouseHandler(PyObject*, PyObject* poArgs)
	{
		// This function takes no reference of its own to the handler; it only passes the object
		// on.
		PyObject* po = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &po) || !Manager())
			return None();
		// Python's None is turned into a null pointer, which lets a script clear the handler by
		// passing None instead of registering None as an object to call.
		Manager()->SetMouseHandler(po == Py_None ? nullptr : po);
		return None();
	}

	PyObject* wndMgrSetScreenSize(PyObject*, PyObject* poArgs)
	{
		// There is no window handle in this call, so the two numbers are read from position 0.
		int ai[2] = {};
		if (!Ints(poArgs, 0, 2, ai) || !Manager())
			return None();
		Manager()->SetScreenSize(ai[0], ai[1]);
		return None();
	}

	PyObject* wndMgrGetScreenWidth(PyObject*, PyObject*)
	{
		// Returns 0 when there is no manager, so scripts get a number in either case and not None.
		// Scripts that divide by it have to allow for the 0.
		return K4Py_BuildValue("i", Manager() ? Manager()->GetScreenWidth() : 0);
	}

	PyObject* wndMgrGetScreenHeight(PyObject*, PyObject*)
	{
		// Uses the same fallback of 0 as wndMgrGetScreenWidth.
		return K4Py_BuildValue("i", Manager() ? Manager()->GetScreenHeight() : 0);
	}

	PyObject* wndMgrAttachIcon(PyObject*, PyObject* poArgs)
	{
		int ai[5] = {};
		if (!Ints(poArgs, 0, 5, ai) || !Manager())
			return None();
		// The last two numbers are cut to their low 8 bits: 258 arrives as 2 and -1 as 255. The
		// first three go through as full integers.
		Manager()->AttachIcon(ai[0], ai[1], ai[2], uint8_t(ai[3]), uint8_t(ai[4]));
		return None();
	}

	PyObject* wndMgrDeattachIcon(PyObject*, PyObject*)
	{
		// Does nothing when there is no manager, so scripts may call it at any time.
		if (Manager())
			Manager()->DeattachIcon();
		return None();
	}

	PyObject* wndMgrSetAttachingFlag(PyObject*, PyObject* poArgs)
	{
		int i = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &i) || !Manager())
			return None();
		// The number is passed on as it is, not reduced to 0 or 1 as wndMgrSetOutlineFlag does.
		Manager()->SetAttachingFlag(i);
		return None();
	}

	PyObject* wndMgrGetAspect(PyObject*, PyObject*)
	{
		// Without a manager the answer is 4:3, about 1.333, and not 0, so a script may divide by
		// it. The cast to double matches what the "f" format reads from a variadic call.
		return K4Py_BuildValue("f", double(Manager() ? Manager()->GetAspect() : 4.0f / 3.0f));
	}

	PyObject* wndMgrGetHyperlink(PyObject*, PyObject*)
	{
		// Zero-filled, so the buffer is terminated from the start. The lookup needs no manager,
		// and none is tested.
		char szLink[1024] = {};
		const int c_iLength = GetHyperlinkText(szLink, sizeof(szLink));
		// Zero and negative lengths both mean that there is no link, and scripts get an empty
		// string rather than None.
		if (c_iLength <= 0)
			return K4Py_BuildValue("s", "");
		// The reported length is capped at 1023, the buffer size less the terminator, so a report
		// of 2000 still reads inside szLink. "s#" takes the length as an int here, which is why
		// the cap is worked out as int.
		return K4Py_BuildValue("s#", szLink, std::min<int>(c_iLength, int(sizeof(szLink)) - 1));
	}

	PyObject* wndMgrOnceIgnoreMouseLeftButtonUpEvent(PyObject*, PyObject*)
	{
		if (Manager())
			Manager()->OnceIgnoreMouseLeftButtonUpEvent();
		return None();
	}

	PyObject* wndMgrSetWheelTopWindow(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// Manager() is used without a test because WindowAt returned a window, which it does only
		// when a manager exists. The same holds for the other methods that call the manager after
		// a successful WindowAt.
		Manager()->SetWheelTopWindow(pk);
		return None();
	}

	PyObject* wndMgrClearWheelTopWindow(PyObject*, PyObject*)
	{
		if (Manager())
			Manager()->ClearWheelTopWindow();
		return None();
	}

	PyObject* wndMgrSetOutlineFlag(PyObject*, PyObject* poArgs)
	{
		int i = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &i) || !Manager())
			return None();
		// Any nonzero number switches the flag on, so 2 and -1 count the same as 1.
		Manager()->SetOutlineFlag(i != 0);
		return None();
	}

	PyObject* wndMgrShowOverInWindowName(PyObject*, PyObject* poArgs)
	{
		int i = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &i) || !Manager())
			return None();
		Manager()->ShowOverInWindowName(i != 0);
		return None();
	}

	PyObject* wndMgrGetMousePosition(PyObject*, PyObject*)
	{
		// Both start at 0, so without a manager the script receives the pair (0, 0) and can still
		// unpack it.
		int32_t x = 0, y = 0;
		if (Manager())
			Manager()->GetMousePosition(x, y);
		return K4Py_BuildValue("(ii)", x, y);
	}

	PyObject* wndMgrIsDragging(PyObject*, PyObject*)
	{
		// The manager test comes first in the condition, so a missing manager reads as not
		// dragging.
		return K4Py_BuildValue("i", Manager() && Manager()->IsDragging() ? 1 : 0);
	}

	// ---- registration ----------------------------------------------------------------------------

	// (handler, layer name): the new window's handle; None for bad arguments or an unknown layer.
	template <class T>
	PyObject* RegisterClass(PyObject*, PyObject* poArgs)
	{
		// Both arguments and the manager are checked before the window is built, so a refused call
		// creates nothing that would need cleaning up.
		PyObject*   poHandler = nullptr;
		const char* c_szLayer = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler) || !__GetTupleStringArgument(poArgs, 1, &c_szLayer) || !Manager())
			return None();
		// Ownership moves into the manager through the unique_ptr, and pkWindow is only a borrowed
		// pointer from here on; it must never be deleted here. A handler of None becomes null,
		// giving a window without a script object.
		CWindow* pkWindow = Manager()->RegisterWindow(std::make_unique<T>(poHandler == Py_None ? nullptr : poHandler), c_szLayer);
		if (!pkWindow)
			return None();
		// Scripts get an opaque number instead of an address, which is what lets a stale or
		// invented value be recognised later. The pointer is registered as CWindow*, the type
		// WindowAt casts back to; keep the two in step.
		const uint64_t c_qwHandle = RegisterScriptHandle(SCRIPT_HANDLE_WINDOW, pkWindow);
		if (!c_qwHandle)
		{
			// Without a handle no script could name the window or destroy it, so it is taken down
			// again at once instead of staying in the layer.
			Manager()->DestroyWindow(pkWindow);
			return None();
		}
		// The window has to know its handle before the script does, because destroying the window
		// is what releases the handle.
		pkWindow->SetScriptHandle(c_qwHandle);
		// "K" reads an unsigned long long, hence the cast: uint64_t may be a different type on
		// some platforms, and a narrower format would cut the handle.
		return K4Py_BuildValue("K", static_cast<unsigned long long>(c_qwHandle));
	}

	PyObject* wndMgrDestroy(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// Afterwards the handle names no live window, so a second Destroy with the same number is
		// stopped by WindowAt and returns None.
		Manager()->DestroyWindow(pk);	// releases the handle
		return None();
	}

	// ---- window tree, geometry and state ---------------------------------------------------------

	struct SFlagWord
	{
		// Pairs a word used by scripts with the window flag bit it sets. The word is written in
		// lower case in the table, though the comparison does not depend on that.
		const char* c_szWord;
		uint32_t    dwBit;
	};

	// ASCII letters compared without case, as the flag words are written.
	bool IsSameWord(const char* c_szA, const char* c_szB)
	{
		// The cast to unsigned char is needed because tolower is undefined for negative values
		// other than EOF, and a plain char above 127 can be negative.
		for (; *c_szA && *c_szB; ++c_szA, ++c_szB)
			if (std::tolower(static_cast<unsigned char>(*c_szA)) != std::tolower(static_cast<unsigned char>(*c_szB)))
				return false;
		// The loop ends when either word runs out, so the words match only if both stand at their
		// terminator. With "rt" against "rtl" the loop stops at the third place, where zero is
		// compared with 'l' and the result is false.
		return *c_szA == *c_szB;
	}

	// The words wndMgrAddFlag understands, each adding one flag. "ltr" is absent on purpose of the
	// design below: it removes a flag and so cannot be expressed as a bit to add. A new flag needs
	// just a new row here.
	const SFlagWord c_akFlagWords[] = {
		{"movable", CWindow::FLAG_MOVABLE},       {"limit", CWindow::FLAG_LIMIT},
		{"dragable", CWindow::FLAG_DRAGABLE},     {"attach", CWindow::FLAG_ATTACH},
		{"restrict_x", CWindow::FLAG_RESTRICT_X}, {"restrict_y", CWindow::FLAG_RESTRICT_Y},
		{"float", CWindow::FLAG_FLOAT},           {"not_pick", CWindow::FLAG_NOT_PICK},
		{"ignore_size", CWindow::FLAG_IGNORE_SIZE}, {"rtl", CWindow::FLAG_RTL},
		{"touch_scroll", CWindow::FLAG_TOUCH_SCROLL},
	};

	PyObject* wndMgrAddFlag(PyObject*, PyObject* poArgs)
	{
		CWindow*    pk = WindowAt(poArgs, 0);
		const char* c_szWord = nullptr;
		if (!pk || !__GetTupleStringArgument(poArgs, 1, &c_szWord))
			return None();
		// An empty word is ignored quietly; without this test it would fall through the table and
		// be logged as an unknown flag.
		if (!*c_szWord)
			return None();
		// The opposite of "rtl" has no bit of its own: left-to-right is the absence of FLAG_RTL,
		// so this word clears that bit. It is the one word here that removes a flag.
		if (IsSameWord(c_szWord, "ltr"))
		{
			pk->RemoveFlag(CWindow::FLAG_RTL);
			return None();
		}
		// A linear search is enough for so short a table. The first match adds its bit and
		// returns, so the trace below is reached only by words that match no row.
		for (const SFlagWord& c_rkWord : c_akFlagWords)
			if (IsSameWord(c_szWord, c_rkWord.c_szWord))
			{
				pk->AddFlag(c_rkWord.dwBit);
				return None();
			}
		// An unknown word is logged with its text and the window keeps its flags; the script
		// itself still just receives None.
		TraceError("Unknown window flag %s", c_szWord);
		return None();
	}

	PyObject* wndMgrIsRTL(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// Reads the same bit that the words "rtl" and "ltr" set and clear in wndMgrAddFlag.
		return K4Py_BuildValue("i", pk->IsFlag(CWindow::FLAG_RTL) ? 1 : 0);
	}

	PyObject* wndMgrGetName(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// "s#" takes the length separately, so the name does not need a terminator and a zero byte
		// inside it would not cut it short.
		return K4Py_BuildValue("s#", pk->GetName().data(), int(pk->GetName().size()));
	}

	PyObject* wndMgrSetTop(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		Manager()->SetTopWindow(pk);
		return None();
	}

	PyObject* wndMgrSetParent(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		// Both handles must name live windows. Passing 0 as the parent is therefore no way to
		// detach a window: the call returns before the tree is touched.
		CWindow* pkParent = WindowAt(poArgs, 1);
		if (!pk || !pkParent)
			return None();
		Manager()->SetParent(pk, pkParent);
		return None();
	}

	PyObject* wndMgrSetPickAlways(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		Manager()->SetPickAlways(pk);
		return None();
	}

	PyObject* wndMgrIsFocus(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// Compares pointers, so the answer is 1 just for the window that holds the focus itself
		// and not for its parent.
		return K4Py_BuildValue("i", Manager()->GetFocus() == pk ? 1 : 0);
	}

	PyObject* wndMgrSetFocus(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		Manager()->SetFocus(pk);
		return None();
	}

	// With a window: its focus only; with no readable number: whatever has the focus. A number
	// that names no live window does nothing.
	PyObject* wndMgrKillFocus(PyObject*, PyObject* poArgs)
	{
		if (!Manager())
			return None();
		// The number is read on its own first to tell two cases apart: no readable number means a
		// request to drop any focus, while a readable number that names no live window must do
		// nothing. WindowAt alone gives null for both, and a stale handle would then take the
		// focus from an unrelated window.
		uint64_t qwHandle = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
		{
			Manager()->KillFocus();
			return None();
		}
		CWindow* pk = WindowAt(poArgs, 0);
		// The focus may have moved to another window since the script last looked, so it is
		// dropped only if this window still holds it.
		if (pk && Manager()->GetFocus() == pk)
			Manager()->KillFocus();
		return None();
	}

	PyObject* wndMgrLock(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		Manager()->LockWindow(pk);
		return None();
	}

	// Takes no window: the manager decides which lock ends, so the call is not tied to the handle
	// that was given to Lock.
	PyObject* wndMgrUnlock(PyObject*, PyObject*)
	{
		if (Manager())
			Manager()->UnlockWindow();
		return None();
	}

	// Binds a CWindow method that takes two integers, used for size, position and world anchor.
	// The pointer type is spelled out, so a method with another signature fails to compile instead
	// of converting its arguments silently.
	template <void (CWindow::*pfn)(int32_t, int32_t)>
	PyObject* WindowInt2(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		int ai[2] = {};
		// Both numbers must be readable, so a call with just one never changes a single axis.
		if (!pk || !Ints(poArgs, 1, 2, ai))
			return None();
		(pk->*pfn)(ai[0], ai[1]);
		return None();
	}

	PyObject* wndMgrGetWindowLocalPosition(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// The window's own stored position, in contrast to the global getter, which reads the
		// corner of its rectangle.
		int32_t x = 0, y = 0;
		pk->GetPosition(x, y);
		return K4Py_BuildValue("(ii)", x, y);
	}

	PyObject* wndMgrGetWindowGlobalPosition(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// Taken from the window's stored rectangle; nothing is recomputed here, so the answer is
		// as fresh as that rectangle.
		return K4Py_BuildValue("(ii)", pk->GetRect().left, pk->GetRect().top);
	}

	PyObject* wndMgrGetWindowRect(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		const CWindow::SRect& c_rk = pk->GetRect();
		// Scripts receive left, top, width and height, not right and bottom: a rectangle from left
		// 10 to right 110 gives a width of 100. The subtraction is done in 64 bits because two
		// far-apart 32-bit edges could overflow an int, which is undefined for signed numbers.
		return K4Py_BuildValue("(iiii)", c_rk.left, c_rk.top, int(int64_t(c_rk.right) - c_rk.left), int(int64_t(c_rk.bottom) - c_rk.top));
	}

	// Binds the two alignment setters of CWindow. It differs from CallInt in the extra step after
	// the call.
	template <void (CWindow::*pfn)(int32_t)>
	PyObject* WindowAlign(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		int i = 0;
		if (!pk || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		(pk->*pfn)(i);
		// Updates the rectangle in the same call, after the new alignment is stored; in the other
		// order the update would still work with the old one. WindowInt2 makes no such call and
		// leaves that to the setter it binds.
		pk->UpdateRect();
		return None();
	}

	PyObject* wndMgrGetChildCount(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		return K4Py_BuildValue("i", int(pk->GetChildren().size()));
	}

	// IsPickedWindow and IsIn: the window is the one under the pointer.
	PyObject* wndMgrIsPickedWindow(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// An exact comparison with the window the manager has recorded: when a child is the one
		// under the pointer, its parent gets 0.
		return K4Py_BuildValue("i", Manager()->GetOverWindow() == pk ? 1 : 0);
	}

	PyObject* wndMgrGetMouseLocalPosition(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		int32_t x = 0, y = 0;
		Manager()->GetMousePosition(x, y);
		// The pointer relative to the window's top left corner, so values are negative to the left
		// of or above it: a pointer at x 50 with the window's left edge at 80 gives -30. The
		// difference is formed in 64 bits so that extreme positions cannot overflow an int.
		return K4Py_BuildValue("(ii)", int(int64_t(x) - pk->GetRect().left), int(int64_t(y) - pk->GetRect().top));
	}

	// (handle, left, right, top, bottom): the script's order, not the rectangle's.
	PyObject* wndMgrSetLimitBias(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		int ai[4] = {};
		if (!pk || !Ints(poArgs, 1, 4, ai))
			return None();
		// All four values are set in one call, and none if one of them cannot be read.
		pk->SetLimitBias(ai[0], ai[1], ai[2], ai[3]);
		return None();
	}

	PyObject* wndMgrUpdateRect(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		if (!pk)
			return None();
		// Lets scripts ask for the update that WindowAlign makes by itself, for instance after
		// several changes in a row.
		pk->UpdateRect();
		return None();
	}

	// ---- shapes, text and numbers ----------------------------------------------------------------

	// A bar with three colours takes all three; every other window the one colour.
	PyObject* wndMgrSetColor(PyObject*, PyObject* poArgs)
	{
		CWindow* pk = WindowAt(poArgs, 0);
		int iColor = 0;
		if (!pk || !__GetTupleIntArgument(poArgs, 1, &iColor))
			return None();
		// The class is tested before the generic setter because a three-colour bar needs two more
		// arguments. IsType has established the class, so the static_cast below is enough.
		if (pk->IsType(CBar3D::Type()))
		{
			int ai[2] = {};
			// If the second or third colour is missing, the bar keeps all its old colours; the
			// first one is not applied alone.
			if (!Ints(poArgs, 2, 2, ai))
				return None();
			static_cast<CBar3D*>(pk)->SetColor(uint32_t(iColor), uint32_t(ai[0]), uint32_t(ai[1]));
			return None();
		}
		// The colour is a packed 32-bit value carried as a signed integer, and the cast keeps its
		// bits: -1 becomes 0xFFFFFFFF.
		pk->SetColor(uint32_t(iColor));
		return None();
	}

	// One colour channel from a script float: truncated toward zero, its low 8 bits.
	uint32_t ColorByte(float f) { return uint32_t(FloatToInt32(double(f) * 255.0)) & 0xFFu; }

	PyObject* wndMgrSetFontColor(PyObject*, PyObject* poArgs)
	{
		CTextLine* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		// The number of arguments selects the form: 2 means handle and packed colour, 5 means
		// handle and four float channels. Any other count is refused. The count includes the
		// handle.
		const Py_ssize_t c_iCount = PyTuple_Check(poArgs) ? PyTuple_Size(poArgs) : 0;
		if (c_iCount == 2)
		{
			int i = 0;
			if (!__GetTupleIntArgument(poArgs, 1, &i))
				return None();
			pk->SetFontColor(uint32_t(i));
			return None();
		}
		// A readable count of 5 is still not enough: each channel must be a number, or the text
		// keeps its colour.
		float af[4] = {};
		if (c_iCount != 5 || !Floats(poArgs, 1, 4, af))
			return None();
		// The fourth float goes to the top byte, then the first, second and third follow. For 1.0,
		// 0.5, 0.0, 1.0 the channels are 255, 127 (127.5 cut), 0 and 255, which gives 0xFFFF7F00.
		// Values above 1 wrap and are not clamped: 1.1 becomes 280, whose low 8 bits are 24.
		pk->SetFontColor((ColorByte(af[3]) << 24) | (ColorByte(af[0]) << 16) | (ColorByte(af[1]) << 8) | ColorByte(af[2]));
		return None();
	}

	PyObject* wndMgrGetText(PyObject*, PyObject* poArgs)
	{
		CTextLine* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		// Passes the length with the text, for the same reason as wndMgrGetName.
		return K4Py_BuildValue("s#", pk->GetText().data(), int(pk->GetText().size()));
	}

	PyObject* wndMgrGetTextSize(PyObject*, PyObject* poArgs)
	{
		CTextLine* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		// Set to 0 first, so the pair is defined even if the text line leaves them alone.
		int w = 0, h = 0;
		pk->GetTextSize(&w, &h);
		return K4Py_BuildValue("(ii)", w, h);
	}

	PyObject* wndMgrGetCursorPosition(PyObject*, PyObject* poArgs)
	{
		CTextLine* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		return K4Py_BuildValue("i", pk->GetCursorPosition());
	}

	// The alignment is a template argument because the script call carries nothing but the window.
	// The table uses 1 for centre and 2 for right, the same numbers as HORIZONTAL_ALIGN_CENTER and
	// HORIZONTAL_ALIGN_RIGHT, not those of the TEXT_ constants.
	template <int iAlign>
	PyObject* NumberAlign(PyObject*, PyObject* poArgs)
	{
		CNumberLine* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		pk->SetHorizontalAlign(iAlign);
		return None();
	}

	PyObject* wndMgrSetLimitWidth(PyObject*, PyObject* poArgs)
	{
		CTextLine* pk = nullptr;
		float f = 0.0f;
		if (!Get(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &f))
			return None();
		// The width is passed on without a test for its range, so limits on it are the text line's
		// own matter.
		pk->SetLimitWidth(f);
		return None();
	}

	// ---- images ----------------------------------------------------------------------------------

	PyObject* wndMgrLoadImage(PyObject*, PyObject* poArgs)
	{
		CImageBox*  pk = nullptr;
		const char* c_szFileName = nullptr;
		if (!Get(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szFileName))
			return None();
		// Bad arguments return a quiet None, but a failed load is reported with the file name.
		// This differs from ButtonVisual, which ignores the result of its loader.
		if (!pk->LoadImage(c_szFileName))
			return K4Py_BuildException("Failed to load image (filename: %s)", c_szFileName);
		return None();
	}

	// SetDiffuseColor and MarkBox_SetDiffuseColor: an image box's colour, or a mark box's.
	PyObject* wndMgrSetDiffuseColor(PyObject*, PyObject* poArgs)
	{
		CWindow* pkWindow = WindowAt(poArgs, 0);
		float    af[4] = {};
		if (!pkWindow || !Floats(poArgs, 1, 4, af))
			return None();
		// Two script names share this function, and the class of the window decides the setter, so
		// either name works on either kind of box. The image box test covers its derived classes
		// too. A window of neither class is left alone.
		if (CImageBox* pkImage = dynamic_cast<CImageBox*>(pkWindow))
			pkImage->SetDiffuseColor(af[0], af[1], af[2], af[3]);
		else if (CMarkBox* pkMark = dynamic_cast<CMarkBox*>(pkWindow))
			pkMark->SetDiffuseColor(af[0], af[1], af[2], af[3]);
		return None();
	}

	PyObject* wndMgrSetScale(PyObject*, PyObject* poArgs)
	{
		CImageBox* pk = nullptr;
		float      af[2] = {};
		// The finite test comes last because it needs both values read. NaN or infinity would
		// otherwise spread through every size and position computed from the scale.
		if (!Get(poArgs, &pk) || !Floats(poArgs, 1, 2, af) || !IsFiniteScale(af[0], af[1]))
			return None();
		pk->SetScale(af[0], af[1]);
		return None();
	}

	PyObject* wndMgrSetOrigin(PyObject*, PyObject* poArgs)
	{
		CExpandedImageBox* pk = nullptr;
		float              af[2] = {};
		// Only an expanded image box has an origin here; a plain image box fails the cast and is
		// not changed. Unlike the scale, the two values are not tested for NaN or infinity.
		if (!Get(poArgs, &pk) || !Floats(poArgs, 1, 2, af))
			return None();
		pk->SetOrigin(af[0], af[1]);
		return None();
	}

	// The expanded box's image, or every frame of an animated box; nothing on other windows.
	PyObject* wndMgrSetRenderingRect(PyObject*, PyObject* poArgs)
	{
		CWindow* pkWindow = WindowAt(poArgs, 0);
		float    af[4] = {};
		if (!pkWindow || !Floats(poArgs, 1, 4, af))
			return None();
		// The two classes are tried in turn and the first match takes the four values, so the
		// order matters if one class ever derives from the other.
		if (CExpandedImageBox* pkExpanded = dynamic_cast<CExpandedImageBox*>(pkWindow))
			pkExpanded->SetRenderingRect(af[0], af[1], af[2], af[3]);
		else if (CAniImageBox* pkAni = dynamic_cast<CAniImageBox*>(pkWindow))
			pkAni->SetRenderingRect(af[0], af[1], af[2], af[3]);
		return None();
	}

	PyObject* wndMgrSetDelay(PyObject*, PyObject* poArgs)
	{
		CAniImageBox* pk = nullptr;
		float         f = 0.0f;
		if (!Get(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &f))
			return None();
		// The script may pass a fraction, but the delay is a whole number: 2.9 becomes 2, and
		// anything between 0 and 1 becomes 0.
		pk->SetDelay(FloatToInt32(double(f)));
		return None();
	}

	PyObject* wndMgrGetImageWidth(PyObject*, PyObject* poArgs)
	{
		CImageBox* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		// Scripts call this under the name GetWidth. It gives the width the image box reports for
		// its image; the width of the window itself is GetWindowWidth, which works on every class.
		return K4Py_BuildValue("i", pk->GetImageWidth());
	}

	PyObject* wndMgrGetImageHeight(PyObject*, PyObject* poArgs)
	{
		CImageBox* pk = nullptr;
		if (!Get(poArgs, &pk))
			return None();
		return K4Py_BuildValue("i", pk->GetImageHeight());
	}

	// The number's low 8 bits as a signed value: 300 is target 44, 200 is target -56.
	PyObject* wndMgrSetRenderTarget(PyObject*, PyObject* poArgs)
	{
		CUiRenderTarget* pk = nullptr;
		int              i = 0;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		// The mask comes first, then the step through uint8_t, so the sign is decided by bit 7 of
		// the low byte alone and not by the sign of the script's number.
		pk->SetRenderTarget(static_cast<int8_t>(static_cast<uint8_t>(i & 0xFF)));
		return None();
	}

	// ---- buttons -----------------------------------------------------------------------------------

	template <bool (CButton::*pfn)(const char*)>
	PyObject* ButtonVisual(PyObject*, PyObject* poArgs)
	{
		// The bool that the loader returns is dropped below, so a missing picture raises no script
		// error. A script that needs to know can ask for the visual's file name through the
		// getters.
		CButton*    pk = nullptr;
		const char* c_szFileName = nullptr;
		if (!Get(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szFileName))
			return None();
		(pk->*pfn)(c_szFileName);
		return None();
	}

	PyObject* wndMgrSetButtonScale(PyObject*, PyObject* poArgs)
	{
		CButton* pk = nullptr;
		float    af[2] = {};
		// Buttons have their own scale entry because wndMgrSetScale accepts image boxes; the rule
		// for NaN and infinity is the same in both.
		if (!Get(poArgs, &pk) || !Floats(poArgs, 1, 2, af) || !IsFiniteScale(af[0], af[1]))
			return None();
		pk->SetScale(af[0], af[1]);
		return None();
	}

	PyObject* wndMgrSetRestrictMovementArea(PyObject*, PyObject* poArgs)
	{
		// Needs a drag button; an ordinary button fails the cast and the call has no effect.
		CDragButton* pk = nullptr;
		int          ai[4] = {};
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 4, ai))
			return None();
		pk->SetRestrictMovementArea(ai[0], ai[1], ai[2], ai[3]);
		return None();
	}

	// ---- slot windows ------------------------------------------------------------------------------
	// Every slot method checks the class first; the slot number is the script's integer as an
	// unsigned value (negative numbers name no slot).

	template <void (CSlotWindow::*pfn)(uint32_t)>
	PyObject* SlotNumber(PyObject*, PyObject* poArgs)
	{
		// Used for the methods that take just a slot number. The class test also accepts
		// CGridSlotWindow when it derives from CSlotWindow, since Get goes by dynamic_cast.
		CSlotWindow* pk = nullptr;
		int          i = 0;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		(pk->*pfn)(uint32_t(i));
		return None();
	}

	// Returns an answer about one slot. The pointer is declared auto so that getters with
	// different return types can share it; the result is cast to int for the "i" format.
	template <auto pfn>
	PyObject* SlotNumberQuery(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		// The slot number is converted without a range test: -1 asks about 4294967295, and the
		// slot window must answer for a number it does not know.
		return K4Py_BuildValue("i", int((pk->*pfn)(uint32_t(i))));
	}

	// The second value stays signed. The same binding serves counts and colour settings, so its
	// meaning comes from the bound method.
	template <void (CSlotWindow::*pfn)(uint32_t, int32_t)>
	PyObject* SlotNumberInt(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          ai[2] = {};
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 2, ai))
			return None();
		(pk->*pfn)(uint32_t(ai[0]), ai[1]);
		return None();
	}

	// The flag is at position 2, after the handle and the slot number, and it is required: a call
	// without it is refused and does not count as false.
	template <void (CSlotWindow::*pfn)(uint32_t, bool)>
	PyObject* SlotNumberBool(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		bool         b = false;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i) || !__GetTupleBoolArgument(poArgs, 2, &b))
			return None();
		(pk->*pfn)(uint32_t(i), b);
		return None();
	}

	PyObject* wndMgrAppendSlot(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          ai[5] = {};
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 5, ai))
			return None();
		// Only the slot number is made unsigned; the other four stay signed, so negative values
		// reach the slot window as they are.
		pk->AppendSlot(uint32_t(ai[0]), ai[1], ai[2], ai[3], ai[4]);
		return None();
	}

	PyObject* wndMgrArrangeSlot(PyObject*, PyObject* poArgs)
	{
		// Uses WindowAt and not Get, so that a live window of the wrong class can be told from a
		// dead handle and logged. The arguments are checked first: the trace appears only when the
		// rest of the call was well formed.
		CWindow* pkWindow = WindowAt(poArgs, 0);
		int      ai[7] = {};
		if (!pkWindow || !Ints(poArgs, 1, 7, ai))
			return None();
		if (!pkWindow->IsType(CGridSlotWindow::Type()))
		{
			TraceError("wndMgr.ArrangeSlot : not a grid window");
			return None();
		}
		// The static_cast relies on the IsType test just above; moving one without the other would
		// reinterpret a window of another class.
		static_cast<CGridSlotWindow*>(pkWindow)->ArrangeSlot(uint32_t(ai[0]), ai[1], ai[2], ai[3], ai[4], ai[5], ai[6]);
		return None();
	}

	PyObject* wndMgrHasSlot(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		// Can be asked before SetSlot or ClearSlot to learn whether the number exists in this
		// window.
		return K4Py_BuildValue("i", pk->HasSlot(uint32_t(i)) ? 1 : 0);
	}

	// (window, number, item index, width, height, icon, [colour]): the icon is 0 or a live
	// image-resource handle; the colour a tuple of four floats, white when left out.
	PyObject* wndMgrSetSlot(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          ai[4] = {};
		uint64_t     qwIcon = 0;
		// The icon argument must be present and readable even when no icon is wanted; scripts pass
		// 0 for that.
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 4, ai) || !__GetTupleHandleArgument(poArgs, 5, &qwIcon))
			return None();
		CGraphicImage* pkImage = nullptr;
		if (qwIcon != 0)
		{
			// The kind is part of the lookup, so a window handle given as an icon resolves to
			// nothing. The cast from an untyped pointer holds only if image handles are registered
			// with a CGraphicImage*.
			pkImage = static_cast<CGraphicImage*>(ResolveScriptHandle(qwIcon, SCRIPT_HANDLE_IMAGE_RESOURCE));
			// A dead icon handle cancels the whole call, so the slot keeps what it shows. Carrying
			// on with a null image would treat the mistake like an icon of 0.
			if (!pkImage)
				return None();
		}
		// The defaults are used just when the colour argument is left out. Floats may overwrite
		// part of them before it fails, but then the call returns without using them.
		float af[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		// The seventh argument is at position 6, so a size above 6 means it was given. Once given
		// it must be right: a list, or a tuple of three, refuses the call and does not fall back
		// to white.
		if (PyTuple_Size(poArgs) > 6)
		{
			PyObject* poColor = nullptr;
			if (!__GetTupleObjectArgument(poArgs, 6, &poColor) || !PyTuple_Check(poColor) || PyTuple_Size(poColor) != 4
				|| !Floats(poColor, 0, 4, af))
				return None();
		}
		pk->SetSlot(uint32_t(ai[0]), ai[1], ai[2], ai[3], pkImage, af[0], af[1], af[2], af[3]);
		return None();
	}

	PyObject* wndMgrSetSlotCountNew(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          ai[3] = {};
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 3, ai))
			return None();
		// The first number is the slot; the other two go through as signed integers.
		pk->SetSlotCountNew(uint32_t(ai[0]), ai[1], ai[2]);
		return None();
	}

	PyObject* wndMgrSetSlotCoolTime(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		// Elapsed time starts at 0, which is the value passed on when the script leaves it out.
		float        fCoolTime = 0.0f, fElapsed = 0.0f;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i) || !__GetTupleFloatArgument(poArgs, 2, &fCoolTime))
			return None();
		// Left out and unreadable are treated differently: a call with three arguments runs with 0
		// elapsed, while a text in the fourth place refuses the call.
		if (PyTuple_Size(poArgs) > 3 && !__GetTupleFloatArgument(poArgs, 3, &fElapsed))
			return None();
		pk->SetSlotCoolTime(uint32_t(i), fCoolTime, fElapsed);
		return None();
	}

	PyObject* wndMgrStoreSlotCoolTime(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          ai[2] = {};
		float        af[2] = {};
		// The integers take positions 1 and 2 and the floats 3 and 4; the two helpers are given
		// matching start positions. Changing the number of integers means moving the start of the
		// floats.
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 2, ai) || !Floats(poArgs, 3, 2, af))
			return None();
		pk->StoreSlotCoolTime(uint32_t(ai[0]), uint32_t(ai[1]), af[0], af[1]);
		return None();
	}

	PyObject* wndMgrTransferSlotCoolTime(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          ai[2] = {};
		if (!Get(poArgs, &pk) || !Ints(poArgs, 1, 2, ai))
			return None();
		// Both numbers are converted to unsigned like any slot number, and their order is passed
		// on unchanged, so swapping the script's arguments swaps the direction.
		pk->TransferSlotCoolTime(uint32_t(ai[0]), uint32_t(ai[1]));
		return None();
	}

	// Binds a setting of the whole slot window. The value is no slot number, so it stays signed,
	// in contrast to SlotNumber, which has the same argument layout.
	template <void (CSlotWindow::*pfn)(int32_t)>
	PyObject* SlotSetting(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		(pk->*pfn)(i);
		return None();
	}

	PyObject* wndMgrSetSlotScale(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		float        f = 0.0f;
		if (!Get(poArgs, &pk) || !__GetTupleFloatArgument(poArgs, 1, &f))
			return None();
		pk->SetSlotScale(f);	// refuses non-finite and non-positive scales itself
		return None();
	}

	PyObject* wndMgrSetSlotBaseImage(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		const char*  c_szFileName = nullptr;
		float        af[4] = {};
		// The file name is at position 1 and the four floats at 2 to 5. This setting has no slot
		// number, as it belongs to the window as a whole.
		if (!Get(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szFileName) || !Floats(poArgs, 2, 4, af))
			return None();
		pk->SetSlotBaseImage(c_szFileName, af[0], af[1], af[2], af[3]);
		return None();
	}

	PyObject* wndMgrSetCoverButton(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		// Layout of the arguments: handle at 0, slot number at 1, four file names at 2 to 5, two
		// flags at 6 and 7. All eight are required.
		const char*  asz[4] = {};
		int          aiFlags[2] = {};
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		// The names are collected before anything is passed on, so one unreadable name leaves the
		// cover button as it was.
		for (int j = 0; j < 4; ++j)
			if (!__GetTupleStringArgument(poArgs, 2 + j, &asz[j]))
				return None();
		if (!Ints(poArgs, 6, 2, aiFlags))
			return None();
		// The flags are read as integers and turned into bools here, so any nonzero number counts
		// as true.
		pk->SetCoverButton(uint32_t(i), asz[0], asz[1], asz[2], asz[3], aiFlags[0] != 0, aiFlags[1] != 0);
		return None();
	}

	PyObject* wndMgrIsDisableCoverButton(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		return K4Py_BuildValue("i", pk->IsDisableCoverButton(uint32_t(i)) ? 1 : 0);
	}

	PyObject* wndMgrAppendSlotButton(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		const char*  asz[3] = {};
		if (!Get(poArgs, &pk))
			return None();
		// Three file names from positions 1 to 3, with no slot number; which slot shows the button
		// is chosen later through ShowSlotButton.
		for (int j = 0; j < 3; ++j)
			if (!__GetTupleStringArgument(poArgs, 1 + j, &asz[j]))
				return None();
		pk->AppendSlotButton(asz[0], asz[1], asz[2]);
		return None();
	}

	PyObject* wndMgrSetSlotCoverImage(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		const char*  c_szFileName = nullptr;
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i) || !__GetTupleStringArgument(poArgs, 2, &c_szFileName))
			return None();
		// Sets the picture for one slot; whether it is shown is a separate switch,
		// EnableSlotCoverImage.
		pk->SetSlotCoverImage(uint32_t(i), c_szFileName);
		return None();
	}

	PyObject* wndMgrAppendHighLightImage(PyObject*, PyObject* poArgs)
	{
		CWindow*    pkWindow = WindowAt(poArgs, 0);
		int         i = 0, iColor = 0;
		const char* c_szFileName = nullptr;
		float       af[3] = {};
		// Positions: slot number 1, file name 2, three floats 3 to 5, packed colour 6. The floats
		// are read between the name and the colour, so the colour's position depends on their
		// count.
		if (!pkWindow || !__GetTupleIntArgument(poArgs, 1, &i) || !__GetTupleStringArgument(poArgs, 2, &c_szFileName)
			|| !Floats(poArgs, 3, 3, af) || !__GetTupleIntArgument(poArgs, 6, &iColor))
			return None();
		// As in wndMgrArrangeSlot, the class is checked apart from the handle so that the wrong
		// kind of window leaves a trace.
		if (!pkWindow->IsType(CSlotWindow::Type()))
		{
			TraceError("wndMgr.AppendHighLightImage : not a slot window");
			return None();
		}
		static_cast<CSlotWindow*>(pkWindow)->AppendHighLightImage(uint32_t(i), c_szFileName, af[0], af[1], af[2], uint32_t(iColor));
		return None();
	}

	// Past the end the number is 0xFFFFFFFF, which the scripts read as -1.
	PyObject* wndMgrGetSelectedSlotNumber(PyObject*, PyObject* poArgs)
	{
		CSlotWindow* pk = nullptr;
		int          i = 0;
		// The argument is an index into the selection, not a slot number. Scripts walk it from 0
		// up to the result of GetSelectedSlotCount less one.
		if (!Get(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return None();
		// The cast to int turns the unsigned end mark into the negative number that scripts test
		// for.
		return K4Py_BuildValue("i", int(pk->GetSelectedSlotNumber(uint32_t(i))));
	}

	// The table's order.
	PyMethodDef s_akMethods[] = {
		{"SetMouseHandler",                   wndMgrSetMouseHandler,                   METH_VARARGS, nullptr},
		{"SetScreenSize",                     wndMgrSetScreenSize,                     METH_VARARGS, nullptr},
		{"GetScreenWidth",                    wndMgrGetScreenWidth,                    METH_VARARGS, nullptr},
		{"GetScreenHeight",                   wndMgrGetScreenHeight,                   METH_VARARGS, nullptr},
		{"AttachIcon",                        wndMgrAttachIcon,                        METH_VARARGS, nullptr},
		{"DeattachIcon",                      wndMgrDeattachIcon,                      METH_VARARGS, nullptr},
		{"SetAttachingFlag",                  wndMgrSetAttachingFlag,                  METH_VARARGS, nullptr},
		{"GetAspect",                         wndMgrGetAspect,                         METH_VARARGS, nullptr},
		{"GetHyperlink",                      wndMgrGetHyperlink,                      METH_VARARGS, nullptr},
		{"OnceIgnoreMouseLeftButtonUpEvent",  wndMgrOnceIgnoreMouseLeftButtonUpEvent,  METH_VARARGS, nullptr},
		{"SetWheelTopWindow",                 wndMgrSetWheelTopWindow,                 METH_VARARGS, nullptr},
		{"ClearWheelTopWindow",               wndMgrClearWheelTopWindow,               METH_VARARGS, nullptr},
		{"Register",                          RegisterClass<CWindow>,                  METH_VARARGS, nullptr},
		{"RegisterSlotWindow",                RegisterClass<CSlotWindow>,              METH_VARARGS, nullptr},
		{"RegisterGridSlotWindow",            RegisterClass<CGridSlotWindow>,          METH_VARARGS, nullptr},
		{"RegisterTextLine",                  RegisterClass<CTextLine>,                METH_VARARGS, nullptr},
		{"RegisterMarkBox",                   RegisterClass<CMarkBox>,                 METH_VARARGS, nullptr},
		{"RegisterImageBox",                  RegisterClass<CImageBox>,                METH_VARARGS, nullptr},
		{"RegisterExpandedImageBox",          RegisterClass<CExpandedImageBox>,        METH_VARARGS, nullptr},
		{"RegisterAniImageBox",               RegisterClass<CAniImageBox>,             METH_VARARGS, nullptr},
		{"RegisterButton",                    RegisterClass<CButton>,                  METH_VARARGS, nullptr},
		{"RegisterRadioButton",               RegisterClass<CRadioButton>,             METH_VARARGS, nullptr},
		{"RegisterToggleButton",              RegisterClass<CToggleButton>,            METH_VARARGS, nullptr},
		{"RegisterDragButton",                RegisterClass<CDragButton>,              METH_VARARGS, nullptr},
		{"RegisterBox",                       RegisterClass<CBox>,                     METH_VARARGS, nullptr},
		{"RegisterBar",                       RegisterClass<CBar>,                     METH_VARARGS, nullptr},
		{"RegisterRenderTarget",              RegisterClass<CUiRenderTarget>,          METH_VARARGS, nullptr},
		{"SetRenderTarget",                   wndMgrSetRenderTarget,                   METH_VARARGS, nullptr},
		{"RegisterLine",                      RegisterClass<CLine>,                    METH_VARARGS, nullptr},
		{"RegisterBar3D",                     RegisterClass<CBar3D>,                   METH_VARARGS, nullptr},
		{"RegisterNumberLine",                RegisterClass<CNumberLine>,              METH_VARARGS, nullptr},
		{"Destroy",                           wndMgrDestroy,                           METH_VARARGS, nullptr},
		{"AddFlag",                           wndMgrAddFlag,                           METH_VARARGS, nullptr},
		{"IsRTL",                             wndMgrIsRTL,                             METH_VARARGS, nullptr},
		{"SetName",                           CallString<CWindow, &CWindow::SetName>,  METH_VARARGS, nullptr},
		{"GetName",                           wndMgrGetName,                           METH_VARARGS, nullptr},
		{"SetTop",                            wndMgrSetTop,                            METH_VARARGS, nullptr},
		{"Show",                              Call0<CWindow, &CWindow::Show>,          METH_VARARGS, nullptr},
		{"Hide",                              Call0<CWindow, &CWindow::Hide>,          METH_VARARGS, nullptr},
		{"IsShow",                            GetInt<CWindow, &CWindow::IsShow>,       METH_VARARGS, nullptr},
		{"SetParent",                         wndMgrSetParent,                         METH_VARARGS, nullptr},
		{"SetPickAlways",                     wndMgrSetPickAlways,                     METH_VARARGS, nullptr},
		{"IsFocus",                           wndMgrIsFocus,                           METH_VARARGS, nullptr},
		{"SetFocus",                          wndMgrSetFocus,                          METH_VARARGS, nullptr},
		{"SetFocusable",                      CallBool<CWindow, &CWindow::SetFocusable>, METH_VARARGS, nullptr},
		{"KillFocus",                         wndMgrKillFocus,                         METH_VARARGS, nullptr},
		{"Lock",                              wndMgrLock,                              METH_VARARGS, nullptr},
		{"Unlock",                            wndMgrUnlock,                            METH_VARARGS, nullptr},
		{"SetWindowSize",                     WindowInt2<&CWindow::SetSize>,           METH_VARARGS, nullptr},
		{"SetWindowPosition",                 WindowInt2<&CWindow::SetPosition>,       METH_VARARGS, nullptr},
		{"SetWorldAnchor",                    WindowInt2<&CWindow::SetWorldAnchor>,    METH_VARARGS, nullptr},
		{"GetWindowWidth",                    GetInt<CWindow, &CWindow::GetWidth>,     METH_VARARGS, nullptr},
		{"GetWindowHeight",                   GetInt<CWindow, &CWindow::GetHeight>,    METH_VARARGS, nullptr},
		{"GetWindowLocalPosition",            wndMgrGetWindowLocalPosition,            METH_VARARGS, nullptr},
		{"GetWindowGlobalPosition",           wndMgrGetWindowGlobalPosition,           METH_VARARGS, nullptr},
		{"GetWindowRect",                     wndMgrGetWindowRect,                     METH_VARARGS, nullptr},
		{"SetWindowHorizontalAlign",          WindowAlign<&CWindow::SetHorizontalAlign>, METH_VARARGS, nullptr},
		{"SetWindowVerticalAlign",            WindowAlign<&CWindow::SetVerticalAlign>, METH_VARARGS, nullptr},
		{"GetChildCount",                     wndMgrGetChildCount,                     METH_VARARGS, nullptr},
		{"IsPickedWindow",                    wndMgrIsPickedWindow,                    METH_VARARGS, nullptr},
		{"IsIn",                              wndMgrIsPickedWindow,                    METH_VARARGS, nullptr},
		{"GetMouseLocalPosition",             wndMgrGetMouseLocalPosition,             METH_VARARGS, nullptr},
		{"GetMousePosition",                  wndMgrGetMousePosition,                  METH_VARARGS, nullptr},
		{"IsDragging",                        wndMgrIsDragging,                        METH_VARARGS, nullptr},
		{"SetLimitBias",                      wndMgrSetLimitBias,                      METH_VARARGS, nullptr},
		{"UpdateRect",                        wndMgrUpdateRect,                        METH_VARARGS, nullptr},
		{"AppendSlot",                        wndMgrAppendSlot,                        METH_VARARGS, nullptr},
		{"ArrangeSlot",                       wndMgrArrangeSlot,                       METH_VARARGS, nullptr},
		{"ClearSlot",                         SlotNumber<&CSlotWindow::ClearSlot>,     METH_VARARGS, nullptr},
		{"ClearAllSlot",                      Call0<CSlotWindow, &CSlotWindow::ClearAllSlot>, METH_VARARGS, nullptr},
		{"HasSlot",                           wndMgrHasSlot,                           METH_VARARGS, nullptr},
		{"SetSlot",                           wndMgrSetSlot,                           METH_VARARGS, nullptr},
		{"SetSlotCount",                      SlotNumberInt<&CSlotWindow::SetSlotCount>, METH_VARARGS, nullptr},
		{"SetSlotDiffuseColor",               SlotNumberInt<&CSlotWindow::SetSlotDiffuseColor>, METH_VARARGS, nullptr},
		{"SetSlotDiffuseColorR",              SlotNumberInt<&CSlotWindow::SetSlotDiffuseColorR>, METH_VARARGS, nullptr},
		{"SetSlotCountNew",                   wndMgrSetSlotCountNew,                   METH_VARARGS, nullptr},
		{"SetSlotCoolTime",                   wndMgrSetSlotCoolTime,                   METH_VARARGS, nullptr},
		{"StoreSlotCoolTime",                 wndMgrStoreSlotCoolTime,                 METH_VARARGS, nullptr},
		{"RestoreSlotCoolTime",               SlotNumber<&CSlotWindow::RestoreSlotCoolTime>, METH_VARARGS, nullptr},
		{"TransferSlotCoolTime",              wndMgrTransferSlotCoolTime,              METH_VARARGS, nullptr},
		{"SetToggleSlot",                     Nothing,                                 METH_VARARGS, nullptr},
		{"ActivateSlot",                      SlotNumber<&CSlotWindow::ActivateSlot>,  METH_VARARGS, nullptr},
		{"DeactivateSlot",                    SlotNumber<&CSlotWindow::DeactivateSlot>, METH_VARARGS, nullptr},
		{"ActivateSlotR",                     SlotNumber<&CSlotWindow::ActivateSlotR>, METH_VARARGS, nullptr},
		{"DeactivateSlotR",                   SlotNumber<&CSlotWindow::DeactivateSlotR>, METH_VARARGS, nullptr},
		{"BlockSlot",                         SlotNumber<&CSlotWindow::BlockSlot>,     METH_VARARGS, nullptr},
		{"DeBlockSlot",                       SlotNumber<&CSlotWindow::DeBlockSlot>,   METH_VARARGS, nullptr},
		{"EnableSlot",                        SlotNumber<&CSlotWindow::EnableSlot>,    METH_VARARGS, nullptr},
		{"DisableSlot",                       SlotNumber<&CSlotWindow::DisableSlot>,   METH_VARARGS, nullptr},
		{"ShowSlotBaseImage",                 SlotNumber<&CSlotWindow::ShowSlotBaseImage>, METH_VARARGS, nullptr},
		{"HideSlotBaseImage",                 SlotNumber<&CSlotWindow::HideSlotBaseImage>, METH_VARARGS, nullptr},
		{"SetSlotType",                       SlotSetting<&CSlotWindow::SetSlotType>,  METH_VARARGS, nullptr},
		{"SetSlotStyle",                      SlotSetting<&CSlotWindow::SetSlotStyle>, METH_VARARGS, nullptr},
		{"SetSlotScale",                      wndMgrSetSlotScale,                      METH_VARARGS, nullptr},
		{"SetSlotBaseImage",                  wndMgrSetSlotBaseImage,                  METH_VARARGS, nullptr},
		{"SetCoverButton",                    wndMgrSetCoverButton,                    METH_VARARGS, nullptr},
		{"EnableCoverButton",                 SlotNumber<&CSlotWindow::EnableCoverButton>, METH_VARARGS, nullptr},
		{"DisableCoverButton",                SlotNumber<&CSlotWindow::DisableCoverButton>, METH_VARARGS, nullptr},
		{"IsDisableCoverButton",              wndMgrIsDisableCoverButton,              METH_VARARGS, nullptr},
		{"SetAlwaysRenderCoverButton",        SlotNumberBool<&CSlotWindow::SetAlwaysRenderCoverButton>, METH_VARARGS, nullptr},
		{"AppendSlotButton",                  wndMgrAppendSlotButton,                  METH_VARARGS, nullptr},
		{"AppendRequirementSignImage",        CallString<CSlotWindow, &CSlotWindow::AppendRequirementSignImage>, METH_VARARGS, nullptr},
		{"ShowSlotButton",                    SlotNumber<&CSlotWindow::ShowSlotButton>, METH_VARARGS, nullptr},
		{"HideAllSlotButton",                 Call0<CSlotWindow, &CSlotWindow::HideAllSlotButton>, METH_VARARGS, nullptr},
		{"ShowRequirementSign",               SlotNumber<&CSlotWindow::ShowRequirementSign>, METH_VARARGS, nullptr},
		{"HideRequirementSign",               SlotNumber<&CSlotWindow::HideRequirementSign>, METH_VARARGS, nullptr},
		{"RefreshSlot",                       Call0<CSlotWindow, &CSlotWindow::RefreshSlot>, METH_VARARGS, nullptr},
		{"SetSlotCoverImage",                 wndMgrSetSlotCoverImage,                 METH_VARARGS, nullptr},
		{"EnableSlotCoverImage",              SlotNumberBool<&CSlotWindow::EnableSlotCoverImage>, METH_VARARGS, nullptr},
		{"SetUseMode",                        SlotSetting<&CSlotWindow::SetUseMode>,   METH_VARARGS, nullptr},
		{"SetUsableItem",                     SlotSetting<&CSlotWindow::SetUsableItem>, METH_VARARGS, nullptr},
		{"AppendHighLightImage",              wndMgrAppendHighLightImage,              METH_VARARGS, nullptr},
		{"EnableHighLightImage",              SlotNumber<&CSlotWindow::EnableHighLightImage>, METH_VARARGS, nullptr},
		{"DisableHighLightImage",             SlotNumber<&CSlotWindow::DisableHighLightImage>, METH_VARARGS, nullptr},
		{"SelectSlot",                        SlotNumber<&CSlotWindow::SelectSlot>,    METH_VARARGS, nullptr},
		{"ClearSelected",                     Call0<CSlotWindow, &CSlotWindow::ClearSelected>, METH_VARARGS, nullptr},
		{"GetSelectedSlotCount",              GetInt<CSlotWindow, &CSlotWindow::GetSelectedSlotCount>, METH_VARARGS, nullptr},
		{"GetSelectedSlotNumber",             wndMgrGetSelectedSlotNumber,             METH_VARARGS, nullptr},
		{"IsSelectedSlot",                    SlotNumberQuery<&CSlotWindow::IsSelectedSlot>, METH_VARARGS, nullptr},
		{"GetSlotCount",                      GetInt<CSlotWindow, &CSlotWindow::GetSlotCount>, METH_VARARGS, nullptr},
		{"LockSlot",                          SlotNumber<&CSlotWindow::LockSlot>,      METH_VARARGS, nullptr},
		{"UnlockSlot",                        SlotNumber<&CSlotWindow::UnlockSlot>,    METH_VARARGS, nullptr},
		{"SetColor",                          wndMgrSetColor,                          METH_VARARGS, nullptr},
		{"SetMax",                            CallInt<CTextLine, &CTextLine::SetMax>,  METH_VARARGS, nullptr},
		{"SetHorizontalAlign",                CallInt<CTextLine, &CTextLine::SetHorizontalAlign>, METH_VARARGS, nullptr},
		{"SetVerticalAlign",                  CallInt<CTextLine, &CTextLine::SetVerticalAlign>, METH_VARARGS, nullptr},
		{"SetSecret",                         CallBool<CTextLine, &CTextLine::SetSecret>, METH_VARARGS, nullptr},
		{"SetOutline",                        CallBool<CTextLine, &CTextLine::SetOutline>, METH_VARARGS, nullptr},
		{"SetFeather",                        CallBool<CTextLine, &CTextLine::SetFeather>, METH_VARARGS, nullptr},
		{"SetMultiLine",                      CallBool<CTextLine, &CTextLine::SetMultiLine>, METH_VARARGS, nullptr},
		{"SetText",                           CallString<CTextLine, &CTextLine::SetText>, METH_VARARGS, nullptr},
		{"SetFontName",                       CallString<CTextLine, &CTextLine::SetFontName>, METH_VARARGS, nullptr},
		{"SetFontColor",                      wndMgrSetFontColor,                      METH_VARARGS, nullptr},
		{"SetLimitWidth",                     wndMgrSetLimitWidth,                     METH_VARARGS, nullptr},
		{"GetText",                           wndMgrGetText,                           METH_VARARGS, nullptr},
		{"GetTextSize",                       wndMgrGetTextSize,                       METH_VARARGS, nullptr},
		{"ShowCursor",                        Call0<CTextLine, &CTextLine::ShowCursor>, METH_VARARGS, nullptr},
		{"HideCursor",                        Call0<CTextLine, &CTextLine::HideCursor>, METH_VARARGS, nullptr},
		{"GetCursorPosition",                 wndMgrGetCursorPosition,                 METH_VARARGS, nullptr},
		{"SetNumber",                         CallString<CNumberLine, &CNumberLine::SetNumber>, METH_VARARGS, nullptr},
		{"SetNumberHorizontalAlignCenter",    NumberAlign<1>,                          METH_VARARGS, nullptr},
		{"SetNumberHorizontalAlignRight",     NumberAlign<2>,                          METH_VARARGS, nullptr},
		{"SetPath",                           CallString<CNumberLine, &CNumberLine::SetPath>, METH_VARARGS, nullptr},
		{"MarkBox_SetImage",                  Nothing,                                 METH_VARARGS, nullptr},
		{"MarkBox_SetImageFilename",          CallString<CMarkBox, &CMarkBox::LoadImage>, METH_VARARGS, nullptr},
		{"MarkBox_Load",                      Nothing,                                 METH_VARARGS, nullptr},
		{"MarkBox_SetIndex",                  CallInt<CMarkBox, &CMarkBox::SetIndex>,  METH_VARARGS, nullptr},
		{"MarkBox_SetScale",                  CallFloat<CMarkBox, &CMarkBox::SetScale>, METH_VARARGS, nullptr},
		{"MarkBox_SetDiffuseColor",           wndMgrSetDiffuseColor,                   METH_VARARGS, nullptr},
		{"LoadImage",                         wndMgrLoadImage,                         METH_VARARGS, nullptr},
		{"SetDiffuseColor",                   wndMgrSetDiffuseColor,                   METH_VARARGS, nullptr},
		{"GetWidth",                          wndMgrGetImageWidth,                     METH_VARARGS, nullptr},
		{"GetHeight",                         wndMgrGetImageHeight,                    METH_VARARGS, nullptr},
		{"SetScale",                          wndMgrSetScale,                          METH_VARARGS, nullptr},
		{"SetButtonScale",                    wndMgrSetButtonScale,                    METH_VARARGS, nullptr},
		{"SetButtonDiffuseColor",             CallFloat4<CButton, &CButton::SetDiffuseColor>, METH_VARARGS, nullptr},
		{"SetOrigin",                         wndMgrSetOrigin,                         METH_VARARGS, nullptr},
		{"SetRotation",                       CallFloat<CExpandedImageBox, &CExpandedImageBox::SetRotation>, METH_VARARGS, nullptr},
		{"SetRenderingRect",                  wndMgrSetRenderingRect,                  METH_VARARGS, nullptr},
		{"SetRenderingMode",                  CallInt<CExpandedImageBox, &CExpandedImageBox::SetRenderingMode>, METH_VARARGS, nullptr},
		{"SetDelay",                          wndMgrSetDelay,                          METH_VARARGS, nullptr},
		{"AppendImage",                       CallString<CAniImageBox, &CAniImageBox::AppendImage>, METH_VARARGS, nullptr},
		{"SetUpVisual",                       ButtonVisual<&CButton::SetUpVisual>,     METH_VARARGS, nullptr},
		{"SetOverVisual",                     ButtonVisual<&CButton::SetOverVisual>,   METH_VARARGS, nullptr},
		{"SetDownVisual",                     ButtonVisual<&CButton::SetDownVisual>,   METH_VARARGS, nullptr},
		{"SetDisableVisual",                  ButtonVisual<&CButton::SetDisableVisual>, METH_VARARGS, nullptr},
		{"GetUpVisualFileName",               GetString<CButton, &CButton::GetUpVisualFileName>, METH_VARARGS, nullptr},
		{"GetOverVisualFileName",             GetString<CButton, &CButton::GetOverVisualFileName>, METH_VARARGS, nullptr},
		{"GetDownVisualFileName",             GetString<CButton, &CButton::GetDownVisualFileName>, METH_VARARGS, nullptr},
		{"Flash",                             Call0<CButton, &CButton::Flash>,         METH_VARARGS, nullptr},
		{"Enable",                            Call0<CButton, &CButton::Enable>,        METH_VARARGS, nullptr},
		{"Disable",                           Call0<CButton, &CButton::Disable>,       METH_VARARGS, nullptr},
		{"IsDisable",                         GetInt<CButton, &CButton::IsEnable>,     METH_VARARGS, nullptr},
		{"Down",                              Call0<CButton, &CButton::Down>,          METH_VARARGS, nullptr},
		{"SetUp",                             Call0<CButton, &CButton::SetUp>,         METH_VARARGS, nullptr},
		{"IsDown",                            GetInt<CButton, &CButton::IsPressed>,    METH_VARARGS, nullptr},
		{"SetEnterToken",                     CallBool<CTextLine, &CTextLine::SetEnterToken>, METH_VARARGS, nullptr},
		{"SetRestrictMovementArea",           wndMgrSetRestrictMovementArea,           METH_VARARGS, nullptr},
		{"SetOutlineFlag",                    wndMgrSetOutlineFlag,                    METH_VARARGS, nullptr},
		{"ShowOverInWindowName",              wndMgrShowOverInWindowName,              METH_VARARGS, nullptr},
		{"DisplayImageProcent",               CallFloat<CImageBox, &CImageBox::SetPercentage>, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// A name and its value as a script sees them, for example wndMgr.SLOT_STYLE_SELECT with the
	// value 2.
	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	// These numbers are an interface to the scripts, so changing one changes what existing calls
	// mean. Two alignment families exist and must not be mixed: the TEXT_ values are for text
	// lines, the others for windows. The number 2, for example, is centre in the horizontal text
	// family but right in the window family.
	const SConstant c_akConstants[] = {
		{"SLOT_STYLE_NONE", 0},              {"SLOT_STYLE_PICK_UP", 1},            {"SLOT_STYLE_SELECT", 2},
		{"TEXT_HORIZONTAL_ALIGN_LEFT", 1},   {"TEXT_HORIZONTAL_ALIGN_RIGHT", 3},   {"TEXT_HORIZONTAL_ALIGN_CENTER", 2},
		{"TEXT_VERTICAL_ALIGN_TOP", 16},     {"TEXT_VERTICAL_ALIGN_BOTTOM", 48},   {"TEXT_VERTICAL_ALIGN_CENTER", 32},
		{"HORIZONTAL_ALIGN_LEFT", 0},        {"HORIZONTAL_ALIGN_CENTER", 1},       {"HORIZONTAL_ALIGN_RIGHT", 2},
		{"VERTICAL_ALIGN_TOP", 0},           {"VERTICAL_ALIGN_CENTER", 1},         {"VERTICAL_ALIGN_BOTTOM", 2},
		{"RENDERING_MODE_MODULATE", 3},
		{"COLOR_TYPE_ORANGE", 0},            {"COLOR_TYPE_WHITE", 1},              {"COLOR_TYPE_RED", 2},
		{"COLOR_TYPE_GREEN", 3},             {"COLOR_TYPE_YELLOW", 4},             {"COLOR_TYPE_SKY", 5},
		{"COLOR_TYPE_PINK", 6},
		{"HILIGHTSLOT_ACCE", 0},             {"HILIGHTSLOT_CHANGE_LOOK", 1},       {"HILIGHTSLOT_AURA", 2},
		{"HILIGHTSLOT_CUBE", 3},             {"HILIGHTSLOT_MAX", 4},
	};
	// Stops the build when a row is added or lost by accident. Whoever changes the table on
	// purpose has to change this count too.
	static_assert(std::size(c_akConstants) == 28);
}

// Creates the wndMgr module and fills in its constants. It has to run after the Python interpreter
// has started and before a script imports the module.
void InitWndMgrModule()
{
	// Python keeps pointers into the method table instead of copying it, so the table must live as
	// long as the interpreter; that is why it has static storage. The row of nulls at its end
	// marks where Python stops reading.
	PyObject* poModule = K4Py_InitModule("wndMgr", s_akMethods);
	// Without a module there is nothing to add the constants to, and the function returns with no
	// result for its caller.
	if (!poModule)
		return;
	// Each constant becomes an integer attribute of the module, next to the methods. The two
	// tables share one namespace, so a constant named like a method would replace it.
	for (const SConstant& c_rkConstant : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.iValue);
}
