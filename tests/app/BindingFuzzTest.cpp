// Every method of every built-in script module, called with hostile arguments before the window
// exists, inside the frame loop and after it, in the real program: only Python exceptions may
// come out. The walk finds the modules by itself, so it covers each module as it is added.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

using namespace client_test;

namespace
{
	// The client's own modules are the ones in sys.modules whose __spec__ is None (the
	// interpreter's modules all have one). Methods that end the run or the loop, wait, or start processes
	// are left out by name; app.Create and app.SetMouseHandler run only as the walk needs them.
	const char c_szWalker[] = R"PY(
import sys, app

SKIPPED_WORDS = ('Exit', 'Abort', 'Loop', 'Restart', 'Sleep', 'Quit')
SKIPPED = {('app', 'Create'), ('app', 'SetMouseHandler')}

class Other:
	pass

VALUES = [None, 2 ** 31, -2 ** 31 - 1, 2 ** 64, float('nan'), float('inf'), -1, 0, 1.5, '', 'x' * 100000,
	b'\xff\x00', '\ud800', '../../etc/passwd', [1, 'a'], (0, 0), {'a': 1}, Other()]

def client_modules():
	names = []
	for name, module in sorted(sys.modules.items()):
		if name == '__main__' or getattr(module, '__spec__', 1) is not None:
			continue
		names.append(name)
	return names

def methods(name):
	module = sys.modules[name]
	for attr in sorted(dir(module)):
		value = getattr(module, attr)
		if type(value).__name__ != 'builtin_function_or_method':
			continue
		if (name, attr) in SKIPPED or any(word in attr for word in SKIPPED_WORDS):
			continue
		yield attr, value

def argument_lists():
	yield ()
	for value in VALUES:
		for count in (1, 2, 3, 4):
			yield (value,) * count
		yield (0, value)
		yield ('x', value)
		yield (value, 0, 0)
	for count in range(5, 9):
		yield (0,) * count
		yield ('a',) * count

calls = 0
busy = False

def walk(phase):
	global calls, busy
	busy = True
	for name in client_modules():
		for attr, method in methods(name):
			# What is being called, for the report should the program end here.
			with open('current.txt', 'w') as current:
				current.write('%s: %s.%s\n' % (phase, name, attr))
			for args in argument_lists():
				try:
					method(*args)
				except Exception:
					pass
				calls += 1
	busy = False
	open('phases.txt', 'a').write(phase + '\n')

walk('before Create')
app.Create('fuzz', 800, 600, 1)

class Handler:
	def __init__(self):
		self.walked = False
	def Update(self, x, y):
		if busy or self.walked:
			return
		self.walked = True
		walk('inside Loop')
		app.Exit()
	def Render(self):
		pass
	def OnPressExitKey(self):
		app.Exit()

handler = Handler()
app.SetMouseHandler(handler)
app.Loop()
walk('after Loop')
open('walked.txt', 'w').write('%d calls over %s\n' % (calls, ' '.join(client_modules())))
)PY";
}

TEST(BindingFuzz, EveryBuiltinMethodTakesHostileArguments)
{
	ASSERT_TRUE(BuildPacks(c_szWalker)) << ReadText("run.out");
	const int c_iExit = RunCommand(std::string("timeout -s KILL 600 ") + K4_CLIENT_PROGRAM);
	const std::string c_strLog = ReadText("syserr.txt") + ReadText("run.out");
	EXPECT_EQ(c_iExit, 0) << "last method: " << ReadText("current.txt") << c_strLog.substr(c_strLog.size() > 20000 ? c_strLog.size() - 20000 : 0);
	EXPECT_EQ(ReadText("phases.txt"), "before Create\ninside Loop\nafter Loop\n") << c_strLog.substr(0, 20000);
	const std::string c_strWalked = ReadText("walked.txt");
	// The modules with methods of their own are all walked.
	for (const char* c_szModule : {" app", " chr ", " chrmgr", " dbg", " eventMgr", " grp", " pack", " profiler", " systemSetting", " textTail"})
		EXPECT_NE(c_strWalked.find(c_szModule), std::string::npos) << c_szModule << ": " << c_strWalked;
}

// What drives the window and the frame before app.Create: a RuntimeError naming the method.
TEST(BindingFuzz, FrameMethodsBeforeCreateRaise)
{
	ASSERT_TRUE(BuildPacks(
		"import app\n"
		"results = []\n"
		"for name, args in (('Process', ()), ('UpdateGame', ()), ('Loop', ()), ('SetCamera', (1.0, 2.0, 3.0, 4.0)),\n"
		"\t\t('SetCameraSetting', (0, 0, 0, 100, 0, 0))):\n"
		"\ttry:\n"
		"\t\tgetattr(app, name)(*args)\n"
		"\t\tresults.append(name + ' returned')\n"
		"\texcept RuntimeError as error:\n"
		"\t\tresults.append(str(error))\n"
		"open('results.txt', 'w').write('\\n'.join(results) + '\\n')\n")) << ReadText("run.out");
	EXPECT_EQ(RunCommand(K4_CLIENT_PROGRAM), 0) << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("results.txt"),
		"app.Process: there is no window and device before app.Create\n"
		"app.UpdateGame: there is no window and device before app.Create\n"
		"app.Loop: there is no window and device before app.Create\n"
		"app.SetCamera: there is no window and device before app.Create\n"
		"app.SetCameraSetting: there is no window and device before app.Create\n");
}
