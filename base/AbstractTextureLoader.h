#pragma once
// The background texture loader as the resource manager sees it: its frame poll and its figures.
// The graphics core implements it; without one the manager polls nothing and reports zeros.
#include "base/Singleton.h"

#include <cstdint>

struct STextureLoadFigures
{
	uint32_t uQueued       = 0;	// jobs queued
	uint32_t uReadyAtFrame = 0;	// found done by the frame poll
	uint32_t uReadyOnAccess = 0;	// found done when an image was asked
	uint32_t uMainLoaded   = 0;	// run on the main thread
	uint32_t uWaited       = 0;	// waited for
	uint32_t uPending      = 0;	// images whose job is not finished
	double   dMainMs       = 0.0;	// main-thread run and wait time
	double   dCreateMs     = 0.0;	// texture creation time
};

class IAbstractTextureLoader : public TAbstractSingleton<IAbstractTextureLoader>
{
public:
	IAbstractTextureLoader() = default;
	~IAbstractTextureLoader() override = default;

	virtual void FinishReadyJobs() = 0;						// main thread, first in the resource update
	virtual void GetStatistics(STextureLoadFigures* pkOut) = 0;	// then the counters and totals restart
};
