/*
 * Fills the method tables of the script modules app and eventMgr and registers both with Python. A
 * call from a script arrives as an argument tuple; the method unpacks it by position, looks up the
 * application or another singleton, calls it and turns the answer into a Python value. Plain
 * one-call methods are instantiations of a few templates that take the target function as a
 * template parameter and pick the argument's type at compile time, and the rest are written out. A
 * method that fails returns null with a Python exception pending, so every null from a lookup must
 * be passed straight up. Methods that need the window and device go through a stricter lookup that
 * raises until app.Create has run.
 */
#include "app/PythonApplicationModule.h"

#include "model/GrannyMaterial.h"

#include "app/AngleMath.h"
#include "app/AppModuleConstants.h"
#include "app/GuildMarkPath.h"
#include "base/Locale.h"
#include "app/LocaleAddress.h"
#include "app/ProcessControl.h"
#include "app/PythonApplication.h"
#include "app/NetworkQuality.h"
#include "script/PythonLauncher.h"
#include "script/PythonUtils.h"
#include "app/ScriptAbortReport.h"
#include "app/ScriptFileQueries.h"
#include "app/ScriptRandom.h"
#include "app/TaskbarAttention.h"
#include "app/TextFileHandles.h"
#include "app/ToastNotification.h"
#include "actor/ActorSwitches.h"
#include "actor/GameEventManager.h"
#include "base/BgfxIni.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "game/GameSwitches.h"
#include "graphics/Camera.h"
#include "graphics/GraphicBase.h"
#include "platform/Time.h"
#include "social/GuildMarkManager.h"
#include "ui/MobileConfig.h"
#include "ui/WindowManager.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
	// The values the module keeps itself; none is saved.
	int   s_iVisibleNotice     = 1;
	// Starts at 0 and is set to 1 by EnableTestServerFlag; no method sets it back, so it stays 1
	// until the process ends.
	int   s_iTestServerFlag    = 0;

	enum
	{
		SCRIPT_SLEEP_MAX_MS = 60000,	// one app.Sleep blocks the main thread at most this long
	};

	// The singleton is looked up on each call and not cached, so a method sees its absence at
	// once. On null the exception is already set: the caller returns nullptr and adds nothing.
	CPythonApplication* GetApplication()
	{
		CPythonApplication* pkApp = CPythonApplication::InstancePtr();
		if (!pkApp)
			K4Py_BuildException("the application object does not exist");
		return pkApp;
	}

	// The application once app.Create has made its window and device; before that, null with a
	// RuntimeError naming the method (what it drives does not exist yet).
	CPythonApplication* GetCreatedApplication(const char* c_szMethod)
	{
		// Two failures end in the same null. When there is no application object GetApplication
		// has set its own exception, and the test of pkApp below keeps that one from being
		// replaced by the RuntimeError about app.Create.
		CPythonApplication* pkApp = GetApplication();
		if (pkApp && !pkApp->IsDeviceCreated())
		{
			PyErr_Format(PyExc_RuntimeError, "app.%s: there is no window and device before app.Create", c_szMethod);
			return nullptr;
		}
		return pkApp;
	}

	// The format L reads a long long from the variable arguments. int64_t may be a plain long on
	// some platforms, so the cast makes the passed type match the format.
	PyObject* BuildInt(int64_t iValue)   { return K4Py_BuildValue("L", static_cast<long long>(iValue)); }
	// A float passed through variable arguments is promoted to double, which is what the format f
	// reads; the parameter is a double for that reason.
	PyObject* BuildFloat(double dValue)  { return K4Py_BuildValue("f", dValue); }

	// Reads argument iPos as the type the called function takes: false when it is not one.
	bool ReadArgument(PyObject* poArgs, int iPos, int* piValue)            { return __GetTupleIntArgument(poArgs, iPos, piValue); }
	// The overload is picked by the pointer's type, which lets the templates below call one name
	// for every argument type. A target function that takes something else, a bool for instance,
	// matches none of them and does not compile.
	bool ReadArgument(PyObject* poArgs, int iPos, float* pfValue)          { return __GetTupleFloatArgument(poArgs, iPos, pfValue); }
	bool ReadArgument(PyObject* poArgs, int iPos, const char** pc_szValue) { return __GetTupleStringArgument(poArgs, iPos, pc_szValue); }

	// The type of the one argument of a function or a member.
	template <typename TFunction> struct SArgumentOf;
	// The general template is declared without a body, so a function with no argument or with two
	// stops the build instead of reading the wrong values. The three forms cover a free function,
	// a member and a const member.
	template <typename TResult, typename TArg> struct SArgumentOf<TResult (*)(TArg)> { using Type = TArg; };
	template <typename TResult, typename TClass, typename TArg> struct SArgumentOf<TResult (TClass::*)(TArg)> { using Type = TArg; };
	template <typename TResult, typename TClass, typename TArg> struct SArgumentOf<TResult (TClass::*)(TArg) const> { using Type = TArg; };
	// Takes the function itself and not its type. For &SetVisibleNotice, which is a void (*)(int),
	// the result is int, so Setter declares an int and reads it with the int overload.
	template <auto TFunction> using TArgumentOf = typename SArgumentOf<decltype(TFunction)>::Type;

	// A value as the scripts get it: a bool as 1 or 0, a float as a float, any other number as an int.
	template <typename TValue>
	PyObject* BuildResult(TValue kValue)
	{
		// The branch is chosen at compile time from the exact type. The last one widens to 64
		// bits, so an unsigned 32-bit 4294967295 reaches the script as that number and not as -1.
		if constexpr (std::is_same_v<TValue, bool>)
			return BuildInt(kValue ? 1 : 0);
		else if constexpr (std::is_floating_point_v<TValue>)
			return BuildFloat(kValue);
		else
			return BuildInt(kValue);
	}

	// A method that reads one argument and passes it to a function (a result it gives is dropped):
	// None, or an exception for a bad argument.
	template <auto TSet>
	PyObject* Setter(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The variable has the target's own argument type and starts as zero or null. Just
		// position 0 of the tuple is read, so further values a script passes are ignored without
		// an exception.
		TArgumentOf<TSet> kValue{};
		if (!ReadArgument(poArgs, 0, &kValue))
			return K4Py_BuildException();
		TSet(kValue);
		return K4Py_BuildNone();
	}

	// A method that calls an application command without arguments: None.
	template <void (CPythonApplication::*TCommand)()>
	PyObject* AppCommand(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The argument tuple is not looked at, so a script may pass anything. There is no device
		// check here: a command bound through this template can be reached before app.Create and
		// must cope with that.
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		(pkApp->*TCommand)();
		return K4Py_BuildNone();
	}

	// The same for a command that needs the window and device.
	template <void (CPythonApplication::*TCommand)(), const char* c_szMethod>
	PyObject* DeviceCommand(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The method's name is a template parameter because the table stores a bare function
		// pointer, which leaves no other place to carry the text for the RuntimeError.
		CPythonApplication* pkApp = GetCreatedApplication(c_szMethod);
		if (!pkApp)
			return nullptr;
		(pkApp->*TCommand)();
		return K4Py_BuildNone();
	}

	// A method that reads one argument and passes it to an application command: None, or an
	// exception for a bad argument.
	template <auto TCommand>
	PyObject* AppSetter(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The argument is read before the application is looked up, so a wrong argument is
		// reported as such even when no application exists, and the command is not run with a
		// half-read value.
		TArgumentOf<TCommand> kValue{};
		if (!ReadArgument(poArgs, 0, &kValue))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		(pkApp->*TCommand)(kValue);
		return K4Py_BuildNone();
	}

	// A method that returns an application value: a member, or a function given the application.
	template <auto TGet>
	PyObject* AppGetter(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// std::invoke accepts a member function as well as a free function that takes the
		// application by reference. One template can so serve both IsActiveWindow and the small
		// App functions further down, and BuildResult picks the Python type from what they return.
		return BuildResult(std::invoke(TGet, *pkApp));
	}

	// A method that reads one argument, asks the application with it and returns the answer.
	template <auto TQuery>
	PyObject* AppQuery(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		TArgumentOf<TQuery> kValue{};
		if (!ReadArgument(poArgs, 0, &kValue))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// The call uses the member-pointer form, so TQuery has to be a member of the application;
		// a free function works with AppGetter but not here.
		return BuildResult((pkApp->*TQuery)(kValue));
	}

	// A method that returns a fixed integer whatever its arguments.
	template <int TValue>
	PyObject* ReturnInt(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// In the table this answers 0 for IsDevStage and IsTestStage and 1 for IsLiveStage, so
		// scripts that branch on the stage take the live path whatever the configuration.
		return BuildInt(TValue);
	}

	// Keeps a name callable that has nothing to do here, such as OnLogoRender: a script that calls
	// it gets None instead of an AttributeError.
	PyObject* ReturnNone(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		return K4Py_BuildNone();
	}

	// A method that reads one int and has no effect (accepted for the scripts of older clients).
	PyObject* AcceptInt(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The value is still read, so a call without an int raises an exception as a working
		// setter would; a good value is simply dropped.
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	// A rectangle tuple of exactly four ints (left, top, right, bottom); false for anything else.
	bool ReadRectTuple(PyObject* poRect, int (&riRect)[4])
	{
		// A list of four numbers is refused too, since the check is for a tuple. Later failures
		// can leave the first entries of riRect written, so a caller must not use the array after
		// false.
		if (!poRect || !PyTuple_Check(poRect) || PyTuple_Size(poRect) != 4)
			return false;
		for (Py_ssize_t i = 0; i < 4; ++i)
		{
			// PyTuple_GetItem lends its reference, so there is nothing to release on any path of
			// this loop.
			PyObject* poItem = PyTuple_GetItem(poRect, i);
			// Floats are refused rather than rounded. A Python bool is a kind of int and passes as
			// 0 or 1.
			if (!poItem || !PyLong_Check(poItem))
				return false;
			// On overflow the conversion returns -1 and sets an error. Because -1 is also a valid
			// coordinate, the error state and not the value tells the two apart.
			const long long c_llValue = PyLong_AsLongLong(poItem);
			if (PyErr_Occurred() || c_llValue < INT32_MIN || c_llValue > INT32_MAX)
			{
				// The overflow error is removed so that false is the whole answer and the caller
				// raises its own exception. For (0, 0, 800, 2147483648) the last value fits a long
				// long but not an int, and the range test alone refuses it.
				PyErr_Clear();
				return false;
			}
			riRect[i] = static_cast<int>(c_llValue);
		}
		return true;
	}

	// --- stages, switches and settings --------------------------------------------------------

	PyObject* appGetBgfxIniInt(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The script chooses the key and the default; the file and the section are fixed, so this
		// method cannot be used to read other ini files.
		const char* c_szKey = nullptr;
		int iDefault = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szKey) || !__GetTupleIntArgument(poArgs, 1, &iDefault))
			return K4Py_BuildException();
		return BuildInt(Bgfx::ReadIniInt("bgfx.ini", "bgfx", c_szKey, iDefault));
	}

	PyObject* appRestart(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		RestartApp();	// returns only when the new instance could not be started
		return K4Py_BuildNone();
	}

	PyObject* appSetTextTailLivingTime(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The script gives seconds and the setting is in whole milliseconds: 1.5 becomes 1500. The
		// cast cuts the fraction, so 0.0015 seconds, 1.5 ms, becomes 1.
		float fSeconds = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fSeconds))
			return K4Py_BuildException();
		// Non-finite and out-of-range values are held to what an int of ms can say.
		double dMs = std::isnan(fSeconds) ? 0.0 : static_cast<double>(fSeconds) * 1000.0;
		// The clamp is done in double, which holds both int limits exactly, because converting an
		// out-of-range floating value to int is undefined. 3000000 seconds would be 3000000000 ms
		// and is held to 2147483647; the infinities end at the two limits.
		dMs = dMs < INT32_MIN ? INT32_MIN : (dMs > INT32_MAX ? INT32_MAX : dMs);
		SetTextTailLivingTime(static_cast<int>(dMs));
		return K4Py_BuildNone();
	}

	PyObject* appEnablePerformanceTime(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		int iEnable = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleIntArgument(poArgs, 1, &iEnable))
			return K4Py_BuildException();
		// The comparison is case-sensitive, and another name is accepted without effect or
		// exception. The one switch turns on the timing of both UpdateGame and RenderGame,
		// although the name speaks of rendering.
		if (std::strcmp(c_szName, "RENDER_GAME") == 0)
			CPythonApplication::EnablePerformanceTime(iEnable != 0);
		return K4Py_BuildNone();
	}

	PyObject* appSetMobileConfig(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szKey = nullptr;
		float fValue = 0.0f;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szKey) || !__GetTupleFloatArgument(poArgs, 1, &fValue))
			return K4Py_BuildException();
		return BuildInt(SetMobileConfig(c_szKey, fValue));
	}

	PyObject* appGetMobileConfig(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szKey = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szKey))
			return K4Py_BuildException();
		// When the lookup returns false the script gets None and not 0.0, so a setting whose value
		// is zero can be told from one that was not found. Scripts must test for None before
		// calculating with the result.
		float fValue = 0.0f;
		if (!GetMobileConfig(c_szKey, &fValue))
			return K4Py_BuildNone();
		return BuildFloat(fValue);
	}

	// --- files ---------------------------------------------------------------------------------

	PyObject* appGetImageInfo(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		// Success and failure both give a tuple of three, with the flag first, so a script can
		// unpack the result before testing it: (1, 256, 128) for an image of that size, (0, 0, 0)
		// when it cannot be read.
		int iWidth = 0, iHeight = 0;
		if (!GetImageInfo(c_szFileName, &iWidth, &iHeight))
			return K4Py_BuildValue("iii", 0, 0, 0);
		return K4Py_BuildValue("iii", 1, iWidth, iHeight);
	}

	PyObject* appGetInfo(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		int iKind = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iKind))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		std::string strInfo;
		pkApp->GetInfo(iKind, &strInfo);
		// The text goes out with its length, so a zero byte inside it does not end it. The length
		// is cast to int for the variable arguments, as in the other s# calls of this module.
		return K4Py_BuildValue("s#", strInfo.data(), static_cast<int>(strInfo.size()));
	}

	PyObject* appIsExistFile(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		// Asks the pack manager, and answers 0 when there is none yet. IsFileExist further down
		// has a similar name but goes through IsScriptFileOnDisk, so the two can disagree about
		// the same file name.
		CUldaPackManager* pkPacks = CUldaPackManager::InstancePtr();
		return BuildInt(pkPacks && pkPacks->IsExist(c_szFileName) ? 1 : 0);
	}

	PyObject* appGetFileList(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szPattern = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szPattern))
			return K4Py_BuildException();
		// An empty list is the answer when no name is found; a null here means Python could not
		// allocate and has set its exception.
		PyObject* poList = PyList_New(0);
		if (!poList)
			return nullptr;
		for (const std::string& c_rstrName : GetScriptFileList(c_szPattern))
		{
			// The names are converted with their length, byte text to a Python string. The
			// conversion can fail for a single name, and then the whole call fails: the script
			// does not get a partial list.
			PyObject* poName = LegacyTextToPyString(c_rstrName.data(), static_cast<Py_ssize_t>(c_rstrName.size()));
			// PyList_Append takes a reference of its own and does not consume ours. The name must
			// therefore be released after a successful append as well as after a failed one, or
			// each call would leak its strings.
			if (!poName || PyList_Append(poList, poName) != 0)
			{
				// The form that tolerates null is needed here, because this path is also reached
				// when the name itself could not be made.
				Py_XDECREF(poName);
				Py_DECREF(poList);
				return nullptr;
			}
			Py_DECREF(poName);
		}
		return poList;
	}

	PyObject* appIsFileExist(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		return BuildInt(IsScriptFileOnDisk(c_szFileName) ? 1 : 0);
	}

	PyObject* appOpenTextFile(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		// The handle travels as an unsigned 64-bit number, and the other text file methods read it
		// back at that width with __GetTupleHandleArgument. Reading it as an int would cut off the
		// upper half.
		return K4Py_BuildValue("K", static_cast<unsigned long long>(OpenScriptTextFile(c_szFileName)));
	}

	PyObject* appCloseTextFile(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BuildException();
		CloseScriptTextFile(qwHandle);
		return K4Py_BuildNone();
	}

	PyObject* appGetTextFileLineCount(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BuildException();
		return BuildInt(GetScriptTextFileLineCount(qwHandle));
	}

	PyObject* appGetTextFileLine(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		int iIndex = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle) || !__GetTupleIntArgument(poArgs, 1, &iIndex))
			return K4Py_BuildException();
		// The reference points into storage owned elsewhere. It is used at once, and the Python
		// string gets its own copy of the bytes, so a later CloseTextFile does not affect a line
		// the script already holds.
		const std::string& c_rstrLine = GetScriptTextFileLine(qwHandle, iIndex);
		return K4Py_BuildValue("s#", c_rstrLine.data(), static_cast<int>(c_rstrLine.size()));
	}

	PyObject* appRunPythonFile(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		CPythonLauncher* pkLauncher = CPythonLauncher::InstancePtr();
		// 1 stands for a run that RunFile reported as good; a missing launcher and a failed run
		// both give 0.
		return BuildInt(pkLauncher && pkLauncher->RunFile(c_szFileName) ? 1 : 0);
	}

	// --- the window and the frame --------------------------------------------------------------

	constexpr char c_szUpdateGame[] = "UpdateGame";
	// These names are arrays with static storage because a string literal cannot be a template
	// argument. DeviceCommand puts them into its RuntimeError, so they have to match the names in
	// the method table.
	constexpr char c_szLoop[]       = "Loop";

	PyObject* appProcess(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetCreatedApplication("Process");
		if (!pkApp)
			return nullptr;
		return BuildResult(pkApp->Process());
	}

	// More lenient than its neighbours: before app.Create, UpdateGame, Loop and Process raise a
	// RuntimeError, while this one draws nothing and returns None.
	PyObject* appRenderGame(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// Before app.Create there is no device to draw with.
		if (pkApp->IsDeviceCreated())
			pkApp->RenderGame();
		return K4Py_BuildNone();
	}

	PyObject* appCreate(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// All four values are required, the last one included: a script that leaves out the window
		// mode gets an exception before any window is made.
		const char* c_szTitle = nullptr;
		int iWidth = 0, iHeight = 0, iWindowed = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szTitle) || !__GetTupleIntArgument(poArgs, 1, &iWidth) ||
			!__GetTupleIntArgument(poArgs, 2, &iHeight) || !__GetTupleIntArgument(poArgs, 3, &iWindowed))
			return K4Py_BuildException();
		// The window mode comes from the setting WINDOWED; the fourth value is read and ignored.
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		if (!pkApp->Create(c_szTitle, iWidth, iHeight))
		{
			// Null may be returned only with an exception pending, otherwise Python raises a
			// SystemError of its own. A failed Create that left no exception therefore returns
			// None, and the return value does not tell it from a success.
			if (PyErr_Occurred())
				return nullptr;
		}
		return K4Py_BuildNone();
	}

	PyObject* appExit(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The request is posted and the method then returns None, so the script goes on with the
		// statement after app.Exit().
		PostQuit();
		return K4Py_BuildNone();
	}

	PyObject* appAbort(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The report comes first, while the script that called Abort is still on the Python stack;
		// the abort is requested after that.
		WriteScriptAbortReport();
		PostAbort();
		return K4Py_BuildNone();
	}

	PyObject* appSetMouseHandler(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		PyObject* poHandler = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// None from the script means no handler and is passed on as null, so the application does
		// not receive the None object as something to call. No reference is taken in this method.
		pkApp->SetMouseHandler(poHandler == Py_None ? nullptr : poHandler);
		return K4Py_BuildNone();
	}

	// --- notifications, the taskbar and the web page --------------------------------------------

	// Shown whether or not a notification server answers; the application's title names it.
	PyObject* appCreateToastNotification(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szTitle = nullptr;
		const char* c_szMessage = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szTitle) || !__GetTupleStringArgument(poArgs, 1, &c_szMessage))
			return K4Py_BadArgument();
		// The third value is optional and forgiving: when it is missing or no string the
		// notification is shown with an empty argument. It is assigned again after a failed read,
		// so the result does not depend on what that read left in the pointer.
		const char* c_szArgument = "";
		if (PyTuple_Size(poArgs) > 2 && !__GetTupleStringArgument(poArgs, 2, &c_szArgument))
			c_szArgument = "";
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		ShowToastNotification(pkApp->GetTitle(), ToWideFromAnsi(c_szTitle), ToWideFromAnsi(c_szMessage), c_szArgument);
		return K4Py_BuildNone();
	}

	PyObject* appFlashTaskbar(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// Without an argument the flash is the ordinary kind, 0. Unlike the toast's third value,
		// an argument that is present but no int raises an exception.
		int iWarning = 0;
		if (PyTuple_Size(poArgs) > 0 && !__GetTupleIntArgument(poArgs, 0, &iWarning))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// The page over the client area is a window of the game: while it has the focus the game
		// is in the foreground, and nothing flashes.
		if (!pkApp->IsActiveWindow())
			GetTaskbarAttention().FlashTaskbar(pkApp->GetPlatformWindow(), iWarning != 0);
		return K4Py_BuildNone();
	}

	PyObject* appPopToastClick(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// None means there was no click to report. A click whose argument is empty gives an empty
		// string, which Python also counts as false, so scripts should compare with None.
		std::string strArgument;
		if (!PopToastClick(strArgument))
			return K4Py_BuildNone();
		return LegacyTextToPyString(strArgument.data(), static_cast<Py_ssize_t>(strArgument.size()));
	}

	PyObject* appShowWebPage(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		PyObject* poRect = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleObjectArgument(poArgs, 1, &poRect))
			return K4Py_BuildException();
		// The rectangle is a tuple inside the argument tuple, as in ShowWebPage(address, (0, 0,
		// 800, 600)); four separate numbers are refused. It is checked completely before the
		// application is touched.
		int aiRect[4] = {};
		if (!ReadRectTuple(poRect, aiRect))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->ShowWebPage(c_szAddress, aiRect[0], aiRect[1], aiRect[2], aiRect[3]);
		return K4Py_BuildNone();
	}

	PyObject* appMoveWebPage(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// Here the rectangle is the first and only argument, at position 0, where ShowWebPage has
		// the address.
		PyObject* poRect = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poRect))
			return K4Py_BuildException();
		int aiRect[4] = {};
		if (!ReadRectTuple(poRect, aiRect))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->MoveWebPage(aiRect[0], aiRect[1], aiRect[2], aiRect[3]);
		return K4Py_BuildNone();
	}

	// --- the camera's values and the frame statistics -------------------------------------------

	PyObject* appSetMaxLODMode(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		int iFlag = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return K4Py_BuildException();
		SetMaxLODMode(iFlag != 0);	// read by every model's level-of-detail choice
		return K4Py_BuildNone();
	}

	// Without a current camera every value is 0.
	PyObject* appGetCamera(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		float fDistance = 0.0f, fPitch = 0.0f, fRotation = 0.0f, fTargetHeight = 0.0f;
		GetCurrentCameraValues(&fDistance, &fPitch, &fRotation, &fTargetHeight);
		return K4Py_BuildValue("ffff", static_cast<double>(fDistance), static_cast<double>(fPitch),
			static_cast<double>(fRotation), static_cast<double>(fTargetHeight));
	}

	PyObject* appGetCameraPitch(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// All four values are fetched and one is returned, so this agrees with the second value of
		// GetCamera.
		float fDistance = 0.0f, fPitch = 0.0f, fRotation = 0.0f, fTargetHeight = 0.0f;
		GetCurrentCameraValues(&fDistance, &fPitch, &fRotation, &fTargetHeight);
		return BuildFloat(fPitch);
	}

	PyObject* appGetCameraRotation(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		float fDistance = 0.0f, fPitch = 0.0f, fRotation = 0.0f, fTargetHeight = 0.0f;
		GetCurrentCameraValues(&fDistance, &fPitch, &fRotation, &fTargetHeight);
		return BuildFloat(fRotation);
	}

	// The application's values the statistics methods read.
	int64_t AppUpdateFps(CPythonApplication& k)       { return k.GetFrameLimiter().GetUpdateRate(); }
	int64_t AppRenderFps(CPythonApplication& k)       { return k.GetFrameLimiter().GetRenderRate(); }
	int64_t AppRtt(CPythonApplication& k)             { return k.GetNetworkQuality().GetPingTime(); }
	// The return types of these functions decide what the scripts see: packet loss and face speed
	// are floats and arrive as Python floats, the others are widened to 64 bits and arrive as
	// ints.
	float   AppPacketLoss(CPythonApplication& k)      { return k.GetNetworkQuality().GetPacketLoss(); }
	int64_t AppUpdateTime(CPythonApplication& k)      { return k.GetFrameLimiter().GetUpdateTime(); }
	int64_t AppLoad(CPythonApplication& k)            { return k.GetFrameLimiter().GetLoad(); }
	float   AppFaceSpeed(CPythonApplication& k)       { return k.GetFrameLimiter().GetFaceSpeed(); }
	int64_t AppFaceCount(CPythonApplication& k)       { return k.GetFrameLimiter().GetFaceCount(); }

	PyObject* appGetAvailableTextureMemory(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		return BuildInt(CGraphicBase::GetAvailableTextureMemory());
	}

	PyObject* appGetRenderTime(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		const CFrameLimiter& c_rkLimiter = pkApp->GetFrameLimiter();
		return K4Py_BuildValue("fI", static_cast<double>(c_rkLimiter.GetRenderTime()), c_rkLimiter.GetLastRenderTime());
	}

	PyObject* appSetCenterPosition(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fX) || !__GetTupleFloatArgument(poArgs, 1, &fY) ||
			!__GetTupleFloatArgument(poArgs, 2, &fZ))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// The y axis is turned round for this call: (100, 200, 0) from a script becomes (100,
		// -200, 0). UpdateGame calls the same command without a sign change, so the turn belongs
		// to the script side and must not move into the command.
		pkApp->SetCenterPosition(fX, -fY, fZ);
		return K4Py_BuildNone();
	}

	PyObject* appGetCursorPosition(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// Before the window manager exists the answer is (0, 0), which looks the same as a pointer
		// in the top left corner.
		int32_t iX = 0, iY = 0;
		if (UI::CWindowManager* pkManager = UI::CWindowManager::InstancePtr())
			pkManager->GetMousePosition(iX, iY);
		return K4Py_BuildValue("ii", iX, iY);
	}

	PyObject* appGetRandom(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		int iMin = 0, iMax = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iMin) || !__GetTupleIntArgument(poArgs, 1, &iMax))
			return K4Py_BuildException();
		return BuildInt(GetScriptRandom(iMin, iMax));
	}

	// --- connect data, angles, fonts, paths -----------------------------------------------------

	PyObject* appSetConnectData(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		int iPort = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleIntArgument(poArgs, 1, &iPort))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->SetConnectData(c_szAddress, iPort);
		return K4Py_BuildNone();
	}

	PyObject* appGetConnectData(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		const std::string& c_rstrAddress = pkApp->GetConnectAddress();
		// Gives the pair (address, port) in the order SetConnectData takes them, so a script can
		// pass the two straight back.
		return K4Py_BuildValue("s#i", c_rstrAddress.data(), static_cast<int>(c_rstrAddress.size()), pkApp->GetConnectPort());
	}

	PyObject* appGetRotatingDirection(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		float fFrom = 0.0f, fTo = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fFrom) || !__GetTupleFloatArgument(poArgs, 1, &fTo))
			return K4Py_BuildException();
		return BuildInt(GetRotatingDirection(fFrom, fTo));
	}

	PyObject* appGetDegreeDifference(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		float fA = 0.0f, fB = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fA) || !__GetTupleFloatArgument(poArgs, 1, &fB))
			return K4Py_BuildException();
		return BuildFloat(GetDegreeDifference(fA, fB));
	}

	PyObject* appSleep(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		int iMs = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iMs))
			return K4Py_BuildException();
		// Zero and negative values return at once. The sign test has to come before the cast: -1
		// as an unsigned 32-bit number would be 4294967295 ms, about 49 days. A value of 90000 is
		// cut to 60000.
		if (iMs > 0)
			platform::SleepMs(static_cast<uint32_t>(iMs < SCRIPT_SLEEP_MAX_MS ? iMs : SCRIPT_SLEEP_MAX_MS));
		return K4Py_BuildNone();
	}

	PyObject* appSetCameraSetting(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// All six values are read before anything is applied, so a list that is too short or holds
		// a wrong type leaves the camera as it was.
		int aiValue[6] = {};
		for (int i = 0; i < 6; ++i)
			if (!__GetTupleIntArgument(poArgs, i, &aiValue[i]))
				return K4Py_BuildException();
		CPythonApplication* pkApp = GetCreatedApplication("SetCameraSetting");
		if (!pkApp)
			return nullptr;
		SCameraSetting kSetting;
		// The order is fixed by position: centre x, y, z, then distance, rotation, pitch.
		// GetCamera returns pitch before rotation, so its values cannot be passed on in the same
		// order. The centre's y keeps its sign here, unlike in SetCenterPosition.
		kSetting.fCenterX  = static_cast<float>(aiValue[0]);
		kSetting.fCenterY  = static_cast<float>(aiValue[1]);
		kSetting.fCenterZ  = static_cast<float>(aiValue[2]);
		kSetting.fDistance = static_cast<float>(aiValue[3]);
		kSetting.fRotation = static_cast<float>(aiValue[4]);
		kSetting.fPitch    = static_cast<float>(aiValue[5]);
		pkApp->SetEventCamera(kSetting);
		return K4Py_BuildNone();
	}

	// --- the locale ----------------------------------------------------------------------------

	template <const char* (*TGet)()>
	PyObject* GetLocaleString(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The getter is a template parameter, so one body serves the three locale strings. The
		// text is taken up to its terminating zero.
		return K4Py_BuildValue("s", TGet());
	}

	PyObject* appForceSetLocale(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		const char* c_szPath = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleStringArgument(poArgs, 1, &c_szPath))
			return K4Py_BuildException();
		SetLocale(c_szName, c_szPath);
		return K4Py_BuildNone();
	}

	PyObject* appLoadLocaleAddr(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		// When the loader returns false the script gets None; a file that loads but is empty gives
		// an empty string.
		std::string strContent;
		if (!LoadLocaleAddrFile(c_szFileName, strContent))
			return K4Py_BuildNone();
		return K4Py_BuildValue("s#", strContent.data(), static_cast<int>(strContent.size()));
	}

	PyObject* appIsTELOSKA(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The answer comes from the locale service alone. SetTELOSKA in the table is AcceptInt, so
		// a script's call to it does not change what this returns.
		return BuildInt(IsVeskService() ? 1 : 0);
	}

	PyObject* appGetDefaultCodePage(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		return BuildInt(GetDefaultCodePage());
	}

	// x86-64 computes floats in SSE registers at their own precision: there is no precision control to set.
	PyObject* appSetControlFP(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		return K4Py_BuildNone();
	}

	PyObject* apptestSetSpecularColor(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The three components are collected first, so a wrong second or third value raises an
		// exception and leaves the previous colour in force.
		float afColor[3] = {};
		for (int i = 0; i < 3; ++i)
			if (!__GetTupleFloatArgument(poArgs, i, &afColor[i]))
				return K4Py_BuildException();
		// The models' shine reads the colour: it lives with the materials.
		SetSpecularColor(afColor[0], afColor[1], afColor[2]);
		return K4Py_BuildNone();
	}

	// Setter needs a function with one argument, so the variable is wrapped in one. The value is
	// kept as given and not reduced to 0 or 1: after SetVisibleNotice(5), IsVisibleNotice returns
	// 5.
	void SetVisibleNotice(int iValue) { s_iVisibleNotice = iValue; }

	PyObject* appIsVisibleNotice(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		return BuildInt(s_iVisibleNotice);
	}

	PyObject* appEnableTestServerFlag(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		s_iTestServerFlag = 1;
		return K4Py_BuildNone();
	}

	PyObject* appIsEnableTestServerFlag(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		return BuildInt(s_iTestServerFlag);
	}

	PyObject* appSetGuildMarkPath(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szPath = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szPath))
			return K4Py_BuildException();
		// The trimmed path is a temporary that lives until the end of the whole call expression,
		// so the pointer from c_str is valid during SetMarkImageName and not after it. Without a
		// manager the path is dropped and the script still gets None.
		if (CGuildMarkManager* pkManager = CGuildMarkManager::InstancePtr())
			pkManager->SetMarkImageName(TrimGuildMarkPath(c_szPath).c_str());
		return K4Py_BuildNone();
	}

	PyObject* appOnLogoOpen(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// The name is read just to refuse a call without a string; it has no other use. The answer
		// is 1 for every name, while OnLogoUpdate answers 0.
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return K4Py_BuildException();
		return BuildInt(1);
	}

	// --- the cursor and the camera commands -----------------------------------------------------

	PyObject* appSetCamera(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		// Four floats, passed to the application in the order the script gave them and applied
		// after all have been read. It needs the device, while the setters for rotation, pitch and
		// zoom in the table do not check for it.
		float afValue[4] = {};
		for (int i = 0; i < 4; ++i)
			if (!__GetTupleFloatArgument(poArgs, i, &afValue[i]))
				return K4Py_BuildException();
		CPythonApplication* pkApp = GetCreatedApplication("SetCamera");
		if (!pkApp)
			return nullptr;
		pkApp->SetCamera(afValue[0], afValue[1], afValue[2], afValue[3]);
		return K4Py_BuildNone();
	}

	PyObject* appSetGlobalCenterPosition(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		int iX = 0, iY = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iX) || !__GetTupleIntArgument(poArgs, 1, &iY))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->SetGlobalCenterPosition(iX, iY);
		return K4Py_BuildNone();
	}

	PyObject* appSetCursor(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		int iShape = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iShape))
			return K4Py_BuildException();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		// The application decides which shapes exist. A refused number becomes an exception that
		// carries it, so a script calling SetCursor(99) with an unknown shape sees 99 in the
		// message.
		if (!pkApp->SetCursorShape(iShape))
			return K4Py_BuildException("Wrong Cursor Name [%d]", iShape);
		return K4Py_BuildNone();
	}

	template <int TVisible>
	PyObject* appSetCursorVisible(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The table instantiates this body twice, with 1 for ShowCursor and 0 for HideCursor,
		// because a table entry holds a plain function and cannot carry a value.
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->SetCursorVisible(TVisible, false);
		return K4Py_BuildNone();
	}

	template <int TMode>
	PyObject* appSetCursorMode(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		// The same scheme as for the visibility: SetSoftwareCursor is mode 1 and SetHardwareCursor
		// mode 0.
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->SetCursorMode(TMode);
		return K4Py_BuildNone();
	}

