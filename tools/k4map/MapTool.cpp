// k4map: writes the files of an outdoor map.
//   k4map environment OUT            an environment file of every group
//   k4map sample NAME OUTDIR         a sample map under OUTDIR/NAME (see SampleMap.h)
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/SampleMap.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
	const std::string c_strCommand = argc > 1 ? argv[1] : "";
	std::string strError;
	if (c_strCommand == "environment" && argc == 3)
	{
		if (MapWriter::WriteFile(argv[2], MapWriter::EnvironmentText(MapWriter::SEnvironment{}), &strError))
			return 0;
	}
	else if (c_strCommand == "sample" && argc == 4)
	{
		if (MapWriter::WriteSampleMap(argv[2], argv[3], &strError))
			return 0;
	}
	else
	{
		std::fprintf(stderr, "usage: k4map environment OUT | sample NAME OUTDIR\n");
		return 2;
	}
	std::fprintf(stderr, "k4map: %s\n", strError.c_str());
	return 1;
}
