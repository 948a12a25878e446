// The grp script module: the script graphics object and the screen toolbox, in the table's
// order. A bad argument answers None without an exception unless a method says otherwise. Text
// bars are handles of the handle table: a stale or forged one is taken as 0.
#include "graphics/PythonGraphicModules.h"

#include "base/Debug.h"
#include "graphics/Camera.h"
#include "graphics/PythonGraphic.h"
#include "graphics/ScreenShot.h"
#include "graphics/StateManager.h"
#include "graphics/TextBar.h"
#include "platform/File.h"
#include "script/PythonUtils.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
	// The graphics object, or null outside the client or before its device exists (nothing then
	// happens).
	CPythonGraphic* Graphic() { return CStateManager::IsInstance() ? CPythonGraphic::InstancePtr() : nullptr; }

	// Stops at the first item that can't be read, so after false pf may be partly filled and must
	// not be used. pf needs room for iCount floats. The tuple's length is not compared with
	// iCount, so surplus arguments pass unnoticed.
	bool Floats(PyObject* poArgs, int iCount, float* pf)
	{
		for (int i = 0; i < iCount; ++i)
			if (!__GetTupleFloatArgument(poArgs, i, &pf[i]))
				return false;
		return true;
	}

	// iFirst is the tuple index that lands in pi[0]. The text bar calls pass 1, because their item
	// 0 is the handle. As with Floats, a false result may leave pi partly filled.
	bool Ints(PyObject* poArgs, int iCount, int* pi, int iFirst = 0)
	{
		for (int i = 0; i < iCount; ++i)
			if (!__GetTupleIntArgument(poArgs, iFirst + i, &pi[i]))
				return false;
		return true;
	}

	// A script float as an int: clamped to the int range first, NaN gives 0.
	int ClampToInt(float f)
	{
		// NaN has to go first: it fails both comparisons below and would reach the cast, which is
		// undefined for it.
		if (std::isnan(f))
			return 0;
		// A float can't hold 2147483647, so the literal rounds to 2147483648. The test therefore
		// catches values from 2^31 up, and the next smaller float, 2147483520, still fits an int.
		if (f >= 2147483647.0f)
			return std::numeric_limits<int>::max();
		if (f <= -2147483648.0f)
			return std::numeric_limits<int>::min();
		// The cast drops the fraction towards zero: 1.9 gives 1 and -1.9 gives -1. The depth test
		// in grpProjectPosition builds on this.
		return int(f);
	}

	// The bar of the first argument: null for 0 and for handles that are not a live bar.
	// The bars the scripts hold, by handle: what DestroyScriptTextBars ends.
	std::map<uint64_t, CTextBar*>& LiveTextBars()
	{
		// Built on the first call and shared by creation, single destruction and the final sweep.
		// The map holds plain pointers and deletes nothing itself, so whoever removes an entry
		// must also release the handle and delete the bar.
		static std::map<uint64_t, CTextBar*> s_kBars;
		return s_kBars;
	}

	// Two outcomes must be kept apart. False means that the first argument could not be read as a
	// handle. True with *ppkBar null means that it was read but names no live bar, so callers
	// check the pointer as well before using it.
	bool TextBar(PyObject* poArgs, CTextBar** ppkBar, uint64_t* pqwHandle = nullptr)
	{
		uint64_t qwHandle = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return false;
		*ppkBar = static_cast<CTextBar*>(ResolveScriptHandle(qwHandle, SCRIPT_HANDLE_TEXT_BAR));
		// Destruction needs the number as well as the bar, to release the handle and find the map
		// entry; the other callers leave this null.
		if (pqwHandle)
			*pqwHandle = qwHandle;
		return true;
	}

	using TVoidCall = void (*)(CPythonGraphic&);
	// The operation is a template argument, so each lambda in the method table yields a plain
	// function with the signature Python calls. Such a lambda can't capture anything, or it would
	// not convert to TVoidCall. Script arguments are not looked at, and without a graphics object
	// the call just answers None.
	template <TVoidCall pfn>
	PyObject* NoArgs(PyObject*, PyObject*)
	{
		if (CPythonGraphic* pk = Graphic())
			pfn(*pk);
		return K4Py_BuildNone();
	}

	PyObject* grpCulling(PyObject*, PyObject*)
	{
		if (CPythonGraphic* pk = Graphic())
			pk->GetCullingManager().Process();
		return K4Py_BuildNone();
	}

	PyObject* grpIdentity(PyObject*, PyObject*)
	{
		SetIdentityWorldTransform();
		return K4Py_BuildNone();
	}

	PyObject* grpGenerateColor(PyObject*, PyObject* poArgs)
	{
		float f[4];
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		// The packed colour goes out as a signed int, so one with the top bit set is negative for
		// the script: 0xFF000000 becomes -16777216. The bits are unchanged, and SetColor turns the
		// number back into the same colour.
		return K4Py_BuildValue("i", int32_t(PackColorARGB(f[0], f[1], f[2], f[3])));
	}

	PyObject* grpTranslate(PyObject*, PyObject* poArgs)
	{
		float f[3];
		// The index picks both the argument and its message, so the texts must stay in the order
		// X, Y, Z. Unlike the methods around it, this one names the argument that failed.
		static const char* const c_aszErrors[] = {"grp.Translate:Wrong X", "grp.Translate:Wrong Y", "grp.Translate:Wrong Z"};
		for (int i = 0; i < 3; ++i)
			if (!__GetTupleFloatArgument(poArgs, i, &f[i]))
				return K4Py_BuildException("%s", c_aszErrors[i]);
		if (CPythonGraphic* pk = Graphic())
			pk->TranslateMatrixStack(f[0], f[1], f[2]);
		return K4Py_BuildNone();
	}

	PyObject* grpRotate(PyObject*, PyObject* poArgs)
	{
		float f[4];
		// Arguments are read before the graphics object is asked for, here and in the similar
		// methods below, so a bad argument takes the exception path even when there is nothing to
		// draw on.
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->RotateMatrixStack(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	// Keeps a script name callable without any effect: the arguments are not read, so no argument
	// can be wrong.
	PyObject* grpNothing(PyObject*, PyObject*) { return K4Py_BuildNone(); }

	PyObject* grpSetAroundCamera(PyObject*, PyObject* poArgs)
	{
		float f[4];
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetAroundCamera(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetPositionCamera(PyObject*, PyObject* poArgs)
	{
		float f[6];
		if (!Floats(poArgs, 6, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetPositionCamera(f[0], f[1], f[2], f[3], f[4], f[5]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetEyeCamera(PyObject*, PyObject* poArgs)
	{
		float f[9];
		if (!Floats(poArgs, 9, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetEyeCamera(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetPerspective(PyObject*, PyObject* poArgs)
	{
		float f[4];
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetPerspective(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetOrtho2d(PyObject*, PyObject* poArgs)
	{
		float f[3];
		if (!Floats(poArgs, 3, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetOrtho2d(f[0], f[1], f[2]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetOrtho3d(PyObject*, PyObject* poArgs)
	{
		float f[4];
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetOrtho3d(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetColor(PyObject*, PyObject* poArgs)
	{
		// Read as a signed int to match what GenerateColor returns; the conversion to uint32_t
		// below keeps all 32 bits, negative numbers included.
		int iColor = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iColor))
			return K4Py_BuildException();
		CGraphicBase::ms_dwDiffuseColor = uint32_t(iColor);	// the screen's packed diffuse colour
		return K4Py_BuildNone();
	}

	PyObject* grpSetAlpha(PyObject*, PyObject* poArgs)
	{
		float fAlpha = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fAlpha))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	PyObject* grpSetDiffuseColor(PyObject*, PyObject* poArgs)
	{
		float f[4];
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetDiffuseColor(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	PyObject* grpSetClearColor(PyObject*, PyObject* poArgs)
	{
		float f[3];
		if (!Floats(poArgs, 3, f))
			return K4Py_BuildException();
		// The script gives three components and the fourth is fixed at 1. The value goes to a
		// static member, so it can be set while there is no graphics object.
		CGraphicBase::ms_dwClearColor = PackColorARGB(f[0], f[1], f[2], 1.0f);
		return K4Py_BuildNone();
	}

	PyObject* grpGetCursorPosition3d(PyObject*, PyObject*)
	{
		// The zeros are the answer when there is no graphics object, so the script can unpack
		// three numbers in either case.
		float x = 0.0f, y = 0.0f, z = 0.0f;
		if (CPythonGraphic* pk = Graphic())
			pk->GetCursorPosition(&x, &y, &z);
		return K4Py_BuildValue("(fff)", x, y, z);
	}

	PyObject* grpSetCursorPosition(PyObject*, PyObject* poArgs)
	{
		int i[2];
		if (!Ints(poArgs, 2, i))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetCursorPosition(i[0], i[1]);
		return K4Py_BuildNone();
	}

	enum EBoxKind { BOX_LINE, BOX_BOX, BOX_ROUND, BOX_BAR, BOX_DOWN, BOX_UP };
	// The 2D shapes share one argument form: x, y, width, height as ints. The kind is fixed at
	// compile time, which gives each table row its own function. Width and height are turned into
	// the opposite corner, so (10, 20, 30, 40) draws from (10, 20) to (40, 60). For the line they
	// are the offset of its end point.
	template <EBoxKind eKind>
	PyObject* Box2d(PyObject*, PyObject* poArgs)
	{
		int i[4];
		if (!Ints(poArgs, 4, i))
			return K4Py_BuildException();
		CPythonGraphic* pk = Graphic();
		if (!pk)
			return K4Py_BuildNone();
		// Converted before the additions below, because x + w on ints taken from a script could
		// overflow, which is undefined; as floats the sum merely loses precision.
		const float x = float(i[0]), y = float(i[1]), w = float(i[2]), h = float(i[3]);
		switch (eKind)
		{
			case BOX_LINE: pk->RenderLine(x, y, x + w, y + h, 0.0f); break;
			case BOX_BOX:  pk->RenderBox2d(x, y, x + w, y + h, 0.0f); break;
			case BOX_BAR:  pk->RenderBar2d(x, y, x + w, y + h, 0.0f); break;
			case BOX_DOWN: pk->RenderDownButton(x, y, x + w, y + h); break;
			case BOX_UP:   pk->RenderUpButton(x, y, x + w, y + h); break;
			case BOX_ROUND:
				// The four sides come first, pulled in from the corners to leave room for the
				// diagonals. For (10, 20, 30, 40) the top side runs from (12, 20) to (39, 20).
				pk->RenderLine(x + 2, y, x + w - 1, y, 0.0f);
				pk->RenderLine(x + 2, y + h, x + w - 1, y + h, 0.0f);
				pk->RenderLine(x, y + 2, x, y + h - 2, 0.0f);
				pk->RenderLine(x + w, y + 1, x + w, y + h - 2, 0.0f);
				// Four short diagonals then close the corners, each spanning 2 units both ways. In
				// the same example the top left one joins (10, 22) to (12, 20), and the top right
				// one joins (38, 20) to (40, 22).
				pk->RenderLine(x, y + 2, x + 2, y, 0.0f);
				pk->RenderLine(x, y + h - 2, x + 2, y + h, 0.0f);
				pk->RenderLine(x + w - 2, y, x + w, y + 2, 0.0f);
				pk->RenderLine(x + w - 2, y + h, x + w, y + h - 2, 0.0f);
				break;
		}
		return K4Py_BuildNone();
	}

	enum EBox3dKind { BOX3D_BOX, BOX3D_CUBE };
	// The six floats go on unchanged. Unlike Box2d, nothing is added up here, so the last three
	// are not turned from sizes into a corner.
	template <EBox3dKind eKind>
	PyObject* Box3d(PyObject*, PyObject* poArgs)
	{
		float f[6];
		if (!Floats(poArgs, 6, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
		{
			if (eKind == BOX3D_BOX)
				pk->RenderBox3d(f[0], f[1], f[2], f[3], f[4], f[5]);
			else
				pk->RenderCube(f[0], f[1], f[2], f[3], f[4], f[5]);
		}
		return K4Py_BuildNone();
	}

	// Takes ints where Box3d takes floats, and likewise passes the six values on without combining
	// them.
	PyObject* grpRenderBar3d(PyObject*, PyObject* poArgs)
	{
		int i[6];
		if (!Ints(poArgs, 6, i))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->RenderBar3d(float(i[0]), float(i[1]), float(i[2]), float(i[3]), float(i[4]), float(i[5]));
		return K4Py_BuildNone();
	}

	PyObject* grpRenderGradationBar(PyObject*, PyObject* poArgs)
	{
		int i[6];
		// A bad argument is answered through K4Py_BadArgument here, not through
		// K4Py_BuildException as in the neighbouring methods.
		if (!Ints(poArgs, 6, i))
			return K4Py_BadArgument();
		if (CPythonGraphic* pk = Graphic())
		{
			const float x = float(i[0]), y = float(i[1]);
			// Both corners move by the same half unit, so the size stays as given: (100, 50, 200,
			// 20) covers 99.5 to 299.5 across and 49.5 to 69.5 down. The last two ints are passed
			// on bit for bit, so negative numbers such as GenerateColor returns keep their colour.
			pk->RenderGradationBar(x - 0.5f, y - 0.5f, 0.0f, x + float(i[2]) - 0.5f, y + float(i[3]) - 0.5f, 0.0f, uint32_t(i[4]), uint32_t(i[5]));
		}
		return K4Py_BuildNone();
	}

	PyObject* grpGetAvailableMemory(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("i", int32_t(CGraphicBase::GetAvailableTextureMemory()));
	}

	// Requests the shot under the path it took (an empty file until the next frame fills it):
	// 1 only for a name that is there; 0 when no file could be made, or the bridge is not
	// recording (the empty file then goes, nothing is written).
	PyObject* SaveScreenShotUnder(const std::string& c_strHead, const SScreenShotTime& c_rkTime)
	{
		std::string strPath;
		// The file is claimed before the graphics object is looked at, so every later failure has
		// to give the claim back. The path is returned with the 0 as well, which keeps the result
		// a pair of number and text.
		if (!ClaimScreenShotPath(c_strHead, c_rkTime, &strPath))
		{
			TraceError("SaveScreenShot: no file can be made for the shot [%.520s] (error %d)", strPath.c_str(), platform::GetLastErrorCode());
			return K4Py_BuildValue("(is)", 0, strPath.c_str());
		}
		CPythonGraphic* pk = Graphic();
		if (pk && pk->SaveScreenShot(strPath.c_str()))
			return K4Py_BuildValue("(is)", 1, strPath.c_str());
		// Reached when the shot was refused and also when there is no graphics object. Without the
		// removal the claimed file would stay behind empty.
		platform::RemoveFile(strPath.c_str());
		return K4Py_BuildValue("(is)", 0, strPath.c_str());
	}

	PyObject* grpSaveScreenShot(PyObject*, PyObject*)
	{
		const SScreenShotTime c_kTime  = GetScreenShotTime();
		const std::string     c_strDir = GetScreenShotFolder();
		// No folder means there is nothing to claim, so the call ends here and leaves no file to
		// clean up.
		if (c_strDir.empty())
			return K4Py_BuildValue("(is)", 0, "");
		return SaveScreenShotUnder(c_strDir, c_kTime);
	}

	PyObject* grpSaveScreenShotToPath(PyObject*, PyObject* poArgs)
	{
		const char* c_szPrefix = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szPrefix))
			return K4Py_BuildException();
		// Serves only to test the prefix: SaveScreenShotUnder is given the prefix again and claims
		// its own path. Both steps get the same c_kTime, so the path that was tested and the one
		// claimed can't differ because the clock moved on between them.
		std::string strPath;
		const SScreenShotTime c_kTime = GetScreenShotTime();
		if (!MakeScreenShotPathFromPrefix(c_szPrefix, c_kTime, &strPath))
		{
			// The prefix comes from a script and may be of any length, so the log takes at most 64
			// bytes of it.
			TraceError("grp.SaveScreenShotToPath: refused path prefix [%.64s]", c_szPrefix);
			return K4Py_BuildValue("(is)", 0, "");
		}
		return SaveScreenShotUnder(c_szPrefix, c_kTime);
	}

	PyObject* grpSetGamma(PyObject*, PyObject* poArgs)
	{
		float fFactor = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fFactor))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
			pk->SetGamma(fFactor);
		return K4Py_BuildNone();
	}

	PyObject* grpSetViewport(PyObject*, PyObject* poArgs)
	{
		float f[4];
		if (!Floats(poArgs, 4, f))
			return K4Py_BuildException();
		if (CPythonGraphic* pk = Graphic())
		{
			// The script gives fractions of the back buffer, not pixels. With 800 by 600, the
			// arguments (0.25, 0, 0.5, 1) become 200, 0, 400, 600. Each product is cut to a whole
			// pixel, 266.4 to 266, and ClampToInt keeps the cast defined for NaN and huge factors.
			const float c_fW = float(CGraphicBase::ms_iBackBufferWidth), c_fH = float(CGraphicBase::ms_iBackBufferHeight);
			pk->SetViewport(float(ClampToInt(c_fW * f[0])), float(ClampToInt(c_fH * f[1])), float(ClampToInt(c_fW * f[2])),
				float(ClampToInt(c_fH * f[3])));
		}
		return K4Py_BuildNone();
	}

	PyObject* grpBuildViewFrustum(PyObject*, PyObject*)
	{
		if (CPythonGraphic* pk = Graphic())
			pk->BuildViewFrustum();
		return K4Py_BuildNone();
	}

	PyObject* grpProjectPosition(PyObject*, PyObject* poArgs)
	{
		float f[3];
		if (!Floats(poArgs, 3, f))
			return K4Py_BuildException();
		// Without a graphics object these stay 0, and since a depth of 0 is not the special case
		// below, the answer is then (0, 0).
		float x = 0.0f, y = 0.0f, z = 0.0f;
		if (CPythonGraphic* pk = Graphic())
			pk->CScreen::ProjectPosition(f[0], f[1], f[2], &x, &y, &z);
		// The depth is cut to a whole number before the test, so anything from 1 up to but not
		// including 2 counts as 1 and gives the fixed point (-100, -100). A depth of 0.999 is cut
		// to 0 and gives the real position. Scripts can tell the two apart only by that pair.
		if (ClampToInt(z) == 1)
			return K4Py_BuildValue("(ii)", -100, -100);
		return K4Py_BuildValue("(ii)", ClampToInt(x), ClampToInt(y));
	}

	// One body for two table rows: true gives the eye, false the target.
	template <bool bEye>
	PyObject* CameraPoint(PyObject*, PyObject*)
	{
		// Stays at the origin when there is no camera manager or no current camera; the script
		// can't tell that from a camera that really is there.
		SVector3 v {0.0f, 0.0f, 0.0f};
		if (CCameraManager::IsInstance())
			if (CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera())
				v = bEye ? pkCamera->GetEye() : pkCamera->GetTarget();
		return K4Py_BuildValue("(fff)", v.x, v.y, v.z);
	}

	PyObject* NewTextBar(int iWidth, int iHeight, int iFontHeight, bool bBold)
	{
		// A handle is 64 bits wide, hence the format K with an unsigned long long; i would take
		// only an int. A refused bar comes out as the number 0, not as None, and the other bar
		// methods accept that 0 and do nothing.
		return K4Py_BuildValue("K", static_cast<unsigned long long>(CreateScriptTextBar(iWidth, iHeight, iFontHeight, bBold)));
	}

	PyObject* grpCreateTextBar(PyObject*, PyObject* poArgs)
	{
		int i[2];
		if (!Ints(poArgs, 2, i))
			return K4Py_BuildException();
		// The plain bar has a fixed font height of 12 and is not bold. The big one below takes its
		// font height from the script and is bold.
		return NewTextBar(i[0], i[1], 12, false);
	}

	PyObject* grpCreateBigTextBar(PyObject*, PyObject* poArgs)
	{
		int i[3];
		if (!Ints(poArgs, 3, i))
			return K4Py_BuildException();
		return NewTextBar(i[0], i[1], i[2], true);
	}

	PyObject* grpDestroyTextBar(PyObject*, PyObject* poArgs)
	{
		CTextBar* pkBar    = nullptr;
		uint64_t  qwHandle = 0;
		if (!TextBar(poArgs, &pkBar, &qwHandle))
			return K4Py_BuildException();
		// Destroying the same handle twice is harmless: the second time it resolves to null and
		// nothing is touched.
		if (pkBar)
		{
			// Handle and map entry go before the bar, so neither can lead to freed memory. If the
			// map entry stayed, DestroyScriptTextBars would delete the bar a second time.
			ReleaseScriptHandle(qwHandle);
			LiveTextBars().erase(qwHandle);
			delete pkBar;
		}
		return K4Py_BuildNone();
	}

	using TBarCall = void (*)(CTextBar&, const int*, const char*);
	// A bar, iInts ints and (with bText) a string; nothing happens for a bar of 0.
	template <int iInts, bool bText, TBarCall pfn>
	PyObject* TextBarCall(PyObject*, PyObject* poArgs)
	{
		CTextBar*   pkBar = nullptr;
		// Room for four ints is the upper limit for iInts; the clip rectangle uses all of them.
		int         ai[4] = {};
		const char* c_szText = nullptr;
		// The handle is item 0, the ints start at 1 and the text follows them, so for
		// TextBarTextOut with its two ints the text is item 3. The tests run left to right, and
		// the operation starts only once everything has been read.
		if (!TextBar(poArgs, &pkBar) || !Ints(poArgs, iInts, ai, 1) || (bText && !__GetTupleStringArgument(poArgs, 1 + iInts, &c_szText)))
			return K4Py_BuildException();
		// Without bText the text is still null here, so an operation registered that way must not
		// read its third parameter.
		if (pkBar)
			pfn(*pkBar, ai, c_szText);
		return K4Py_BuildNone();
	}

	void RenderBar(CTextBar& rkBar, const int* c_pi, const char*)
	{
		// Drawing needs the graphics object. The other bar operations are not held back by this
		// test and also run while there is none.
		if (Graphic())
			rkBar.Render(c_pi[0], c_pi[1]);
	}
	void BarTextOut(CTextBar& rkBar, const int* c_pi, const char* c_szText) { rkBar.TextOut(c_pi[0], c_pi[1], c_szText); }
	void BarColor(CTextBar& rkBar, const int* c_pi, const char*) { rkBar.SetTextColor(c_pi[0], c_pi[1], c_pi[2]); }
	void BarClear(CTextBar& rkBar, const int*, const char*) { rkBar.ClearBar(); }
	void BarClip(CTextBar& rkBar, const int* c_pi, const char*) { rkBar.SetClipRect({c_pi[0], c_pi[1], c_pi[2], c_pi[3]}); }

	PyObject* grpTextBarGetTextExtent(PyObject*, PyObject* poArgs)
	{
		CTextBar*   pkBar    = nullptr;
		const char* c_szText = nullptr;
		if (!TextBar(poArgs, &pkBar) || !__GetTupleStringArgument(poArgs, 1, &c_szText))
			return K4Py_BuildException();
		// A bar of 0 answers (0, 0), so the script can still unpack a pair; only an argument that
		// can't be read takes the exception path.
		int32_t iWidth = 0, iHeight = 0;
		if (pkBar)
			pkBar->GetTextExtent(c_szText, &iWidth, &iHeight);
		return K4Py_BuildValue("(ii)", iWidth, iHeight);
	}

	// Python reads this table up to the row with the null name, so that row must stay last. The
	// rows instantiate the templates above: for the bar calls, the number and the flag must match
	// the ints and the text that the named operation reads.
	PyMethodDef s_akMethods[] = {
		{"InitScreenEffect",        NoArgs<[](CPythonGraphic& g) { g.InitScreenEffect(); }>, METH_VARARGS, nullptr},
		{"Culling",                 grpCulling,                 METH_VARARGS, nullptr},
		{"ClearDepthBuffer",        NoArgs<[](CPythonGraphic& g) { g.ClearDepthBuffer(); }>, METH_VARARGS, nullptr},
		{"Identity",                grpIdentity,                METH_VARARGS, nullptr},
		{"GenerateColor",           grpGenerateColor,           METH_VARARGS, nullptr},
		{"PopState",                NoArgs<[](CPythonGraphic& g) { g.PopState(); }>, METH_VARARGS, nullptr},
		{"PushState",               NoArgs<[](CPythonGraphic& g) { g.PushState(); }>, METH_VARARGS, nullptr},
		{"PushMatrix",              NoArgs<[](CPythonGraphic& g) { g.PushMatrix(); }>, METH_VARARGS, nullptr},
		{"PopMatrix",               NoArgs<[](CPythonGraphic& g) { g.PopMatrix(); }>, METH_VARARGS, nullptr},
		{"Translate",               grpTranslate,               METH_VARARGS, nullptr},
		{"Rotate",                  grpRotate,                  METH_VARARGS, nullptr},
		{"SetColorRenderState",     grpNothing,                 METH_VARARGS, nullptr},
		{"SetAroundCamera",         grpSetAroundCamera,         METH_VARARGS, nullptr},
		{"SetPositionCamera",       grpSetPositionCamera,       METH_VARARGS, nullptr},
		{"SetEyeCamera",            grpSetEyeCamera,            METH_VARARGS, nullptr},
		{"SetPerspective",          grpSetPerspective,          METH_VARARGS, nullptr},
		{"SetOrtho2d",              grpSetOrtho2d,              METH_VARARGS, nullptr},
		{"SetOrtho3d",              grpSetOrtho3d,              METH_VARARGS, nullptr},
		{"SetColor",                grpSetColor,                METH_VARARGS, nullptr},
		{"SetAlpha",                grpSetAlpha,                METH_VARARGS, nullptr},
		{"SetDiffuseColor",         grpSetDiffuseColor,         METH_VARARGS, nullptr},
		{"SetClearColor",           grpSetClearColor,           METH_VARARGS, nullptr},
		{"GetCursorPosition3d",     grpGetCursorPosition3d,     METH_VARARGS, nullptr},
		{"SetCursorPosition",       grpSetCursorPosition,       METH_VARARGS, nullptr},
		{"RenderLine",              Box2d<BOX_LINE>,            METH_VARARGS, nullptr},
		{"RenderBox",               Box2d<BOX_BOX>,             METH_VARARGS, nullptr},
		{"RenderRoundBox",          Box2d<BOX_ROUND>,           METH_VARARGS, nullptr},
		{"RenderBox3d",             Box3d<BOX3D_BOX>,           METH_VARARGS, nullptr},
		{"RenderBar",               Box2d<BOX_BAR>,             METH_VARARGS, nullptr},
		{"RenderBar3d",             grpRenderBar3d,             METH_VARARGS, nullptr},
		{"RenderGradationBar",      grpRenderGradationBar,      METH_VARARGS, nullptr},
		{"RenderCube",              Box3d<BOX3D_CUBE>,          METH_VARARGS, nullptr},
		{"RenderDownButton",        Box2d<BOX_DOWN>,            METH_VARARGS, nullptr},
		{"RenderUpButton",          Box2d<BOX_UP>,              METH_VARARGS, nullptr},
		{"GetAvailableMemory",      grpGetAvailableMemory,      METH_VARARGS, nullptr},
		{"SaveScreenShot",          grpSaveScreenShot,          METH_VARARGS, nullptr},
		{"SaveScreenShotToPath",    grpSaveScreenShotToPath,    METH_VARARGS, nullptr},
		{"SetGamma",                grpSetGamma,                METH_VARARGS, nullptr},
		{"SetInterfaceRenderState", NoArgs<[](CPythonGraphic& g) { g.SetInterfaceRenderState(); }>, METH_VARARGS, nullptr},
		{"SetGameRenderState",      NoArgs<[](CPythonGraphic& g) { g.SetGameRenderState(); }>, METH_VARARGS, nullptr},
		{"SetViewport",             grpSetViewport,             METH_VARARGS, nullptr},
		{"RestoreViewport",         NoArgs<[](CPythonGraphic& g) { g.RestoreViewport(); }>, METH_VARARGS, nullptr},
		{"SetOmniLight",            NoArgs<[](CPythonGraphic& g) { g.SetOmniLight(); }>, METH_VARARGS, nullptr},
		{"BuildViewFrustum",        grpBuildViewFrustum,        METH_VARARGS, nullptr},
		{"ProjectPosition",         grpProjectPosition,         METH_VARARGS, nullptr},
		{"GetCameraPosition",       CameraPoint<true>,          METH_VARARGS, nullptr},
		{"GetTargetPosition",       CameraPoint<false>,         METH_VARARGS, nullptr},
		{"CreateTextBar",           grpCreateTextBar,           METH_VARARGS, nullptr},
		{"CreateBigTextBar",        grpCreateBigTextBar,        METH_VARARGS, nullptr},
		{"DestroyTextBar",          grpDestroyTextBar,          METH_VARARGS, nullptr},
		{"RenderTextBar",           TextBarCall<2, false, RenderBar>, METH_VARARGS, nullptr},
		{"TextBarTextOut",          TextBarCall<2, true, BarTextOut>, METH_VARARGS, nullptr},
		{"TextBarSetTextColor",     TextBarCall<3, false, BarColor>, METH_VARARGS, nullptr},
		{"TextBarGetTextExtent",    grpTextBarGetTextExtent,    METH_VARARGS, nullptr},
		{"ClearTextBar",            TextBarCall<0, false, BarClear>, METH_VARARGS, nullptr},
		{"SetTextBarClipRect",      TextBarCall<4, false, BarClip>, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initgrp()
{
	K4Py_InitModule("grp", s_akMethods);
}

uint64_t CreateScriptTextBar(int iWidth, int iHeight, int iFontHeight, bool bBold)
{
	// Checked before anything is allocated. Both limits are inclusive: a side of 1 or of MAX_SIDE
	// passes, 0 and MAX_SIDE + 1 do not.
	if (iWidth < 1 || iHeight < 1 || iWidth > CGraphicDib::MAX_SIDE || iHeight > CGraphicDib::MAX_SIDE)
		return 0;
	auto* pkBar = new CTextBar(iFontHeight, bBold);
	if (!pkBar->Create(iWidth, iHeight))
	{
		delete pkBar;
		return 0;
	}
	// Until this succeeds the bar belongs to this function alone, which is why both failure exits
	// delete it.
	const uint64_t c_qwHandle = RegisterScriptHandle(SCRIPT_HANDLE_TEXT_BAR, pkBar);
	if (!c_qwHandle)
	{
		delete pkBar;
		return 0;
	}
	// Entered last, so the map holds only bars that were given a handle. From here on the bar
	// lives until grpDestroyTextBar or DestroyScriptTextBars ends it.
	LiveTextBars()[c_qwHandle] = pkBar;
	return c_qwHandle;
}

void DestroyScriptTextBars()
{
	std::map<uint64_t, CTextBar*> kBars;
	// The swap empties the shared map before the first bar is deleted. The loop then walks a local
	// map that nothing else can change, and a second call finds no bars and does nothing.
	kBars.swap(LiveTextBars());
	for (const auto& c_rkPair : kBars)
	{
		// Released before the delete, so a number that a script still holds no longer leads to the
		// bar.
		ReleaseScriptHandle(c_rkPair.first);
		delete c_rkPair.second;
	}
}
