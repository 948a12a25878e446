#pragma once
// Sound scripts (".mss"): the timed sound list of a motion or an effect, and its frames at 60 per
// second.
#include <string>
#include <vector>

struct SSoundScriptEntry
{
	float       fTime = 0.0f;	// seconds from the start of the sequence
	std::string strSoundFileName;
};

struct SSoundFrameEntry
{
	int         iFrame = 0;
	std::string strSoundFileName;
};

// False when the file cannot be read, "sounddatacount" is missing, negative or beyond the node's
// keys, or an entry is missing or has other than two values.
bool LoadMotionSoundData(const char* c_szFileName, std::vector<SSoundScriptEntry>& rkList, const char* c_szPrefix = nullptr);
// One frame entry per script entry; an entry whose frame is not a finite integer is dropped.
void SoundDataToInstances(const std::vector<SSoundScriptEntry>& c_rkScript, std::vector<SSoundFrameEntry>& rkOut);
// The sound script of an effect or motion file: the name without its extension (up to the last
// dot), its "d:/vesk work/" root dropped (either separator, any case), under "sound/" with ".mss";
// empty for a name that does not start with that root. Effect and motion data share it.
std::string GetSoundScriptFileName(const std::string& c_rstrFileName);
