/*
 * Reads a sound script into timed entries, turns the times into frame numbers, and derives a
 * script's name from that of its motion or effect file. The frame list is what the sound manager
 * compares with the current frame of a motion.
 */
#include "sound/SoundScript.h"

#include "base/TextFileLoader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

bool LoadMotionSoundData(const char* c_szFileName, std::vector<SSoundScriptEntry>& rkList, const char* c_szPrefix)
{
	CTextFileLoader* pkLoader = GetTextFileLoader(c_szFileName);
	if (!pkLoader || pkLoader->IsEmpty())
		return false;
	pkLoader->SetTopNode();
	int iCount = 0;
	if (!pkLoader->GetTokenInteger("sounddatacount", &iCount) || iCount < 0)
		return false;
	// Every entry's key is looked up before anything is sized: a count beyond the keys the file
	// has fails at its first missing key.
	std::vector<const TTokenVector*> kTokens(0);
	char szKey[32];
	for (int i = 0; i < iCount; ++i)
	{
		// Two digits are the minimum, not the limit: entry 7 is sounddata07 and entry 100 is
		// sounddata100.
		std::snprintf(szKey, sizeof(szKey), "sounddata%02d", i);
		const TTokenVector* pkTokens = nullptr;
		if (!pkLoader->GetTokenVector(szKey, &pkTokens) || pkTokens->size() != 2)
			return false;
		kTokens.push_back(pkTokens);
	}
	// The list is touched only after all entries are found, so a failed load leaves the caller's
	// old content in place.
	rkList.clear();
	rkList.resize(kTokens.size());
	for (size_t i = 0; i < kTokens.size(); ++i)
	{
		// The first value is the time, the second the file name; a time that is not a number reads
		// as 0.
		rkList[i].fTime = static_cast<float>(std::atof((*kTokens[i])[0].c_str()));
		rkList[i].strSoundFileName = (c_szPrefix ? std::string(c_szPrefix) : std::string()) + (*kTokens[i])[1];
	}
	return true;
}

void SoundDataToInstances(const std::vector<SSoundScriptEntry>& c_rkScript, std::vector<SSoundFrameEntry>& rkOut)
{
	rkOut.clear();
	rkOut.reserve(c_rkScript.size());
	for (const SSoundScriptEntry& c_rkEntry : c_rkScript)
	{
		const float c_fFrame = c_rkEntry.fTime / 0.016666668f;
		// Converting a float outside the int range is undefined, so such frames are dropped;
		// 2147483520 is the largest float below 2 to the power 31. The fraction is cut off: 0.51
		// seconds gives 30.6, frame 30.
		if (!std::isfinite(c_fFrame) || c_fFrame >= 2147483520.0f || c_fFrame <= -2147483520.0f)
			continue;
		rkOut.push_back({static_cast<int>(c_fFrame), c_rkEntry.strSoundFileName});
	}
}

std::string GetSoundScriptFileName(const std::string& c_rstrFileName)
{
	static const char c_szRoot[] = "d:/vesk work/";
	const size_t c_uRoot = sizeof(c_szRoot) - 1;
	const size_t c_uDot  = c_rstrFileName.rfind('.');
	const std::string c_strBase = c_uDot == std::string::npos ? c_rstrFileName : c_rstrFileName.substr(0, c_uDot);
	// A bare root names no file, and the length test also keeps the loop below inside the string.
	if (c_strBase.size() <= c_uRoot)
		return std::string();
	// The root as the packs name it, whatever case or separator the data file wrote it with.
	for (size_t i = 0; i < c_uRoot; ++i)
	{
		char c = c_strBase[i];
		if (c == '\\')
			c = '/';
		else if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
		if (c != c_szRoot[i])
			return std::string();
	}
	// The part after the root keeps its own case and separators: effect/hit.mse becomes
	// sound/effect/hit.mss.
	return "sound/" + c_strBase.substr(c_uRoot) + ".mss";
}
