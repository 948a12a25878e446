// The engine and its sounds over OpenAL Soft: one device and context, listener 0, sources for
// sounds, whole buffers for decoded data and a queue of buffers for streams.
#include "platform/audio/Audio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>

namespace platform::audio
{
	namespace
	{
		// At 44100 Hz one buffer of 4096 frames lasts about 93 ms, so a full queue of four holds
		// about 370 ms. __ServiceLocked works out its sleep from this size.
		constexpr uint32_t STREAM_BUFFER_FRAMES = 4096;
		constexpr int      STREAM_BUFFERS       = 4;

		// Expects the channel count that ToDeviceLayout wrote, which is 1 or 2, and not the
		// decoder's own count.
		ALenum FormatOf(uint32_t dwChannels) { return dwChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

		// Samples as the device takes them: mono and stereo pass; more channels keep the first two.
		// bStereo widens mono to both channels at its own level (unpositioned sounds); bMono mixes
		// stereo down (positioned sounds on a device that positions only mono sources).
		void ToDeviceLayout(const int16_t* c_psIn, size_t uFrames, uint32_t dwChannels, bool bStereo, std::vector<int16_t>& rkOut, uint32_t* pdwOutChannels,
		                    bool bMono = false)
		{
			// The sum is made in 32 bits because two loud samples do not fit in 16: 30000 and
			// 20000 add up to 50000 and give 25000. Channels past the second are dropped here too.
			if (bMono && !bStereo && dwChannels >= 2)
			{
				rkOut.resize(uFrames);
				for (size_t i = 0; i < uFrames; ++i)
					rkOut[i] = static_cast<int16_t>((int32_t(c_psIn[i * dwChannels]) + int32_t(c_psIn[i * dwChannels + 1])) / 2);
				*pdwOutChannels = 1;
				return;
			}
			// Mono input gets two outputs per frame only when bStereo is set: 100 mono frames
			// become 200 samples for an unpositioned sound and stay 100 for a positioned one.
			const uint32_t dwOut = (bStereo || dwChannels >= 2) ? 2 : 1;
			rkOut.resize(uFrames * dwOut);
			for (size_t i = 0; i < uFrames; ++i)
			{
				const int16_t* c_ps = c_psIn + i * dwChannels;
				if (dwOut == 1)
					rkOut[i] = c_ps[0];
				else
				{
					rkOut[i * 2]     = c_ps[0];
					rkOut[i * 2 + 1] = dwChannels >= 2 ? c_ps[1] : c_ps[0];
				}
			}
			*pdwOutChannels = dwOut;
		}
	}