// METH_VARARGS gives each function a tuple even for a call without arguments, hence the unused
// parameter in the getters. A template name with a comma in its argument list must stand in
// parentheses in the table, or the preprocessor would split it into two macro arguments.
#define K4_APP_METHOD(name, function) {name, function, METH_VARARGS, nullptr}
	// Python keeps pointers into this array after registration, so it has static storage and must
	// not be a local. The entry of nulls at the end stops the reading; new methods go before it.
	PyMethodDef s_akMethods[] =
	{
		K4_APP_METHOD("IsDevStage",                  ReturnInt<0>),
		K4_APP_METHOD("IsTestStage",                 ReturnInt<0>),
		K4_APP_METHOD("GetBgfxIniInt",               appGetBgfxIniInt),
		K4_APP_METHOD("Restart",                     appRestart),
		K4_APP_METHOD("IsLiveStage",                 ReturnInt<1>),
		K4_APP_METHOD("SetTextTailLivingTime",       appSetTextTailLivingTime),
		K4_APP_METHOD("EnablePerformanceTime",       appEnablePerformanceTime),
		K4_APP_METHOD("SetHairColorEnable",          Setter<&SetHairColorEnable>),
		K4_APP_METHOD("SetArmorSpecularEnable",      Setter<&SetArmorSpecularEnable>),
		K4_APP_METHOD("SetWeaponSpecularEnable",     Setter<&SetWeaponSpecularEnable>),
		K4_APP_METHOD("SetSkillEffectUpgradeEnable", Setter<&SetSkillEffectUpgradeEnable>),
		K4_APP_METHOD("SetTwoHandedWeaponAttSpeedDecreaseValue", Setter<&SetTwoHandedWeaponAttSpeedDecreaseValue>),
		K4_APP_METHOD("SetRideHorseEnable",          AcceptInt),
		K4_APP_METHOD("SetTitle",                    (AppSetter<&CPythonApplication::SetTitle>)),
		K4_APP_METHOD("SetMobileConfig",             appSetMobileConfig),
		K4_APP_METHOD("GetMobileConfig",             appGetMobileConfig),
		K4_APP_METHOD("SetCameraMaxDistance",        Setter<&SetCameraMaxDistance>),
		K4_APP_METHOD("SetMinFog",                   (AppSetter<&CPythonApplication::SetMinFog>)),
		K4_APP_METHOD("SetFrameSkip",                AcceptInt),
		K4_APP_METHOD("GetImageInfo",                appGetImageInfo),
		K4_APP_METHOD("GetInfo",                     appGetInfo),
		K4_APP_METHOD("UpdateGame",                  (DeviceCommand<&CPythonApplication::UpdateGame, c_szUpdateGame>)),
		K4_APP_METHOD("RenderGame",                  appRenderGame),
		K4_APP_METHOD("Loop",                        (DeviceCommand<&CPythonApplication::Loop, c_szLoop>)),
		K4_APP_METHOD("Create",                      appCreate),
		K4_APP_METHOD("Process",                     appProcess),
		K4_APP_METHOD("Exit",                        appExit),
		K4_APP_METHOD("Abort",                       appAbort),
		K4_APP_METHOD("SetMouseHandler",             appSetMouseHandler),
		K4_APP_METHOD("IsExistFile",                 appIsExistFile),
		K4_APP_METHOD("SetServerTag",                Setter<&SetServerTag>),
		K4_APP_METHOD("GetFileList",                 appGetFileList),
		K4_APP_METHOD("CreateToastNotification",     appCreateToastNotification),
		K4_APP_METHOD("IsActiveWindow",              (AppGetter<&CPythonApplication::IsActiveWindow>)),
		K4_APP_METHOD("FlashTaskbar",                appFlashTaskbar),
		K4_APP_METHOD("PopToastClick",               appPopToastClick),
		K4_APP_METHOD("SetCamera",                   appSetCamera),
		K4_APP_METHOD("SetMaxLODMode",               appSetMaxLODMode),
		K4_APP_METHOD("GetCamera",                   appGetCamera),
		K4_APP_METHOD("GetCameraPitch",              appGetCameraPitch),
		K4_APP_METHOD("GetCameraRotation",           appGetCameraRotation),
		K4_APP_METHOD("GetTime",                     (AppGetter<&CPythonApplication::GetFrameTime>)),
		K4_APP_METHOD("GetGlobalTime",               (AppGetter<&CPythonApplication::GetGlobalTime>)),
		K4_APP_METHOD("GetGlobalTimeStamp",          (AppGetter<&CPythonApplication::GetGlobalTimeStamp>)),
		K4_APP_METHOD("GetUpdateFPS",                (AppGetter<AppUpdateFps>)),
		K4_APP_METHOD("GetRenderFPS",                (AppGetter<AppRenderFps>)),
		K4_APP_METHOD("GetRTT",                      (AppGetter<AppRtt>)),
		K4_APP_METHOD("GetPacketLossPct",            (AppGetter<AppPacketLoss>)),
		K4_APP_METHOD("RotateCamera",                (AppSetter<&CPythonApplication::RotateCamera>)),
		K4_APP_METHOD("PitchCamera",                 (AppSetter<&CPythonApplication::PitchCamera>)),
		K4_APP_METHOD("ZoomCamera",                  (AppSetter<&CPythonApplication::ZoomCamera>)),
		K4_APP_METHOD("MovieRotateCamera",           (AppSetter<&CPythonApplication::MovieRotateCamera>)),
		K4_APP_METHOD("MoviePitchCamera",            (AppSetter<&CPythonApplication::MoviePitchCamera>)),
		K4_APP_METHOD("MovieZoomCamera",             (AppSetter<&CPythonApplication::MovieZoomCamera>)),
		K4_APP_METHOD("MovieResetCamera",            (AppCommand<&CPythonApplication::MovieResetCamera>)),
		K4_APP_METHOD("GetAvailableTextureMemory",   appGetAvailableTextureMemory),
		K4_APP_METHOD("GetRenderTime",               appGetRenderTime),
		K4_APP_METHOD("GetUpdateTime",               (AppGetter<AppUpdateTime>)),
		K4_APP_METHOD("GetLoad",                     (AppGetter<AppLoad>)),
		K4_APP_METHOD("GetFaceSpeed",                (AppGetter<AppFaceSpeed>)),
		K4_APP_METHOD("GetFaceCount",                (AppGetter<AppFaceCount>)),
		K4_APP_METHOD("SetFPS",                      AcceptInt),
		K4_APP_METHOD("SetGlobalCenterPosition",     appSetGlobalCenterPosition),
		K4_APP_METHOD("SetCenterPosition",           appSetCenterPosition),
		K4_APP_METHOD("GetCursorPosition",           appGetCursorPosition),
		K4_APP_METHOD("GetRandom",                   appGetRandom),
		K4_APP_METHOD("RunPythonFile",               appRunPythonFile),
		K4_APP_METHOD("IsWebPageMode",               (AppGetter<&CPythonApplication::IsWebPageMode>)),
		K4_APP_METHOD("ShowWebPage",                 appShowWebPage),
		K4_APP_METHOD("MoveWebPage",                 appMoveWebPage),
		K4_APP_METHOD("HideWebPage",                 AppCommand<&CPythonApplication::HideWebPage>),
		K4_APP_METHOD("IsPressed",                   (AppQuery<&CPythonApplication::IsPressed>)),
		K4_APP_METHOD("SetCursor",                   appSetCursor),
		K4_APP_METHOD("GetCursor",                   (AppGetter<&CPythonApplication::GetCursorShape>)),
		K4_APP_METHOD("ShowCursor",                  appSetCursorVisible<1>),
		K4_APP_METHOD("HideCursor",                  appSetCursorVisible<0>),
		K4_APP_METHOD("IsShowCursor",                (AppGetter<&CPythonApplication::IsCursorVisible>)),
		K4_APP_METHOD("IsLiarCursorOn",              (AppGetter<&CPythonApplication::IsLiarCursorOn>)),
		K4_APP_METHOD("SetSoftwareCursor",           appSetCursorMode<1>),
		K4_APP_METHOD("SetHardwareCursor",           appSetCursorMode<0>),
		K4_APP_METHOD("SetConnectData",              appSetConnectData),
		K4_APP_METHOD("GetConnectData",              appGetConnectData),
		K4_APP_METHOD("GetRotatingDirection",        appGetRotatingDirection),
		K4_APP_METHOD("GetDegreeDifference",         appGetDegreeDifference),
		K4_APP_METHOD("Sleep",                       appSleep),
		K4_APP_METHOD("SetDefaultFontName",          Setter<&SetDefaultFontName>),
		K4_APP_METHOD("SetGuildSymbolPath",          Setter<&SetGuildSymbolPath>),
		K4_APP_METHOD("EnableSpecialCameraMode",     (AppCommand<&CPythonApplication::EnableSpecialCameraMode>)),
		K4_APP_METHOD("SetCameraSpeed",              (AppSetter<&CPythonApplication::SetCameraSpeed>)),
		K4_APP_METHOD("SaveCameraSetting",           (AppSetter<&CPythonApplication::SaveCameraSetting>)),
		K4_APP_METHOD("LoadCameraSetting",           (AppQuery<&CPythonApplication::LoadCameraSetting>)),
		K4_APP_METHOD("SetDefaultCamera",            (AppCommand<&CPythonApplication::RestoreEventCamera>)),
		K4_APP_METHOD("SetCameraSetting",            appSetCameraSetting),
		K4_APP_METHOD("SetSightRange",               (AppSetter<&CPythonApplication::SetSightRange>)),
		K4_APP_METHOD("IsFileExist",                 appIsFileExist),
		K4_APP_METHOD("OpenTextFile",                appOpenTextFile),
		K4_APP_METHOD("CloseTextFile",               appCloseTextFile),
		K4_APP_METHOD("GetTextFileLineCount",        appGetTextFileLineCount),
		K4_APP_METHOD("GetTextFileLine",             appGetTextFileLine),
		K4_APP_METHOD("GetLocaleServiceName",        GetLocaleString<GetLocaleServiceName>),
		K4_APP_METHOD("GetLocaleName",               GetLocaleString<GetLocaleName>),
		K4_APP_METHOD("GetLocalePath",               GetLocaleString<GetLocalePath>),
		K4_APP_METHOD("ForceSetLocale",              appForceSetLocale),
		K4_APP_METHOD("LoadLocaleAddr",              appLoadLocaleAddr),
		K4_APP_METHOD("LoadLocaleData",              (AppQuery<&CPythonApplication::LoadLocaleData>)),
		K4_APP_METHOD("SetTELOSKA",                  AcceptInt),
		K4_APP_METHOD("IsTELOSKA",                   appIsTELOSKA),
		K4_APP_METHOD("GetDefaultCodePage",          appGetDefaultCodePage),
		K4_APP_METHOD("SetControlFP",                appSetControlFP),
		K4_APP_METHOD("SetSpecularSpeed",            (AppSetter<&CPythonApplication::SetSpecularSpeed>)),
		K4_APP_METHOD("testGetAccumulationTime",     ReturnInt<0>),
		K4_APP_METHOD("testResetAccumulationTime",   ReturnNone),
		K4_APP_METHOD("testSetSpecularColor",        apptestSetSpecularColor),
		K4_APP_METHOD("SetVisibleNotice",            Setter<&SetVisibleNotice>),
		K4_APP_METHOD("IsVisibleNotice",             appIsVisibleNotice),
		K4_APP_METHOD("EnableTestServerFlag",        appEnableTestServerFlag),
		K4_APP_METHOD("IsEnableTestServerFlag",      appIsEnableTestServerFlag),
		K4_APP_METHOD("SetGuildMarkPath",            appSetGuildMarkPath),
		K4_APP_METHOD("OnLogoUpdate",                ReturnInt<0>),
		K4_APP_METHOD("OnLogoRender",                ReturnNone),
		K4_APP_METHOD("OnLogoOpen",                  appOnLogoOpen),
		K4_APP_METHOD("OnLogoClose",                 ReturnNone),
		{nullptr, nullptr, 0, nullptr},
	};

	// UpdateGame sets the same centre from the main character's position in every pass, so a value
	// given here lasts until the next of those calls.
	PyObject* eventMgrUpdate(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fX) || !__GetTupleFloatArgument(poArgs, 1, &fY) ||
			!__GetTupleFloatArgument(poArgs, 2, &fZ))
			return K4Py_BuildException();
		// The manager keeps the centre in drawing form, (x, -y, z).
		if (CGameEventManager* pkManager = CGameEventManager::InstancePtr())
			pkManager->SetCenterPosition(fX, fY, fZ);
		return K4Py_BuildNone();
	}

	// Uses the same entry macro as the app table, which is why the macro is undefined after this
	// array and not before.
	PyMethodDef s_akEventMethods[] =
	{
		K4_APP_METHOD("Update", eventMgrUpdate),
		{nullptr, nullptr, 0, nullptr},
	};
#undef K4_APP_METHOD
}

// Gives C++ code the colour that testSetSpecularColor sets. The scripts supply three components;
// the fourth is fixed at 1. The reference to an array of four makes the compiler refuse a buffer
// of another size.
void GetScriptSpecularColor(float (&rafColor)[4])
{
	GetSpecularColor(&rafColor[0], &rafColor[1], &rafColor[2]);
	rafColor[3] = 1.0f;
}

void initapp()
{
	PyObject* poModule = K4Py_InitModule("app", s_akMethods);
	// The constants are added to a module that exists. When the registration fails nothing more is
	// done here, and there is no return value to report it.
	if (poModule)
		AddAppModuleConstants(poModule);
}

void initeventMgr()
{
	// The module object is not needed afterwards, since eventMgr has one method and no constants.
	K4Py_InitModule("eventMgr", s_akEventMethods);
}
