#pragma once
// The world a map test needs: the effect test environment (a pack of the test's files under
// their own names, the resource manager with the image factories), image files from the image
// writer, and the error lines a step writes.
#include "tests/effect/EffectTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace maptest
{
	class CMapWorld
	{
	public:
		// Names take the packs' separator ("maps\\a1\\x" is stored as "maps/a1/x", lower case, as the packs look names up); a name
		// without a folder is looked up in the root archive only, so fixtures use folders.
		void AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes);
		void AddImage(const std::string& c_rstrName, uint32_t dwARGB = 0xFF808080);	// a small PNG
		void AddMeshFiles(const std::string& c_rstrFolder) { effecttest::AddRingFiles(m_kEnvironment, c_rstrFolder); }	// the ring effect's mesh
		bool Seal() { return m_kEnvironment.Seal(); }
		void Step(float fSeconds) { m_kEnvironment.Step(fSeconds); }	// the effect clock

	private:
		effecttest::CEnvironment m_kEnvironment;
	};

	// The map writer's sample map "sample_a1" written under the folder and added file by file;
	// the area of block (0, 1) becomes the given text unless it is empty. False with the error.
	bool AddSampleMap(CMapWorld& rkWorld, const std::string& c_rstrFolder, const std::string& c_rstrArea01, std::string* pstrError);

	template <typename F>
	std::string ErrorsOf(F&& f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
}