	// Opens the device, then the context, and stores the two pointers only after both have worked.
	// Each failure closes what was opened before it and returns with the engine not running.
	int CEngine::Init(const SEngineConfig& c_rkConfig)
	{
		Uninit();
		// This check follows Uninit, so even a refused call stops an engine that was running.
		if (!c_rkConfig.pkResourceManager)
			return RESULT_INVALID_ARGS;
		m_kConfig = c_rkConfig;
		ALCdevice* pkDevice = nullptr;
		if (c_rkConfig.bLoopback)
			pkDevice = alcLoopbackOpenDeviceSOFT(nullptr);
		else
			pkDevice = alcOpenDevice(nullptr);
		if (!pkDevice)
		{
			m_strDeviceError = c_rkConfig.bLoopback ? "no loopback device" : "no default device";
			return RESULT_NO_DEVICE;
		}
		std::vector<ALCint> kAttributes;
		if (c_rkConfig.bLoopback)
		{
			// The loopback output is fixed to interleaved stereo floats. A device that cannot
			// render that at the wanted rate is refused before a context is made.
			if (!alcIsRenderFormatSupportedSOFT(pkDevice, static_cast<ALCsizei>(c_rkConfig.dwSampleRate), ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
			{
				alcCloseDevice(pkDevice);
				m_strDeviceError = "loopback format refused";
				return RESULT_NO_DEVICE;
			}
			kAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
			               ALC_FREQUENCY, static_cast<ALCint>(c_rkConfig.dwSampleRate)};
		}
		// No effect slots are ever made: a voice without auxiliary sends is smaller (the context
		// makes its 256 voices, cleared, at creation).
		kAttributes.insert(kAttributes.end(), {ALC_MAX_AUXILIARY_SENDS, 0});
		// HRTF is turned off explicitly, because without the attribute the choice is left to the
		// device's own configuration.
		if (alcIsExtensionPresent(pkDevice, "ALC_SOFT_HRTF"))
			kAttributes.insert(kAttributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
		// OpenAL reads the list as pairs up to a zero, so the terminator has to be pushed last.
		kAttributes.push_back(0);
		ALCcontext* pkContext = alcCreateContext(pkDevice, kAttributes.data());
		// The current context is shared by the whole process, so the calls made on the job thread
		// through Service reach this one as well.
		if (!pkContext || !alcMakeContextCurrent(pkContext))
		{
			if (pkContext)
				alcDestroyContext(pkContext);
			alcCloseDevice(pkDevice);
			m_strDeviceError = "no context";
			return RESULT_NO_DEVICE;
		}
		// From here on the engine counts as running for the methods that test m_pvContext.
		m_pvDevice = pkDevice;
		m_pvContext = pkContext;
		// OpenAL positions only mono buffers unless this extension is present.
		// bForceMonoPositioned turns the stereo path off even where the device has it.
		m_bSpatializeStereo = !c_rkConfig.bForceMonoPositioned && alIsExtensionPresent("AL_SOFT_source_spatialize");
		// With reference distance 1 and rolloff 1, a sound at distance 4 gets a gain of 1 / (1 +
		// (4 - 1)) = 0.25. Distances are first clamped between the source's reference and maximum
		// distance.
		alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
		// With a factor of zero the velocities handed to OpenAL do not change the pitch.
		alDopplerFactor(0.0f);
		__ApplyListener();
		// This comes last because the job thread may call into the engine as soon as the callback
		// is set.
		m_kConfig.pkResourceManager->SetServiceCallback(__ServiceThunk, this);
		return RESULT_SUCCESS;
	}

	// Takes things down in the order callback, sounds, context, device. The caller must not hold
	// m_kMutex: SetServiceCallback waits for a running Service call, which may itself be waiting
	// for that mutex.
	void CEngine::Uninit()
	{
		if (!m_pvContext)
			return;
		// First off the job thread, which may be in Service holding the callback lock.
		m_kConfig.pkResourceManager->SetServiceCallback(nullptr, nullptr);
		// The loop walks a copy because each CSound::Uninit removes the sound from m_kSounds,
		// which would invalidate iterators into the list.
		std::vector<CSound*> kSounds;
		{
			std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
			kSounds = m_kSounds;
		}
		for (CSound* pkSound : kSounds)
			pkSound->Uninit();
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		// The context must not be current when it is destroyed, and the device can be closed only
		// after its context is gone.
		alcMakeContextCurrent(nullptr);
		alcDestroyContext(static_cast<ALCcontext*>(m_pvContext));
		alcCloseDevice(static_cast<ALCdevice*>(m_pvDevice));
		m_pvContext = nullptr;
		m_pvDevice = nullptr;
	}

	// With bLeftHanded set, (1, 2, 3) becomes (1, 2, -3). Listener and sounds both pass through
	// here, so they stay in one frame, while the stored members keep the caller's values.
	void CEngine::__ToDevice(const float* c_pfIn, float* pfOut) const
	{
		pfOut[0] = c_pfIn[0];
		pfOut[1] = c_pfIn[1];
		pfOut[2] = m_kConfig.bLeftHanded ? -c_pfIn[2] : c_pfIn[2];	// mirrors the frame into the device's right-handed one
	}

	// Sends all the vectors on each change, since OpenAL takes the orientation as one array of six
	// values, the forward vector first and the up vector after it.
	void CEngine::__ApplyListener()
	{
		float afPos[3], afAt[3], afUp[3];
		__ToDevice(m_afPosition, afPos);
		__ToDevice(m_afDirection, afAt);
		__ToDevice(m_afUp, afUp);
		const ALfloat afOrientation[6] = {afAt[0], afAt[1], afAt[2], afUp[0], afUp[1], afUp[2]};
		alListenerfv(AL_POSITION, afPos);
		alListenerfv(AL_ORIENTATION, afOrientation);
	}

	// A value for another listener, or one given while the engine is not running, is dropped and
	// not kept for later. The other two setters follow the same rule.
	void CEngine::SetListenerPosition(uint32_t dwListener, float x, float y, float z)
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		if (dwListener != 0 || !m_pvContext)
			return;
		m_afPosition[0] = x; m_afPosition[1] = y; m_afPosition[2] = z;
		__ApplyListener();
	}

	void CEngine::SetListenerDirection(uint32_t dwListener, float x, float y, float z)
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		if (dwListener != 0 || !m_pvContext)
			return;
		m_afDirection[0] = x; m_afDirection[1] = y; m_afDirection[2] = z;
		__ApplyListener();
	}

