#pragma once
// The audio layer: one engine on a sound device (or a loopback device that renders into memory),
// a resource manager that decodes files to signed 16-bit samples on one job thread through a
// file system of the caller's, decoded data shared by name, sounds and listener 0. It is shaped
// like the small audio-library interface the sound code is written against, over OpenAL Soft and
// libsndfile; nothing of either leaks out of this header.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio
{
	// Results, with the audio library's numbers.
	enum EResult : int
	{
		RESULT_SUCCESS           = 0,
		RESULT_ERROR             = -1,
		RESULT_INVALID_ARGS      = -2,
		RESULT_INVALID_OPERATION = -3,
		RESULT_OUT_OF_MEMORY     = -4,
		RESULT_ACCESS_DENIED     = -6,
		RESULT_DOES_NOT_EXIST    = -7,
		RESULT_INVALID_FILE      = -10,
		RESULT_TOO_BIG           = -11,
		RESULT_AT_END            = -17,
		RESULT_BUSY              = -19,
		RESULT_IO_ERROR          = -20,
		RESULT_BAD_SEEK          = -25,
		RESULT_NOT_IMPLEMENTED   = -29,
		RESULT_CANCELLED         = -51,
		RESULT_NO_BACKEND        = -203,
		RESULT_NO_DEVICE         = -204,
	};
	const char* ResultDescription(int iResult);	// our own texts; "unknown error" for others

	// The file system the resource manager reads through.
	enum EOpenMode : uint32_t { OPEN_MODE_READ = 1, OPEN_MODE_WRITE = 2 };
	enum ESeekOrigin : int { SEEK_ORIGIN_START = 0, SEEK_ORIGIN_CURRENT = 1, SEEK_ORIGIN_END = 2 };
	struct SFileInfo { uint64_t u64SizeInBytes = 0; };
	using TVfsFile = void*;
	struct SVfs;
	struct SVfsCallbacks
	{
		int (*pfnOpen)(SVfs* pkVfs, const char* c_szPath, uint32_t dwOpenMode, TVfsFile* ppFile);
		int (*pfnOpenW)(SVfs* pkVfs, const wchar_t* c_szPath, uint32_t dwOpenMode, TVfsFile* ppFile);
		int (*pfnClose)(SVfs* pkVfs, TVfsFile pFile);
		int (*pfnRead)(SVfs* pkVfs, TVfsFile pFile, void* pvDst, size_t uSize, size_t* puRead);
		int (*pfnWrite)(SVfs* pkVfs, TVfsFile pFile, const void* c_pvSrc, size_t uSize, size_t* puWritten);
		int (*pfnSeek)(SVfs* pkVfs, TVfsFile pFile, int64_t i64Offset, ESeekOrigin eOrigin);
		int (*pfnTell)(SVfs* pkVfs, TVfsFile pFile, int64_t* pi64Cursor);
		int (*pfnInfo)(SVfs* pkVfs, TVfsFile pFile, SFileInfo* pkInfo);
	};
	struct SVfs { SVfsCallbacks kCallbacks{}; };

	// The default file system: the operating system's files by path.
	struct SDefaultVfs : SVfs {};
	void InitDefaultVfs(SDefaultVfs* pkVfs);
	int  VfsOpen(SVfs* pkVfs, const char* c_szPath, uint32_t dwOpenMode, TVfsFile* ppFile);
	int  VfsClose(SVfs* pkVfs, TVfsFile pFile);
	int  VfsRead(SVfs* pkVfs, TVfsFile pFile, void* pvDst, size_t uSize, size_t* puRead);
	int  VfsSeek(SVfs* pkVfs, TVfsFile pFile, int64_t i64Offset, ESeekOrigin eOrigin);
	int  VfsTell(SVfs* pkVfs, TVfsFile pFile, int64_t* pi64Cursor);
	int  VfsInfo(SVfs* pkVfs, TVfsFile pFile, SFileInfo* pkInfo);

	// A decoder over one file of a file system: 16-bit interleaved frames; Open reads the header.
	// Lengths in headers are not trusted: whole decodes read to the end.
	class CDecoder
	{
	public:
		CDecoder();
		~CDecoder();
		CDecoder(const CDecoder&) = delete;
		CDecoder& operator=(const CDecoder&) = delete;

		int      Open(SVfs* pkVfs, const char* c_szPath);	// the file stays open until Close
		void     Close();
		uint64_t Read(int16_t* psDst, uint64_t u64Frames);	// frames read; 0 at the end or on error
		bool     SeekToStart();
		bool     HasFailed() const { return m_bFailed; }
		uint32_t GetChannels() const { return m_dwChannels; }
		uint32_t GetSampleRate() const { return m_dwSampleRate; }
		uint64_t GetFrameEstimate() const { return m_u64FrameEstimate; }

		// Decodes a whole file; refuses more than uMaxBytes of samples (RESULT_TOO_BIG) and stops
		// early when *c_pbCancel becomes true (RESULT_CANCELLED).
		static int DecodeAll(SVfs* pkVfs, const char* c_szPath, std::vector<int16_t>& rkSamples, uint32_t* pdwChannels,
		                     uint32_t* pdwSampleRate, size_t uMaxBytes, const std::atomic<bool>* c_pbCancel);

		static constexpr size_t MAX_DECODED_BYTES = size_t(256) << 20;

	private:
		SVfs*    m_pkVfs            = nullptr;
		TVfsFile m_pFile            = nullptr;
		void*    m_pvSndFile        = nullptr;
		void*    m_pvVirtual        = nullptr;
		uint32_t m_dwChannels       = 0;
		uint32_t m_dwSampleRate     = 0;
		uint64_t m_u64FrameEstimate = 0;
		bool     m_bFailed          = false;
	};

	// One decoded file, shared by every data source and sound of the same name.
	struct SDataNode
	{
		std::string          strName;
		std::mutex           kMutex;
		std::condition_variable kDone;
		int                  iResult = RESULT_BUSY;	// RESULT_BUSY until decoded
		bool                 bRunning = false;		// the job thread holds it
		std::atomic<bool>    bCancel{false};
		uint32_t             dwChannels = 0;
		uint32_t             dwSampleRate = 0;
		std::vector<int16_t> kSamples;
		int                  iRefs = 0;				// under the manager's mutex
	};

	struct SResourceManagerConfig
	{
		SVfs*    pkVfs            = nullptr;	// null: the default file system
		uint32_t dwJobThreadCount = 1;			// 0: decodes run inside the call that asks
	};

	class CResourceManager
	{
	public:
		CResourceManager() = default;
		~CResourceManager() { Uninit(); }
		CResourceManager(const CResourceManager&) = delete;
		CResourceManager& operator=(const CResourceManager&) = delete;

		int   Init(const SResourceManagerConfig& c_rkConfig);
		void  Uninit();	// cancels queued decodes and waits for the running one
		SVfs* GetVfs() const { return m_pkVfs; }

		// The node of a name, created and queued for decoding on first use; null when not running.
		std::shared_ptr<SDataNode> Acquire(const char* c_szName, bool bAsync);
		void  Release(const std::shared_ptr<SDataNode>& c_rkNode);	// the last release waits for its decode
		size_t GetNodeCount();
		uint32_t GetDecodeCount() const { return m_dwDecodes.load(); }	// decodes started since Init
		bool  IsStopping() const { return m_bStopping.load(); }	// Uninit has begun

		// The job thread calls the service after every decode, after WakeService, and when the wait
		// the service's last call returned has passed (milliseconds; SERVICE_IDLE: none, until
		// one of the other two). Setting a callback wakes the thread for its first call.
		static constexpr uint32_t SERVICE_IDLE    = UINT32_MAX;
		static constexpr uint32_t SERVICE_POLL_MS = 5;	// the wait while something is to be watched
		void SetServiceCallback(uint32_t (*pfn)(void*), void* pvUser);
		void WakeService();	// any thread: the job thread runs the service soon

	private:
		void __Run();
		void __Decode(const std::shared_ptr<SDataNode>& c_rkNode);

		SVfs*                     m_pkVfs = nullptr;
		SDefaultVfs               m_kDefaultVfs;
		std::mutex                m_kMutex;
		std::condition_variable   m_kWake;
		std::map<std::string, std::shared_ptr<SDataNode>> m_kNodes;
		std::vector<std::shared_ptr<SDataNode>> m_kQueue;
		std::thread               m_kThread;
		bool                      m_bRunning = false;
		bool                      m_bStop = false;
		bool                      m_bServiceDue = false;	// WakeService since the last service
		std::atomic<uint32_t>     m_dwDecodes{0};
		std::atomic<bool>         m_bStopping{false};
		std::mutex                m_kServiceMutex;
		uint32_t                (*m_pfnService)(void*) = nullptr;
		void*                     m_pvServiceUser = nullptr;
	};

	// A data source: a reference to the decoded data of a name.
	enum ESoundFlags : uint32_t
	{
		SOUND_FLAG_STREAM            = 0x0001,
		SOUND_FLAG_DECODE            = 0x0002,
		SOUND_FLAG_ASYNC             = 0x0004,
		SOUND_FLAG_NO_PITCH          = 0x2000,
		SOUND_FLAG_NO_SPATIALIZATION = 0x4000,
	};

	class CDataSource
	{
	public:
		CDataSource() = default;
		~CDataSource() { Uninit(); }
		CDataSource(const CDataSource&) = delete;
		CDataSource& operator=(const CDataSource&) = delete;

		int      Init(CResourceManager* pkManager, const char* c_szName, uint32_t dwFlags);
		void     Uninit();	// waits for (or cancels) a running decode when it holds the last reference
		int      Result();	// RESULT_BUSY while decoding, then the decode's result
		int      GetFormat(uint32_t* pdwChannels, uint32_t* pdwSampleRate);
		int      GetLengthInFrames(uint64_t* pu64Frames);

	private:
		CResourceManager*          m_pkManager = nullptr;
		std::shared_ptr<SDataNode> m_pkNode;
	};

	struct SEngineConfig
	{
		CResourceManager* pkResourceManager = nullptr;	// required
		bool     bLoopback   = false;	// render into memory (RenderLoopback) instead of a device
		uint32_t dwSampleRate = 48000;	// loopback rate
		bool     bLeftHanded = false;	// positions and listener vectors in a left-handed frame
		// Positioned stereo data is mixed down to mono when the device cannot position stereo
		// sources (AL_SOFT_source_spatialize); this forces that path.
		bool     bForceMonoPositioned = false;
	};

	enum EAttenuationModel : int { ATTENUATION_NONE = 0, ATTENUATION_INVERSE = 1 };

	class CSound;
	class CEngine
	{
	public:
		CEngine() = default;
		~CEngine() { Uninit(); }
		CEngine(const CEngine&) = delete;
		CEngine& operator=(const CEngine&) = delete;

		int  Init(const SEngineConfig& c_rkConfig);
		void Uninit();
		bool IsRunning() const { return m_pvContext != nullptr; }
		bool PositionsStereo() const { return m_bSpatializeStereo; }	// else positioned stereo plays as mono
		CResourceManager* GetResourceManager() const { return m_kConfig.pkResourceManager; }
		const char* GetLastDeviceError() const { return m_strDeviceError.c_str(); }

		void SetListenerPosition(uint32_t dwListener, float x, float y, float z);
		void SetListenerDirection(uint32_t dwListener, float x, float y, float z);
		void SetListenerWorldUp(uint32_t dwListener, float x, float y, float z);
		void GetListenerDirection(uint32_t dwListener, float* pfXYZ) const;

		// Starts sounds whose decode has ended and refills streams; the job thread calls it too.
		// Returns the milliseconds until it has something to look at again (the end of a playing
		// stream's current buffer, a short poll while a decode is awaited or on a loopback device),
		// CResourceManager::SERVICE_IDLE when only a new start or decode can give it work.
		uint32_t Service();
		// Loopback only: renders interleaved stereo float frames.
		bool RenderLoopback(float* pfDst, uint32_t dwFrames);

	private:
		friend class CSound;
		static uint32_t __ServiceThunk(void* pvThis) { return static_cast<CEngine*>(pvThis)->Service(); }
		void __WakeService() { m_kConfig.pkResourceManager->WakeService(); }
		void __Register(CSound* pkSound);
		void __Unregister(CSound* pkSound);
		void __ApplyListener();
		void __ToDevice(const float* c_pfIn, float* pfOut) const;

		SEngineConfig        m_kConfig;
		void*                m_pvDevice  = nullptr;
		void*                m_pvContext = nullptr;
		std::string          m_strDeviceError;
		bool                 m_bSpatializeStereo = false;
		std::recursive_mutex m_kMutex;	// every device call and the sound list
		std::vector<CSound*> m_kSounds;
		float                m_afPosition[3]  = {0.0f, 0.0f, 0.0f};
		float                m_afDirection[3] = {0.0f, 0.0f, -1.0f};
		float                m_afUp[3]        = {0.0f, 1.0f, 0.0f};
	};

	// A sound: a device source playing decoded data (shared by name) or a stream of its own.
	class CSound
	{
	public:
		CSound() = default;
		~CSound() { Uninit(); }
		CSound(const CSound&) = delete;
		CSound& operator=(const CSound&) = delete;

		int  InitFromFile(CEngine* pkEngine, const char* c_szName, uint32_t dwFlags);
		void Uninit();
		bool IsInitialized() const { return m_pkEngine != nullptr; }

		int  Start();	// before the decode ends: starts then, and counts as playing now
		int  Stop();	// stops without rewinding
		bool IsPlaying();
		void SetLooping(bool bLooping);
		bool IsLooping() const { return m_bLooping; }
		void  SetVolume(float fVolume);
		float GetVolume() const { return m_fVolume; }
		int  SeekToFrame(uint64_t u64Frame);	// 0 only for streams
		int  GetCursorInFrames(uint64_t* pu64Frame);
		int  GetLengthInFrames(uint64_t* pu64Frames);

		void SetPosition(float x, float y, float z);
		void GetPosition(float* pfXYZ) const;
		void SetVelocity(float x, float y, float z);
		void SetAttenuationModel(EAttenuationModel eModel);
		void SetMinDistance(float fDistance);
		void SetMaxDistance(float fDistance);
		void SetRolloff(float fRolloff);
		void SetDopplerFactor(float fFactor);	// the device has one factor: 0 is the only value kept

	private:
		friend class CEngine;
		uint32_t __ServiceLocked();	// the wait until it wants to be looked at again, as CEngine::Service
		bool __AttachLocked();
		void __RefillLocked();
		void __ApplySpatialLocked();

		CEngine*                   m_pkEngine = nullptr;
		std::shared_ptr<SDataNode> m_pkNode;
		std::unique_ptr<CDecoder>  m_pkStream;
		uint32_t m_dwFlags        = 0;
		uint32_t m_dwSource       = 0;
		uint32_t m_dwBuffer       = 0;
		uint32_t m_adwStreamBuffers[4] = {0, 0, 0, 0};
		bool     m_bAttached      = false;
		bool     m_bPendingStart  = false;
		bool     m_bStreamActive  = false;	// started and not at its end
		bool     m_bStreamEnd     = false;
		bool     m_bLooping       = false;
		float    m_fVolume        = 1.0f;
		float    m_afPosition[3]  = {0.0f, 0.0f, 0.0f};
		float    m_afVelocity[3]  = {0.0f, 0.0f, 0.0f};
		int      m_iModel         = ATTENUATION_INVERSE;
		float    m_fMinDistance   = 1.0f;
		float    m_fMaxDistance   = 3.4e38f;
		float    m_fRolloff       = 1.0f;
		uint64_t m_u64StreamFramesDone = 0;	// frames of buffers played out
		std::vector<int16_t> m_kScratch;
	};
}
