#pragma once
// A resource that takes any bytes and is never empty: for tests that need a resource object and
// nothing of what it holds (a font, an image).
#include "base/Resource.h"

#include <cstdint>

namespace k4test
{
	class CLoadedResource : public CResource
	{
	public:
		using CResource::CResource;

	protected:
		bool OnLoad(uint32_t, const void*) override { return true; }
		void OnClear() override {}
		bool OnIsEmpty() const override { return false; }
	};
}