	void CEngine::SetListenerWorldUp(uint32_t dwListener, float x, float y, float z)
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		if (dwListener != 0 || !m_pvContext)
			return;
		m_afUp[0] = x; m_afUp[1] = y; m_afUp[2] = z;
		__ApplyListener();
	}

	// Gives the direction in the caller's own frame, as last set and without the mirrored z,
	// whatever listener is asked for.
	void CEngine::GetListenerDirection(uint32_t dwListener, float* pfXYZ) const
	{
		(void)dwListener;
		pfXYZ[0] = m_afDirection[0]; pfXYZ[1] = m_afDirection[1]; pfXYZ[2] = m_afDirection[2];
	}

	// Gives every sound its turn and returns the shortest wait that any of them asked for: 69 ms
	// from a stream and idle from the rest gives 69. For this, SERVICE_IDLE must be larger than
	// any real wait.
	uint32_t CEngine::Service()
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		uint32_t dwWaitMs = CResourceManager::SERVICE_IDLE;
		if (!m_pvContext)
			return dwWaitMs;
		for (CSound* pkSound : m_kSounds)
			dwWaitMs = std::min(dwWaitMs, pkSound->__ServiceLocked());
		return dwWaitMs;
	}

	// pfDst needs room for two floats per frame, so 480 frames fill 960 floats. On an ordinary
	// device this returns false and leaves the buffer untouched.
	bool CEngine::RenderLoopback(float* pfDst, uint32_t dwFrames)
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		if (!m_pvContext || !m_kConfig.bLoopback)
			return false;
		alcRenderSamplesSOFT(static_cast<ALCdevice*>(m_pvDevice), pfDst, static_cast<ALCsizei>(dwFrames));
		return true;
	}

	// The list holds bare pointers, so a registered sound must stay at its address until its
	// Uninit has unregistered it.
	void CEngine::__Register(CSound* pkSound)
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		m_kSounds.push_back(pkSound);
	}

	void CEngine::__Unregister(CSound* pkSound)
	{
		std::lock_guard<std::recursive_mutex> kLock(m_kMutex);
		m_kSounds.erase(std::remove(m_kSounds.begin(), m_kSounds.end(), pkSound), m_kSounds.end());
	}

	// Sounds.
	int CSound::InitFromFile(CEngine* pkEngine, const char* c_szName, uint32_t dwFlags)
	{
		// m_pkEngine is set only once a source exists, and Uninit does nothing without it. The
		// failure paths below therefore have to give back the node or the decoder themselves.
		Uninit();
		if (!pkEngine || !pkEngine->IsRunning() || !c_szName)
			return RESULT_INVALID_ARGS;
		CResourceManager* pkManager = pkEngine->GetResourceManager();
		m_dwFlags = dwFlags;
		// A stream gets a decoder of its own and is opened on the calling thread, even with the
		// async flag. Other sounds share one decoded node per name.
		if (dwFlags & SOUND_FLAG_STREAM)
		{
			m_pkStream = std::make_unique<CDecoder>();
			const int iOpen = m_pkStream->Open(pkManager->GetVfs(), c_szName);
			if (iOpen != RESULT_SUCCESS)
			{
				m_pkStream.reset();
				return iOpen;
			}
		}
		else
		{
			m_pkNode = pkManager->Acquire(c_szName, (dwFlags & SOUND_FLAG_ASYNC) != 0);
			if (!m_pkNode)
				return RESULT_INVALID_OPERATION;
			// Another caller may have queued the same name, so a synchronous sound waits for the
			// result. An asynchronous one goes on with RESULT_BUSY and gets its data in a later
			// service.
			std::unique_lock<std::mutex> kLock(m_pkNode->kMutex);
			if (!(dwFlags & SOUND_FLAG_ASYNC))
				m_pkNode->kDone.wait(kLock, [&] { return m_pkNode->iResult != RESULT_BUSY; });
			const int iResult = m_pkNode->iResult;
			kLock.unlock();
			if (iResult != RESULT_SUCCESS && iResult != RESULT_BUSY)
			{
				// Acquire counted a reference, which has to be returned although the decode
				// failed.
				pkManager->Release(m_pkNode);
				m_pkNode.reset();
				return iResult;
			}
		}
		std::lock_guard<std::recursive_mutex> kLock(pkEngine->m_kMutex);
		// Clears an error left by earlier calls, so that the check below reports on alGenSources
		// alone.
		alGetError();
		ALuint uSource = 0;
		alGenSources(1, &uSource);
		if (alGetError() != AL_NO_ERROR)
		{
			if (m_pkNode)
				pkManager->Release(m_pkNode);
			m_pkNode.reset();
			m_pkStream.reset();
			return RESULT_OUT_OF_MEMORY;
		}
		m_dwSource = uSource;
		m_pkEngine = pkEngine;
		m_bAttached = false;
		m_bPendingStart = false;
		m_bStreamActive = false;
		m_bStreamEnd = false;
		m_bLooping = false;
		m_fVolume = 1.0f;
		m_u64StreamFramesDone = 0;
		m_afPosition[0] = m_afPosition[1] = m_afPosition[2] = 0.0f;
		m_afVelocity[0] = m_afVelocity[1] = m_afVelocity[2] = 0.0f;
		if (dwFlags & SOUND_FLAG_NO_SPATIALIZATION)
		{
			// Unpositioned: at the listener, its channels straight to the device's.
			alSourcei(uSource, AL_SOURCE_RELATIVE, AL_TRUE);
			alSource3f(uSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
			alSourcef(uSource, AL_ROLLOFF_FACTOR, 0.0f);
			alSourcei(uSource, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
		}
		else
		{
			if (pkEngine->PositionsStereo())
				alSourcei(uSource, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);	// stereo data is positioned too
			__ApplySpatialLocked();
		}
		// Stream buffers stay empty until Start fills them. Decoded data is attached at once if it
		// is already there.
		if (m_pkStream)
		{
			ALuint auBuffers[STREAM_BUFFERS];
			alGenBuffers(STREAM_BUFFERS, auBuffers);
			for (int i = 0; i < STREAM_BUFFERS; ++i)
				m_adwStreamBuffers[i] = auBuffers[i];
		}
		else
			__AttachLocked();
		pkEngine->__Register(this);
		pkEngine->__WakeService();	// a decode still running is watched from now on
		return RESULT_SUCCESS;
	}

	// Does nothing for a sound that has no source, so repeated calls are harmless.
	void CSound::Uninit()
	{
		if (!m_pkEngine)
			return;
		// Kept in a local because the member is cleared under the lock, while the resource manager
		// is still needed after it.
		CEngine* pkEngine = m_pkEngine;
		{
			std::lock_guard<std::recursive_mutex> kLock(pkEngine->m_kMutex);
			pkEngine->__Unregister(this);
			ALuint uSource = m_dwSource;
			// OpenAL refuses to delete a buffer that a source still uses, so the source is
			// stopped, emptied and deleted before any buffer.
			alSourceStop(uSource);
			alSourcei(uSource, AL_BUFFER, 0);
			alDeleteSources(1, &uSource);
			if (m_dwBuffer)
			{
				ALuint uBuffer = m_dwBuffer;
				alDeleteBuffers(1, &uBuffer);
			}
			// The stream buffers are made together, so the first name tells whether there are any
			// to delete.
			if (m_adwStreamBuffers[0])
			{
				ALuint auBuffers[STREAM_BUFFERS];
				for (int i = 0; i < STREAM_BUFFERS; ++i)
					auBuffers[i] = m_adwStreamBuffers[i];
				alDeleteBuffers(STREAM_BUFFERS, auBuffers);
			}
			m_dwSource = m_dwBuffer = 0;
			for (uint32_t& rdw : m_adwStreamBuffers)
				rdw = 0;
			m_pkEngine = nullptr;
		}
		// Done after the engine's lock is released, because Release may wait for a running decode
		// and would hold up Service and the other sounds meanwhile.
		if (m_pkNode)
			pkEngine->GetResourceManager()->Release(m_pkNode);
		m_pkNode.reset();
		m_pkStream.reset();
	}

	// Puts the decoded data into the source once it is there; true when attached.
	bool CSound::__AttachLocked()
	{
		// An attached sound returns true without a second upload. A stream has no node and gets
		// false.
		if (m_bAttached || !m_pkNode)
			return m_bAttached;
		std::lock_guard<std::mutex> kNodeLock(m_pkNode->kMutex);
		if (m_pkNode->iResult != RESULT_SUCCESS)
		{
			if (m_pkNode->iResult != RESULT_BUSY)
				m_bPendingStart = false;	// a failed decode never starts
			return false;
		}
		uint32_t dwChannels = 0;
		// kSamples counts the samples of all channels: 88200 samples in stereo are 44100 frames.
		const size_t uFrames = m_pkNode->kSamples.size() / m_pkNode->dwChannels;
		ToDeviceLayout(m_pkNode->kSamples.data(), uFrames, m_pkNode->dwChannels, (m_dwFlags & SOUND_FLAG_NO_SPATIALIZATION) != 0, m_kScratch, &dwChannels,
		               !m_pkEngine->PositionsStereo());
		ALuint uBuffer = 0;
		alGenBuffers(1, &uBuffer);
		alBufferData(uBuffer, FormatOf(dwChannels), m_kScratch.data(), static_cast<ALsizei>(m_kScratch.size() * sizeof(int16_t)),
		             static_cast<ALsizei>(m_pkNode->dwSampleRate));
		// alBufferData has copied the samples, and swapping with an empty vector frees the memory,
		// which clear() would keep reserved.
		std::vector<int16_t>().swap(m_kScratch);
		m_dwBuffer = uBuffer;
		alSourcei(m_dwSource, AL_BUFFER, static_cast<ALint>(uBuffer));
		// Looping and volume may have been changed while the decode was running, so the current
		// values are applied here.
		alSourcei(m_dwSource, AL_LOOPING, m_bLooping ? AL_TRUE : AL_FALSE);
		alSourcef(m_dwSource, AL_GAIN, m_fVolume);
		m_bAttached = true;
		// A Start that came before the data was ready is carried out now.
		if (m_bPendingStart)
		{
			alSourcePlay(m_dwSource);
			m_bPendingStart = false;
		}
		return true;
	}

	// Takes played buffers off the queue, counts their frames, fills them from the decoder and
	// queues them again. The caller holds the engine's lock, and m_pkStream must be set.
	void CSound::__RefillLocked()
	{
		ALint iProcessed = 0;
		alGetSourcei(m_dwSource, AL_BUFFERS_PROCESSED, &iProcessed);
		std::vector<ALuint> kFree;
		for (ALint i = 0; i < iProcessed; ++i)
		{
			ALuint uBuffer = 0;
			alSourceUnqueueBuffers(m_dwSource, 1, &uBuffer);
			ALint iSize = 0, iChannels = 1;
			alGetBufferi(uBuffer, AL_SIZE, &iSize);
			alGetBufferi(uBuffer, AL_CHANNELS, &iChannels);
			// The size is in bytes of the device layout, so the buffer's own channel count is
			// used: 16384 bytes in 2 channels are 4096 frames, and so are 8192 bytes in one.
			m_u64StreamFramesDone += static_cast<uint64_t>(iSize) / (2u * static_cast<uint64_t>(std::max(iChannels, 1)));
			kFree.push_back(uBuffer);
		}
		ALint iQueued = 0;
		alGetSourcei(m_dwSource, AL_BUFFERS_QUEUED, &iQueued);
		// An empty queue with nothing just taken off it means that all the buffers are idle, which
		// is also the case after SeekToFrame has detached them.
		if (iQueued == 0 && iProcessed == 0)	// first fill
			for (uint32_t dw : m_adwStreamBuffers)
				kFree.push_back(dw);
		const uint32_t dwChannels = m_pkStream->GetChannels();
		std::vector<int16_t> kFrames;	// only when a buffer is to be filled: most calls find none
		if (!kFree.empty())
			kFrames.resize(STREAM_BUFFER_FRAMES * dwChannels);
		for (ALuint uBuffer : kFree)
		{
			// Once the end is flagged nothing more is filled until SeekToFrame clears the flag.
			// Buffers already queued still play.
			if (m_bStreamEnd)
				break;
			uint64_t u64Got = m_pkStream->Read(kFrames.data(), STREAM_BUFFER_FRAMES);
			// The wrap is tried once per buffer. If the decoder gives nothing even after the seek,
			// the stream ends, so an empty file cannot loop here forever.
			if (u64Got == 0 && m_bLooping && !m_pkStream->HasFailed() && m_pkStream->SeekToStart())
				u64Got = m_pkStream->Read(kFrames.data(), STREAM_BUFFER_FRAMES);
			if (u64Got == 0)
			{
				m_bStreamEnd = true;
				break;
			}
			uint32_t dwOut = 0;
			ToDeviceLayout(kFrames.data(), static_cast<size_t>(u64Got), dwChannels, (m_dwFlags & SOUND_FLAG_NO_SPATIALIZATION) != 0, m_kScratch, &dwOut,
			               !m_pkEngine->PositionsStereo());
			alBufferData(uBuffer, FormatOf(dwOut), m_kScratch.data(), static_cast<ALsizei>(m_kScratch.size() * sizeof(int16_t)),
			             static_cast<ALsizei>(m_pkStream->GetSampleRate()));
			alSourceQueueBuffers(m_dwSource, 1, &uBuffer);
		}
		ALint iState = 0;
		alGetSourcei(m_dwSource, AL_SOURCE_STATE, &iState);
		alGetSourcei(m_dwSource, AL_BUFFERS_QUEUED, &iQueued);
		if (iState != AL_PLAYING && iState != AL_PAUSED && iQueued > 0)
			alSourcePlay(m_dwSource);	// first start, or after running dry
		// The stream turns inactive when its last buffer has left the queue, not when the decoder
		// runs out, so the tail is still heard and still counts as playing.
		if (iQueued == 0 && m_bStreamEnd)
			m_bStreamActive = false;
	}

	// Does the work this sound has waiting and returns how many milliseconds may pass before the
	// next call. The caller holds the engine's lock.
	uint32_t CSound::__ServiceLocked()
	{
		if (m_pkStream)
		{
			if (!m_bStreamActive)
				return CResourceManager::SERVICE_IDLE;
			__RefillLocked();
			// Checked again because the refill clears the flag once the queue has drained.
			if (!m_bStreamActive)
				return CResourceManager::SERVICE_IDLE;
			ALint iState = 0, iOffset = 0;
			alGetSourcei(m_dwSource, AL_SOURCE_STATE, &iState);
			alGetSourcei(m_dwSource, AL_SAMPLE_OFFSET, &iOffset);
			const uint32_t c_dwRate = m_pkStream->GetSampleRate();
			if (m_pkEngine->m_kConfig.bLoopback || iState != AL_PLAYING || c_dwRate == 0 || iOffset < 0)
				return CResourceManager::SERVICE_POLL_MS;	// a loopback device moves with the caller's renders
			// The played-out buffers were unqueued above: the next one ends with the current buffer,
			// whose offset the source reports (every buffer but a stream's last is STREAM_BUFFER_FRAMES).
			const uint64_t c_u64Left = uint64_t(STREAM_BUFFER_FRAMES - std::min<uint32_t>(uint32_t(iOffset), STREAM_BUFFER_FRAMES));
			// With 1024 frames played at 44100 Hz, 3072 are left, which is 3072 * 1000 / 44100 =
			// 69 ms. An offset past the buffer's end counts as nothing left and gives the poll
			// time.
			return std::max(CResourceManager::SERVICE_POLL_MS, uint32_t(c_u64Left * 1000u / c_dwRate));
		}
		// The condition itself tries to attach, so a decode that has finished is picked up here,
		// and started if Start was called earlier.
		if (!m_bAttached && !__AttachLocked() && m_pkNode)
		{
			std::lock_guard<std::mutex> kNodeLock(m_pkNode->kMutex);
			if (m_pkNode->iResult == RESULT_BUSY)
				return CResourceManager::SERVICE_POLL_MS;	// its decode may end on another thread
		}
		return CResourceManager::SERVICE_IDLE;
	}

	int CSound::Start()
	{
		if (!m_pkEngine)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		if (m_pkStream)
		{
			ALint iState = 0;
			alGetSourcei(m_dwSource, AL_SOURCE_STATE, &iState);
			// Resumed here because __RefillLocked leaves a paused source alone.
			if (iState == AL_PAUSED)
				alSourcePlay(m_dwSource);
			// Set before the refill, which clears it again when there is nothing left to play.
			m_bStreamActive = true;
			__RefillLocked();
			m_pkEngine->__WakeService();	// the refills go on from the job thread
			return RESULT_SUCCESS;
		}
		if (!__AttachLocked())
		{
			{
				std::lock_guard<std::mutex> kNodeLock(m_pkNode->kMutex);
				if (m_pkNode->iResult != RESULT_BUSY)
					return m_pkNode->iResult;
				// __AttachLocked plays the sound when a later service finds the decode finished.
				m_bPendingStart = true;
			}
			m_pkEngine->__WakeService();	// not under the node's lock: the job thread takes it under its own
			return RESULT_SUCCESS;
		}
		// Resumes a paused source where it stood and plays one that has run out from its
		// beginning.
		alSourcePlay(m_dwSource);
		return RESULT_SUCCESS;
	}

	// Pauses the source, so its position is kept and a later Start goes on from there.
	// SeekToFrame(0) is what takes it back to the beginning.
	int CSound::Stop()
	{
		if (!m_pkEngine)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		// Without this, a decode that ends later would start a sound that has been stopped.
		m_bPendingStart = false;
		ALint iState = 0;
		alGetSourcei(m_dwSource, AL_SOURCE_STATE, &iState);
		if (iState == AL_PLAYING)
			alSourcePause(m_dwSource);
		if (m_pkStream)
			m_bStreamActive = false;
		return RESULT_SUCCESS;
	}

	bool CSound::IsPlaying()
	{
		if (!m_pkEngine)
			return false;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		// Bringing the sound up to date first lets a finished decode or a drained stream show in
		// the answer. It also moves the sound along when the manager has no job thread.
		__ServiceLocked();
		if (m_bPendingStart)
			return true;
		// An active stream counts as playing even while its source has briefly run dry.
		if (m_pkStream && m_bStreamActive)
			return true;
		ALint iState = 0;
		alGetSourcei(m_dwSource, AL_SOURCE_STATE, &iState);
		return iState == AL_PLAYING;
	}

	// The looping flag and the volume are read by the engine's service when it attaches decoded
	// data (on the resource manager's job thread): they are written under the engine's lock.
	void CSound::SetLooping(bool bLooping)
	{
		if (!m_pkEngine)
		{
			m_bLooping = bLooping;
			return;
		}
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		m_bLooping = bLooping;
		// On a streaming source AL_LOOPING would concern the queued buffers and not the file, so
		// streams are looped by __RefillLocked.
		if (!m_pkStream)
			alSourcei(m_dwSource, AL_LOOPING, bLooping ? AL_TRUE : AL_FALSE);
	}

	void CSound::SetVolume(float fVolume)
	{
		// The negated test catches NaN as well: both -0.5 and NaN become 0.
		if (!(fVolume >= 0.0f))
			fVolume = 0.0f;
		if (!m_pkEngine)
		{
			m_fVolume = fVolume;
			return;
		}
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		m_fVolume = fVolume;
		alSourcef(m_dwSource, AL_GAIN, fVolume);
	}

	int CSound::SeekToFrame(uint64_t u64Frame)
	{
		if (!m_pkEngine)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		if (m_pkStream)
		{
			// Streams can only be taken back to their start.
			if (u64Frame != 0)
				return RESULT_INVALID_OPERATION;
			// Setting buffer 0 drops the whole queue, which would otherwise play the old data
			// before the new. OpenAL accepts this only on a source that is neither playing nor
			// paused, hence the stop.
			alSourceStop(m_dwSource);
			alSourcei(m_dwSource, AL_BUFFER, 0);
			m_bStreamEnd = !m_pkStream->SeekToStart();
			m_u64StreamFramesDone = 0;
			if (m_bStreamActive)
			{
				__RefillLocked();
				m_pkEngine->__WakeService();	// its buffers start again
			}
			return m_bStreamEnd ? RESULT_BAD_SEEK : RESULT_SUCCESS;
		}
		// Without data the sound is still at frame 0, so only that position can be granted.
		if (!m_bAttached)
			return u64Frame == 0 ? RESULT_SUCCESS : RESULT_BUSY;
		uint64_t u64Length = 0;
		GetLengthInFrames(&u64Length);
		if (u64Frame > u64Length)
			return RESULT_INVALID_ARGS;
		ALint iState = 0;
		alGetSourcei(m_dwSource, AL_SOURCE_STATE, &iState);
		// A sound that has played out returns to its initial state. A playing or paused one keeps
		// its state and only moves its offset.
		if (iState == AL_STOPPED && u64Frame == 0)
			alSourceRewind(m_dwSource);
		else
			alSourcei(m_dwSource, AL_SAMPLE_OFFSET, static_cast<ALint>(u64Frame));
		return RESULT_SUCCESS;
	}

	int CSound::GetCursorInFrames(uint64_t* pu64Frame)
	{
		*pu64Frame = 0;
		if (!m_pkEngine)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		ALint iOffset = 0;
		alGetSourcei(m_dwSource, AL_SAMPLE_OFFSET, &iOffset);
		*pu64Frame = static_cast<uint64_t>(std::max(iOffset, 0));
		// The source's offset counts from the front of the queue, so the frames already taken off
		// are added. With 12288 done, offset 1000 and a length of 10000 the cursor is 13288 %
		// 10000 = 3288, which also folds loops back into the file.
		if (m_pkStream)
		{
			*pu64Frame += m_u64StreamFramesDone;
			const uint64_t u64Length = m_pkStream->GetFrameEstimate();
			if (u64Length)
				*pu64Frame %= u64Length;
		}
		return RESULT_SUCCESS;
	}

	// Takes only the node's lock, so SeekToFrame can call it while holding the engine's. During a
	// decode it returns RESULT_BUSY with a length of 0.
	int CSound::GetLengthInFrames(uint64_t* pu64Frames)
	{
		*pu64Frames = 0;
		if (!m_pkEngine)
			return RESULT_INVALID_OPERATION;
		if (m_pkStream)
		{
			*pu64Frames = m_pkStream->GetFrameEstimate();
			return RESULT_SUCCESS;
		}
		std::lock_guard<std::mutex> kNodeLock(m_pkNode->kMutex);
		if (m_pkNode->iResult != RESULT_SUCCESS)
			return m_pkNode->iResult;
		*pu64Frames = m_pkNode->kSamples.size() / m_pkNode->dwChannels;
		return RESULT_SUCCESS;
	}

	// Needs an existing source and the engine's lock. It sends all the spatial values, so a setter
	// only has to store its own and call this.
	void CSound::__ApplySpatialLocked()
	{
		float afPos[3], afVel[3];
		m_pkEngine->__ToDevice(m_afPosition, afPos);
		m_pkEngine->__ToDevice(m_afVelocity, afVel);
		alSourcefv(m_dwSource, AL_POSITION, afPos);
		alSourcefv(m_dwSource, AL_VELOCITY, afVel);
		alSourcef(m_dwSource, AL_REFERENCE_DISTANCE, m_fMinDistance);
		alSourcef(m_dwSource, AL_MAX_DISTANCE, m_fMaxDistance);
		// A rolloff of zero makes the gain independent of distance. The engine's inverse distance
		// model applies to all other values of m_iModel.
		alSourcef(m_dwSource, AL_ROLLOFF_FACTOR, m_iModel == ATTENUATION_NONE ? 0.0f : m_fRolloff);
	}

	// The position is stored even for an unpositioned sound, so GetPosition returns it, while the
	// source itself stays at the listener.
	void CSound::SetPosition(float x, float y, float z)
	{
		m_afPosition[0] = x; m_afPosition[1] = y; m_afPosition[2] = z;
		if (!m_pkEngine || (m_dwFlags & SOUND_FLAG_NO_SPATIALIZATION))
			return;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		__ApplySpatialLocked();
	}

	void CSound::GetPosition(float* pfXYZ) const
	{
		pfXYZ[0] = m_afPosition[0]; pfXYZ[1] = m_afPosition[1]; pfXYZ[2] = m_afPosition[2];
	}

	void CSound::SetVelocity(float x, float y, float z)
	{
		m_afVelocity[0] = x; m_afVelocity[1] = y; m_afVelocity[2] = z;
		if (!m_pkEngine || (m_dwFlags & SOUND_FLAG_NO_SPATIALIZATION))
			return;
		std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
		__ApplySpatialLocked();
	}

	// The distance and rolloff setters also come through here with the current model, to send
	// their new value to the source.
	void CSound::SetAttenuationModel(EAttenuationModel eModel)
	{
		m_iModel = eModel;
		if (m_pkEngine && !(m_dwFlags & SOUND_FLAG_NO_SPATIALIZATION))
		{
			std::lock_guard<std::recursive_mutex> kLock(m_pkEngine->m_kMutex);
			__ApplySpatialLocked();
		}
	}

	void CSound::SetMinDistance(float fDistance)
	{
		// Negative values and NaN are ignored and the old distance stays, whereas SetVolume turns
		// them into 0.
		if (!(fDistance >= 0.0f))
			return;
		m_fMinDistance = fDistance;
		SetAttenuationModel(static_cast<EAttenuationModel>(m_iModel));
	}

	void CSound::SetMaxDistance(float fDistance)
	{
		if (!(fDistance >= 0.0f))
			return;
		m_fMaxDistance = fDistance;
		SetAttenuationModel(static_cast<EAttenuationModel>(m_iModel));
	}

	void CSound::SetRolloff(float fRolloff)
	{
		if (!(fRolloff >= 0.0f))
			return;
		m_fRolloff = fRolloff;
		SetAttenuationModel(static_cast<EAttenuationModel>(m_iModel));
	}

	void CSound::SetDopplerFactor(float fFactor)
	{
		(void)fFactor;	// the engine runs with Doppler off for every sound
	}
}
