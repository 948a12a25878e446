#pragma once
// Writers of tree descriptions (the group text CSpeedTreeRT::LoadTree reads) and of the sample
// trees with their images.
#include "world/treekit/TreeDescription.h"

#include <string>
#include <vector>

namespace TreeWriter
{
	// The text of a description; ReadTreeDescription gives the same record back.
	std::string DescriptionText(const STreeDescription& c_rkDescription);

	// The two sample kinds. Their images are named "<kind>_bark", "<kind>_composite" and
	// "<kind>_shadow"; the files are "<kind>.spt" and the images beside it with ".dds".
	STreeDescription BroadleafTree();
	STreeDescription PineTree();

	// Writes "broadleaf.spt" and "pine.spt" with their images into c_rstrOutDir (made when
	// missing); each file goes to a temporary name first. False with the reason.
	bool WriteSampleTrees(const std::string& c_rstrOutDir, std::string* pstrError);
	// The names WriteSampleTrees writes, tree files first.
	std::vector<std::string> SampleTreeFiles();

	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrText, std::string* pstrError);
}
