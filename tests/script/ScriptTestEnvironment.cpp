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

		SHost& Host()
		{
			static SHost* s_pkHost = new SHost;	// finalised by the environment below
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
