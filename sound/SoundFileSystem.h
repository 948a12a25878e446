#pragma once
// The file system the audio layer reads through: registered bytes from memory, other names from
// disk through the default file system (relative names without ".." only).
#include "platform/audio/Audio.h"

struct SSoundFileSystem : platform::audio::SVfs
{
	platform::audio::SDefaultVfs kDefault;	// the fall-back
};
void InitSoundFileSystem(SSoundFileSystem* pkVfs);

int SoundFS_Open(platform::audio::SVfs* pkVfs, const char* c_szPath, uint32_t dwOpenMode, platform::audio::TVfsFile* ppFile);
int SoundFS_OpenW(platform::audio::SVfs* pkVfs, const wchar_t* c_szPath, uint32_t dwOpenMode, platform::audio::TVfsFile* ppFile);
int SoundFS_Close(platform::audio::SVfs* pkVfs, platform::audio::TVfsFile pFile);
int SoundFS_Read(platform::audio::SVfs* pkVfs, platform::audio::TVfsFile pFile, void* pvDst, size_t uSize, size_t* puRead);
int SoundFS_Write(platform::audio::SVfs* pkVfs, platform::audio::TVfsFile pFile, const void* c_pvSrc, size_t uSize, size_t* puWritten);
int SoundFS_Seek(platform::audio::SVfs* pkVfs, platform::audio::TVfsFile pFile, int64_t i64Offset, platform::audio::ESeekOrigin eOrigin);
int SoundFS_Tell(platform::audio::SVfs* pkVfs, platform::audio::TVfsFile pFile, int64_t* pi64Cursor);
int SoundFS_Info(platform::audio::SVfs* pkVfs, platform::audio::TVfsFile pFile, platform::audio::SFileInfo* pkInfo);

// A name the fall-back may open: relative, without a ".." part.
bool IsSoundFallbackName(const char* c_szPath);
