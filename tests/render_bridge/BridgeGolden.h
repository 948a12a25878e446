/*
 * Holds one screen shot for the whole test program and compares it with a stored picture. The save
 * callback copies the frame's pixels into the shared shot, and the matcher reads them from there,
 * so a frame has to be captured before matching. The shot stays until the next capture or until a
 * test resets it.
 */
#pragma once
// The bridge tests' screen shots and their goldens: the shot the save callback received, compared
// with tests/render_bridge/golden/<name>.png within a tolerance per channel (K4_UPDATE_GOLDEN=1
// rewrites the golden instead).
#include "base/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace k4test
{
	struct SBridgeShot { std::vector<uint8_t> vecRGB; uint32_t w = 0, h = 0; };

	inline SBridgeShot& BridgeShot()
	{
		static SBridgeShot s_kShot;
		return s_kShot;
	}

	inline bool SaveBridgeShot(const char*, const uint8_t* c_pRGB, uint32_t w, uint32_t h)
	{
		SBridgeShot& s = BridgeShot();
		// Three bytes per pixel without row padding, so 64x64 takes 12288 bytes; widening w first
		// keeps the product out of 32-bit arithmetic.
		s.vecRGB.assign(c_pRGB, c_pRGB + size_t(w) * h * 3);
		s.w = w;
		s.h = h;
		return true;
	}

	inline ::testing::AssertionResult MatchesBridgeGolden(const char* c_szName, int iTolerance)
	{
		const SBridgeShot& c_rkShot = BridgeShot();
		const std::string c_strPath = std::string(K4_SOURCE_DIR) + "/tests/render_bridge/golden/" + c_szName + ".png";
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		// Only the first character counts. This path returns without comparing anything.
		if (c_szUpdate && c_szUpdate[0] == '1')
		{
			std::vector<uint8_t> vecPng;
			if (!EncodePicture(IMAGE_FILE_PNG, c_rkShot.vecRGB.data(), c_rkShot.w, c_rkShot.h, 3, 0, &vecPng))
				return ::testing::AssertionFailure() << "cannot encode " << c_szName;
			// The temporary stream closes at the end of this statement, so the file is complete
			// before the rename puts it in place.
			std::ofstream(c_strPath + ".tmp", std::ios::binary).write(reinterpret_cast<const char*>(vecPng.data()), std::streamsize(vecPng.size()));
			std::rename((c_strPath + ".tmp").c_str(), c_strPath.c_str());
			return ::testing::AssertionSuccess();
		}
		std::ifstream kIn(c_strPath, std::ios::binary);
		const std::string c_strPng((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>());
		SDecodedImage kGolden;
		const char* c_szReason = nullptr;
		if (c_strPng.empty() || !DecodeImage(c_strPng.data(), uint32_t(c_strPng.size()), 0, &kGolden, &c_szReason))
			return ::testing::AssertionFailure() << "no golden " << c_strPath << " (run with K4_UPDATE_GOLDEN=1)";
		// The loop below indexes both pictures by the shot's size, so the sizes must agree first.
		if (kGolden.uWidth != c_rkShot.w || kGolden.uHeight != c_rkShot.h)
			return ::testing::AssertionFailure() << "size " << c_rkShot.w << "x" << c_rkShot.h << " vs " << kGolden.uWidth << "x" << kGolden.uHeight;
		size_t uBad = 0;
		// The golden has four bytes per pixel with blue first: for pixel 5, red is shot byte 15
		// and golden byte 22. With tolerance 2, a difference of 2 passes and 3 counts; one pixel
		// can add up to three.
		for (size_t i = 0; i < size_t(c_rkShot.w) * c_rkShot.h; ++i)
			for (int c = 0; c < 3; ++c)
				if (std::abs(int(c_rkShot.vecRGB[i * 3 + c]) - int(kGolden.vecLevels[0][i * 4 + 2 - c])) > iTolerance)
					++uBad;
		if (uBad)
			return ::testing::AssertionFailure() << uBad << " channel values differ from " << c_szName;
		return ::testing::AssertionSuccess();
	}
}
