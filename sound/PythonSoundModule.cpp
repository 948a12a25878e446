// The `snd` script module. Every method returns None; a missing or unreadable argument makes it
// do nothing (the pending error is cleared).
#include "sound/PythonSoundModule.h"

#include "sound/SoundManager.h"

#include "script/PythonUtils.h"

namespace
{
	// The manager, or null when the application holds none (nothing is played then).
	CSoundManager* Sound() { return CSoundManager::IsInstance() ? &CSoundManager::Instance() : nullptr; }

	// Arguments are read before the manager is looked up, as in the other wrappers that take any,
	// so a bad call ends in the exception path even when no manager exists.
	PyObject* sndPlaySound(PyObject*, PyObject* poArgs)
	{
		// Receives its value only from a successful read and must not be used on the failure path.
		const char* c_szFileName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		if (CSoundManager* pkSound = Sound())
			pkSound->PlaySound2D(c_szFileName);
		return K4Py_BuildNone();
	}

	// The tuple order is x, y, z and then the file name at index 3. The position goes to the
	// manager as given, with no conversion or range check here.
	PyObject* sndPlaySound3D(PyObject*, PyObject* poArgs)
	{
		float fx, fy, fz;
		const char* c_szFileName;
		// The chain stops at the first argument that fails, leaving the later variables unset, so
		// nothing may be played unless all four reads succeed.
		if (!__GetTupleFloatArgument(poArgs, 0, &fx) || !__GetTupleFloatArgument(poArgs, 1, &fy) ||
		    !__GetTupleFloatArgument(poArgs, 2, &fz) || !__GetTupleStringArgument(poArgs, 3, &c_szFileName))
			return K4Py_BuildException();
		if (CSoundManager* pkSound = Sound())
			pkSound->PlaySound3D(fx, fy, fz, c_szFileName, 1);
		return K4Py_BuildNone();
	}

	// The methods taking one file name.
	template <void (*TCall)(CSoundManager&, const char*)>
	PyObject* sndFileCall(PyObject*, PyObject* poArgs)
	{
		// TCall is a template argument, so each instantiation is a separate function with the
		// plain Python method signature and can stand in the table directly. A new call with one
		// file name needs only an adapter such as PlayMusic and a table row.
		const char* c_szFileName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		if (CSoundManager* pkSound = Sound())
			TCall(*pkSound, c_szFileName);
		return K4Py_BuildNone();
	}
	void PlayMusic(CSoundManager& rkSound, const char* c_sz)    { rkSound.PlayMusicDefault(c_sz); }
	// The last argument is the same 0.016f in all three fade calls that take one, and scripts
	// cannot choose it.
	void FadeInMusic(CSoundManager& rkSound, const char* c_sz)  { rkSound.FadeInMusic(c_sz, 0.016f); }
	void FadeOutMusic(CSoundManager& rkSound, const char* c_sz) { rkSound.FadeOutMusic(c_sz, 0.016f); }

	// The argument tuple is ignored, so extra arguments from a script do no harm.
	PyObject* sndFadeOutAllMusic(PyObject*, PyObject*)
	{
		if (CSoundManager* pkSound = Sound())
			pkSound->FadeOutAllMusic();
		return K4Py_BuildNone();
	}

	// Takes a second argument after the name, so it cannot go through sndFileCall. The limit is
	// passed on unchecked.
	PyObject* sndFadeLimitOutMusic(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName;
		float fLimit;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName) || !__GetTupleFloatArgument(poArgs, 1, &fLimit))
			return K4Py_BuildException();
		if (CSoundManager* pkSound = Sound())
			pkSound->FadeLimitOutMusic(c_szFileName, fLimit, 0.016f);
		return K4Py_BuildNone();
	}

	// Reaches only StopAllSound3D; no call for music or 2D sounds is made here.
	PyObject* sndStopAllSound(PyObject*, PyObject*)
	{
		if (CSoundManager* pkSound = Sound())
			pkSound->StopAllSound3D();
		return K4Py_BuildNone();
	}

	// The methods taking one number.
	template <void (*TCall)(CSoundManager&, float)>
	PyObject* sndFloatCall(PyObject*, PyObject* poArgs)
	{
		// The number is handed on as read: any clamping has to happen behind TCall.
		float fValue;
		if (!__GetTupleFloatArgument(poArgs, 0, &fValue))
			return K4Py_BuildException();
		if (CSoundManager* pkSound = Sound())
			TCall(*pkSound, fValue);
		return K4Py_BuildNone();
	}
	void SetMusicVolume(CSoundManager& rkSound, float f)        { rkSound.SetMusicVolume(f); }
	void SetSoundVolumef(CSoundManager& rkSound, float f)       { rkSound.SetSoundVolumef(f); }
	void SetSoundScale(CSoundManager& rkSound, float f)         { rkSound.SetSoundScale(f); }
	void SetAmbienceSoundScale(CSoundManager& rkSound, float f) { rkSound.SetAmbienceSoundScale(f); }

	// Reads an integer grade, while SetSoundVolumef takes a float, so the two script names are not
	// interchangeable and this one stays outside sndFloatCall.
	PyObject* sndSetSoundVolume(PyObject*, PyObject* poArgs)
	{
		int iLevel;
		if (!__GetTupleIntArgument(poArgs, 0, &iLevel))
			return K4Py_BuildException();
		if (CSoundManager* pkSound = Sound())
			pkSound->SetSoundVolumeGrade(iLevel);
		return K4Py_BuildNone();
	}

	// Python keeps pointers into this table, so it must have static lifetime, and the all-null row
	// marks its end. SetMusicVolumef and SetMusicVolume share one function, so both take a float.
	PyMethodDef s_akMethods[] = {
		{"PlaySound",             sndPlaySound,                         METH_VARARGS, nullptr},
		{"PlaySound3D",           sndPlaySound3D,                       METH_VARARGS, nullptr},
		{"PlayMusic",             sndFileCall<PlayMusic>,               METH_VARARGS, nullptr},
		{"FadeInMusic",           sndFileCall<FadeInMusic>,             METH_VARARGS, nullptr},
		{"FadeOutMusic",          sndFileCall<FadeOutMusic>,            METH_VARARGS, nullptr},
		{"FadeOutAllMusic",       sndFadeOutAllMusic,                   METH_VARARGS, nullptr},
		{"FadeLimitOutMusic",     sndFadeLimitOutMusic,                 METH_VARARGS, nullptr},
		{"StopAllSound",          sndStopAllSound,                      METH_VARARGS, nullptr},
		{"SetMusicVolumef",       sndFloatCall<SetMusicVolume>,         METH_VARARGS, nullptr},
		{"SetMusicVolume",        sndFloatCall<SetMusicVolume>,         METH_VARARGS, nullptr},
		{"SetSoundVolumef",       sndFloatCall<SetSoundVolumef>,        METH_VARARGS, nullptr},
		{"SetSoundVolume",        sndSetSoundVolume,                    METH_VARARGS, nullptr},
		{"SetSoundScale",         sndFloatCall<SetSoundScale>,          METH_VARARGS, nullptr},
		{"SetAmbienceSoundScale", sndFloatCall<SetAmbienceSoundScale>,  METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

// Needs a running interpreter. It stands outside the unnamed namespace because the header declares
// it for other code.
void initsnd()
{
	K4Py_InitModule("snd", s_akMethods);
}
