#pragma once
// Window trees built from C++ with script handlers: a handler class that writes every event it
// gets into a transcript and answers what the test asked for.
#include "ScriptTestEnvironment.h"
#include "ui/WindowManager.h"

#include <string>

namespace k4test
{
	// Defines (once) the script class Handler(name, answers) and the transcript list "log":
	// each event appends "name.Event" (with its arguments); the answer of an event is
	// answers[event] (a callable is called with the arguments), else None.
	void DefineHandlerClass();
	// A new handler object bound to the __main__ global of that name, spaces as "_" (borrowed).
	PyObject* NewHandler(const char* c_szName, const char* c_szAnswers = "{}");
	PyObject* MainObject(const char* c_szName);	// borrowed, null when absent
	std::string TakeLog();						// "a.OnX|b.OnY(1, 2)", then the log is emptied

	// A manager with a client and UI size of 800 x 600 (pointer unscaled).
	struct SUiFixture
	{
		UI::CWindowManager kManager;
		SUiFixture();
		~SUiFixture();
		// A shown window with a handler of the same name, at (x, y) with the size, in the layer.
		UI::CWindow* Add(const char* c_szName, int x, int y, int w, int h, const char* c_szLayer = "UI",
		                 const char* c_szAnswers = "{}");
		UI::CWindow* AddChild(UI::CWindow* pkParent, const char* c_szName, int x, int y, int w, int h,
		                      const char* c_szAnswers = "{}");
	};
}
