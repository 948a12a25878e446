// A quest dialog near the 65 KiB a script packet carries (text with colour, delay and line
// commands every few words), in two pairs measured in the same run:
//  - parsed into its commands, against walking the same bytes with the code page's character
//    stepping alone (the least a parser must do);
//  - registered and stepped to its end on fixed 16 ms frames through the dialog engine, against
//    laying out its finished lines once in text instances of the same font.
// Headless, on llvmpipe with Debian's Liberation Sans found through a fontconfig file of the
// run's own folder. Report both ratios.
#include "bench/BenchSupport.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/EventScript.h"
#include "game/PythonEventManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "platform/Time.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// About 64 KiB of dialog: sentences of plain letters with a colour run, a closing form, a
	// delay change and a line break in each.
	std::string LongDialog()
	{
		std::string str;
		const char c_szSentence[] = "Koyun kuzeyindeki [COLOR r;1|g;0.8|b;0.2]eski kule[/COLOR] kurtlarla dolu, "
		                            "[DELAY value;5]cabuk ol[/DELAY] ve on tane getir.[ENTER]";
		while (str.size() + sizeof(c_szSentence) < 64000)
			str += c_szSentence;
		return str + "[DONE][WAIT]";
	}

	struct SWorld
	{
		CGraphicDevice                    kDevice;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		std::unique_ptr<CTimer>           pkTimer;
		std::unique_ptr<CPythonEventManager> pkEvents;
		std::string                       strDialog = LongDialog();
		std::vector<std::string>          vecLines;	// the dialog's finished lines, as the engine made them
		CResource*                        pkFont = nullptr;
		bool                              bReady = false;

		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, 800, 600);
			const std::string c_strFolder = benchsupport::EnterScratchFolder("k4_bench_dialog_script", false);
			benchsupport::UseFontFolders(c_strFolder, {"/usr/share/fonts/truetype/liberation2"});
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkResources->RegisterResourceFactory("fnt", NewGraphicText);
			SetTextCodePage(1254);
			SetDefaultFontResourceNames("liberation sans:12.fnt", "liberation sans:12i.fnt");
			pkFont = GetDefaultFontResource();
			if (!pkFont || pkFont->IsEmpty())
				return;
			platform::SetFixedFrameStep(16);
			pkTimer  = std::make_unique<CTimer>();
			pkEvents = std::make_unique<CPythonEventManager>();
			pkEvents->SetTextStyle("", 16);

			// One run to its end gives the lines of the baseline.
			const int c_iIndex = StepToEnd();
			const CPythonEventManager::SEventSet* c_pk = pkEvents->GetEventSet(c_iIndex);
			if (!c_pk)
				return;
			for (const CPythonEventManager::STextLine& c_rk : c_pk->ScriptTextLineList)
				vecLines.push_back(c_rk.pInstance->GetValueRef());
			pkEvents->ClearEventSet(c_iIndex);
			bReady = !vecLines.empty();
		}

		// Registers the dialog and updates it on 16 ms frames until its final wait; the index.
		int StepToEnd()
		{
			const int c_iIndex = pkEvents->RegisterEventSetFromString(strDialog);
			pkEvents->SetEventSetWidth(c_iIndex, 360);
			for (int i = 0; i < 1000000 && !pkEvents->IsWait(c_iIndex); ++i)
			{
				platform::AdvanceFixedFrameClock();
				pkTimer->Advance();
				pkEvents->UpdateEventSet(c_iIndex, 20, 20);
				if (pkEvents->IsWait(c_iIndex) && pkEvents->GetEventSet(c_iIndex)->ScriptGroup.GetCommandCount() != 0)
					pkEvents->Skip(c_iIndex);	// a WAIT inside the text: the reader goes on
			}
			return c_iIndex;
		}
	};

	SWorld& World()
	{
		static SWorld* s_pkWorld = new SWorld;	// lives for the run
		return *s_pkWorld;
	}

	void BM_ParseLongDialog(benchmark::State& rkState)
	{
		const std::string c_strDialog = LongDialog();
		CEventScript kScript;
		for (auto _ : rkState)
		{
			benchmark::DoNotOptimize(kScript.Parse(c_strDialog.data(), c_strDialog.size()));
			benchmark::DoNotOptimize(kScript.GetCommandCount());
		}
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(c_strDialog.size()));
	}
	BENCHMARK(BM_ParseLongDialog)->Unit(benchmark::kMicrosecond);

	void BM_WalkItsBytesByCharacter(benchmark::State& rkState)
	{
		const std::string c_strDialog = LongDialog();
		const char* c_pcEnd = c_strDialog.data() + c_strDialog.size();
		const uint32_t c_dwCodePage = GetTextCodePage();
		for (auto _ : rkState)
		{
			size_t uCharacters = 0;
			for (const char* p = c_strDialog.data(); p < c_pcEnd; p = CharNextByCodePage(c_dwCodePage, p, c_pcEnd))
				++uCharacters;
			benchmark::DoNotOptimize(uCharacters);
		}
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(c_strDialog.size()));
	}
	BENCHMARK(BM_WalkItsBytesByCharacter)->Unit(benchmark::kMicrosecond);

	void BM_StepItToItsEndOn16msFrames(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("no font");
			return;
		}
		for (auto _ : rkState)
		{
			const int c_iIndex = w.StepToEnd();
			benchmark::DoNotOptimize(w.pkEvents->GetLineCount(c_iIndex));
			w.pkEvents->ClearEventSet(c_iIndex);
		}
		rkState.counters["lines"] = double(w.vecLines.size());
	}
	BENCHMARK(BM_StepItToItsEndOn16msFrames)->Unit(benchmark::kMillisecond);

	void BM_LayOutItsFinishedLinesOnce(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("no font");
			return;
		}
		std::vector<CGraphicTextInstance*> vecInstances;
		for (size_t i = 0; i < w.vecLines.size(); ++i)
		{
			vecInstances.push_back(CGraphicTextInstance::New());
			vecInstances.back()->SetFont(w.pkFont);
		}
		for (auto _ : rkState)
		{
			for (size_t i = 0; i < vecInstances.size(); ++i)
			{
				vecInstances[i]->SetValue("");
				vecInstances[i]->SetValue(w.vecLines[i]);
				vecInstances[i]->SetPosition(20.0f, float(20 + 16 * int(i)));
				vecInstances[i]->Update();
			}
		}
		for (CGraphicTextInstance* pk : vecInstances)
			CGraphicTextInstance::Delete(pk);
		rkState.counters["lines"] = double(w.vecLines.size());
	}
	BENCHMARK(BM_LayOutItsFinishedLinesOnce)->Unit(benchmark::kMillisecond);
}
