// k4tree: writes tree descriptions.
//   k4tree sample OUTDIR        the sample broadleaf and pine trees with their images
//   k4tree broadleaf OUT        the broadleaf description alone (likewise "pine")
#include "tools/k4tree/TreeWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
	const std::string c_strCommand = argc > 1 ? argv[1] : "";
	std::string strError;
	if (c_strCommand == "sample" && argc == 3)
	{
		if (TreeWriter::WriteSampleTrees(argv[2], &strError))
			return 0;
	}
	else if ((c_strCommand == "broadleaf" || c_strCommand == "pine") && argc == 3)
	{
		const STreeDescription c_kTree = c_strCommand == "pine" ? TreeWriter::PineTree() : TreeWriter::BroadleafTree();
		if (TreeWriter::WriteFile(argv[2], TreeWriter::DescriptionText(c_kTree), &strError))
			return 0;
	}
	else
	{
		std::fprintf(stderr, "usage: k4tree sample OUTDIR | broadleaf OUT | pine OUT\n");
		return 2;
	}
	std::fprintf(stderr, "k4tree: %s\n", strError.c_str());
	return 1;
}
