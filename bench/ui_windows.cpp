// The window tree's per-frame cost: the update and draw walks over 1000 shown windows whose
// script handlers have "OnUpdate" and "OnRender", against the same 2000 calls made bare; and 200
// world-anchored bars drawn in one board pass against the same bars with batching off. Compare
// each pair as a ratio.
#include "ui/Boards.h"
#include "ui/ShapeWidgets.h"
#include "ui/WindowManager.h"

#include "script/PythonLauncher.h"
#include "base/UldaPackManager.h"
#include "graphics/StateManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
	// The 1000 in the script text below has to match WINDOW_COUNT: with a shorter list
	// PyList_GetItem would return null for the missing handlers.
	enum { WINDOW_COUNT = 1000, BOARD_COUNT = 200 };

	struct SWorld
	{
		CUldaPackManager   kPacks;
		CPythonLauncher    kLauncher;
		CStateManager      kStates;
		UI::CWindowManager kManager;
		// Borrowed pointers: the script's "handlers" list holds the references, so it has to stay
		// in the main dictionary as long as these are used.
		std::vector<PyObject*> vecHandlers;
		SWorld()
		{
			kLauncher.Create("");
			kLauncher.RunLine("class Handler:\n    def OnUpdate(self):\n        pass\n    def OnRender(self):\n        pass\n"
			                  "handlers = [Handler() for i in range(1000)]\n");
			PyObject* poList = PyDict_GetItemString(kLauncher.GetMainDict(), "handlers");
			kManager.SetClientSize(800, 600);
			for (Py_ssize_t i = 0; i < WINDOW_COUNT; ++i)
			{
				PyObject* poHandler = PyList_GetItem(poList, i);
				vecHandlers.push_back(poHandler);
				UI::CWindow* pkWindow = kManager.Register(poHandler, "UI");
				pkWindow->SetSize(10, 10);
				// 80 windows of 10 pixels fill the 800 pixel width, so none overlap: window 85
				// lands at (50, 10), and the last, 999, in row 12 at (390, 120).
				pkWindow->SetPosition(int32_t(i % 80) * 10, int32_t(i / 80) * 10);
				pkWindow->Show();
			}
		}
	};

	SWorld& World()
	{
		static SWorld* s_pkWorld = new SWorld;	// lives for the run
		return *s_pkWorld;
	}

	void BM_WindowTreeUpdateAndRender(benchmark::State& state)
	{
		SWorld& w = World();
		UI::SetBoardSwitches(1, 1);
		for (auto _ : state)
		{
			w.kManager.Update();
			w.kManager.Render();
		}
	}
	BENCHMARK(BM_WindowTreeUpdateAndRender)->Unit(benchmark::kMicrosecond);

	// The baseline makes the calls in the order of the two walks, all updates first and then all
	// renders. What the tree benchmark takes beyond this is the cost of the walks themselves.
	void BM_BareHandlerCalls(benchmark::State& state)
	{
		SWorld& w = World();
		// The names are made once outside the loop, so that the measured calls do not pay for
		// building strings.
		PyObject* poUpdate = PyUnicode_InternFromString("OnUpdate");
		PyObject* poRender = PyUnicode_InternFromString("OnRender");
		for (auto _ : state)
		{
			for (PyObject* poHandler : w.vecHandlers)
				Py_XDECREF(PyObject_CallMethodNoArgs(poHandler, poUpdate));
			for (PyObject* poHandler : w.vecHandlers)
				Py_XDECREF(PyObject_CallMethodNoArgs(poHandler, poRender));
		}
		Py_DECREF(poUpdate);
		Py_DECREF(poRender);
	}
	BENCHMARK(BM_BareHandlerCalls)->Unit(benchmark::kMicrosecond);

	// Stands in for a camera: the id alone gives the place, in 20 columns. Id 45 gives column 5
	// and row 2, so (210, 120), with key 3/7. Keys repeat every seven ids, so neighbouring bars
	// differ in key.
	void PlaceOnAGrid(int32_t iId, int32_t, int32_t* piX, int32_t* piY, float* pfKey)
	{
		*piX = 20 + (iId % 20) * 38;
		*piY = 20 + (iId / 20) * 50;
		*pfKey = float(iId % 7) / 7.0f;
	}

	// Adds the bars to the shared world's "GAME" layer. Ownership moves to the manager with
	// RegisterWindow, and vecBoards only keeps the returned pointers.
	struct SBoards
	{
		std::vector<UI::CWindow*> vecBoards;
		SBoards()
		{
			SWorld& w = World();
			w.kManager.SetWorldAnchorResolver(PlaceOnAGrid);
			UI::CWindow* pkLayer = w.kManager.GetLayer("GAME");
			for (int i = 0; i < BOARD_COUNT; ++i)
			{
				auto pkBar = std::make_unique<UI::CBar>(nullptr);
				pkBar->SetSize(30, 12);
				pkBar->SetWorldAnchor(i + 1, 0);
				pkBar->Show();
				vecBoards.push_back(w.kManager.RegisterWindow(std::move(pkBar), "GAME"));
			}
			// The measured loop only renders, so the layer gets its update here, once, after the
			// resolver and all the anchors are set.
			pkLayer->Update();
		}
	};

	void RenderBoards(benchmark::State& state, int iBatch)
	{
		// Built once for both board benchmarks. They are registered after the window tree
		// benchmark, so the bars are not yet in the manager when that one runs in the default
		// order.
		static SBoards* s_pkBoards = new SBoards;
		(void)s_pkBoards;
		UI::CWindow* pkLayer = World().kManager.GetLayer("GAME");
		UI::SetBoardSwitches(iBatch, 1);
		for (auto _ : state)
			pkLayer->Render();
		UI::SetBoardSwitches(-1, -1);
	}

	void BM_BoardsBatched(benchmark::State& state)   { RenderBoards(state, 1); }
	void BM_BoardsUnbatched(benchmark::State& state) { RenderBoards(state, 0); }
	BENCHMARK(BM_BoardsBatched)->Unit(benchmark::kMicrosecond);
	BENCHMARK(BM_BoardsUnbatched)->Unit(benchmark::kMicrosecond);
}
