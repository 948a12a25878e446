#pragma once
// The "STEP" play routine of an area's ambience emitter: while the listener is within the
// emitter's range its first sound restarts each time the next play time passes (the play
// interval plus a random variation); leaving the range forgets the voice and the time, so the
// sound plays at once on coming back. The area's ambience record embeds these fields and calls
// the routine on every ambience update.
#include <string>
#include <vector>

struct SAmbienceStepFields
{
	float                    fx = 0.0f, fy = 0.0f, fz = 0.0f;	// the emitter
	int                      iRange                 = 0;
	int                      iPlaySoundIndex        = -1;		// the voice, -1 when none
	float                    fNextPlayTime          = 0.0f;		// game seconds
	float                    fPlayInterval          = 0.0f;		// seconds
	float                    fPlayIntervalVariation = 0.0f;		// seconds
	std::vector<std::string> AmbienceSoundVector;
};

// Where the routine plays: the sound manager's positioned ambience sounds, or a test's recorder.
class IAmbienceSoundPlayer
{
public:
	virtual ~IAmbienceSoundPlayer() = default;
	virtual int PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount) = 0;	// voice or -1
};

// One step for the listener at (x, y, z); null plays through the sound manager (nothing without one).
void PlayAmbienceStep(SAmbienceStepFields& rkAmbience, float fListenerX, float fListenerY, float fListenerZ,
                      IAmbienceSoundPlayer* pkPlayer = nullptr);
