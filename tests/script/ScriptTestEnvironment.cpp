#include "ScriptTestEnvironment.h"

#include "base/Debug.h"

#include <memory>

namespace k4test
{
	namespace
	{
		struct SHost
		{
			CUldaPackManager       kPacks;
			CPythonLauncher        kLauncher;
			CPythonExceptionSender kSender;
			SHost()
			{
				SetExceptionSender(&kSender);
				if (kLauncher.Create(""))
					RegisterTestModules();
			}
			~SHost() { SetExceptionSender(nullptr); }
		};

		// The mark in sys tells whether the running interpreter is the one the host set up.
		const char c_szHostMark[] = "k4_script_host";

		SHost& Host()
		{
			// Finalised by the environment below. A case that finalised it (a whole program's
			// run) leaves it for a fresh host on the next use; one that another launcher started
			// is taken over (the old host's end would finalise it).
			static SHost* s_pkHost = nullptr;
			if (s_pkHost && (!Py_IsInitialized() || !PySys_GetObject(c_szHostMark)))
			{
				if (!Py_IsInitialized())
					delete s_pkHost;
				s_pkHost = nullptr;
			}
			if (!s_pkHost)
			{
				s_pkHost = new SHost;
				if (Py_IsInitialized())
					PySys_SetObject(c_szHostMark, Py_True);
			}
			return *s_pkHost;
		}

		class CScriptEnvironment : public testing::Environment
		{
		public:
			void TearDown() override { FinalizeScriptInterpreter(); }
		};
		testing::Environment* const s_pkEnv = testing::AddGlobalTestEnvironment(new CScriptEnvironment);
	}

	CPythonLauncher& Launcher()
	{
		return Host().kLauncher;
	}

	CPythonExceptionSender& Sender()
	{
		return Host().kSender;
	}

	bool Run(const std::string& strSource)
	{
		return Launcher().RunLine(strSource.c_str());
	}

	std::string Global(const char* c_szName)
	{
		PyObject* o = PyDict_GetItemString(Launcher().GetMainDict(), c_szName);
		if (!o)
			return "<missing>";
		PyObject* s = PyObject_Str(o);
		std::string out = s ? PyUnicode_AsUTF8(s) : "<error>";
		Py_XDECREF(s);
		return out;
	}

	void WriteFile(const char* c_szName, const std::string& strBytes)
	{
		FILE* fp = std::fopen(c_szName, "wb");
		ASSERT_NE(fp, nullptr) << c_szName;
		std::fwrite(strBytes.data(), 1, strBytes.size(), fp);
		std::fclose(fp);
	}
}
