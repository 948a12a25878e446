// k4fly: writes the flying data files the sample data and the hand checks need.
//   k4fly arrow OUT                         the sample arrow
//   k4fly data OUT VELOCITY RANGE [TAILSIZE] a straight flight, with a trail when TAILSIZE > 0
#include "tools/k4fly/FlyWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	// Writes into a sibling ".tmp" file and renames it to the real path only after a complete
	// write, so a write that fails partway leaves whatever stood at c_rstrPath as it was.
	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrText)
	{
		const std::string c_strTemp = c_rstrPath + ".tmp";
		FILE* fp = std::fopen(c_strTemp.c_str(), "wb");
		if (!fp)
			return false;
		const bool c_bOk = std::fwrite(c_rstrText.data(), 1, c_rstrText.size(), fp) == c_rstrText.size();
		// fclose stands first in the test so that it runs even after a short fwrite; it also
		// flushes the buffer, so a full disk may show only here.
		if (std::fclose(fp) != 0 || !c_bOk)
		{
			std::remove(c_strTemp.c_str());
			return false;
		}
		return std::rename(c_strTemp.c_str(), c_rstrPath.c_str()) == 0;
	}

	int Usage()
	{
		std::fprintf(stderr,
		             "usage: k4fly arrow OUT\n"
		             "       k4fly data OUT VELOCITY RANGE [TAILSIZE]\n");
		return 2;
	}

	bool ReadNumber(const char* c_szText, float* pfValue)
	{
		char* pszEnd = nullptr;
		const double c_dValue = std::strtod(c_szText, &pszEnd);
		// Text must be a number to its last character: "12x" stops at the x and an empty string
		// moves pszEnd nowhere. "inf" and "nan" do parse, hence the finite check.
		if (pszEnd == c_szText || *pszEnd != '\0' || !std::isfinite(c_dValue))
			return false;
		*pfValue = float(c_dValue);
		return true;
	}
}

int main(int argc, char** argv)
{
	if (argc < 3)
		return Usage();
	const std::string      c_strCommand = argv[1];
	FlyWriter::SFlyingData kData;
	if (c_strCommand == "arrow" && argc == 3)
		kData = FlyWriter::MakeArrow();
	else if (c_strCommand == "data" && (argc == 5 || argc == 6))
	{
		float fVelocity = 0.0f, fRange = 0.0f, fTailSize = 0.0f;
		// The argc test guards argv[5]; without that argument fTailSize stays 0 and no trail group
		// is added.
		if (!ReadNumber(argv[3], &fVelocity) || !ReadNumber(argv[4], &fRange) || (argc == 6 && !ReadNumber(argv[5], &fTailSize)))
			return Usage();
		kData.fInitialVelocity = fVelocity;
		kData.fRange           = fRange;
		if (fTailSize > 0.0f)
		{
			FlyWriter::SAttach kAttach;
			kAttach.iTailFlag   = 1;
			kAttach.dwTailColor = 0xFFFFFFFFu;
			kAttach.fTailLength = 0.25f;
			kAttach.fTailSize   = fTailSize;
			kData.vecAttach.push_back(kAttach);
		}
	}
	else
		return Usage();
	if (!WriteFile(argv[2], FlyWriter::WriteFlyingData(kData)))
	{
		// Exit code 1 means the output failed, 2 a bad command line.
		std::fprintf(stderr, "k4fly: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
