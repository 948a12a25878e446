// The resource manager: decoded data by name, one job thread decoding queued names, and the
// data sources that reference them.
#include "platform/audio/Audio.h"

#include <algorithm>
#include <chrono>

namespace platform::audio
{
	// The flags are set before the thread starts, since __Run reads them at once. With a thread
	// count of 0 there is no job thread, and Acquire decodes on the caller's thread.
	int CResourceManager::Init(const SResourceManagerConfig& c_rkConfig)
	{
		Uninit();
		InitDefaultVfs(&m_kDefaultVfs);
		m_pkVfs = c_rkConfig.pkVfs ? c_rkConfig.pkVfs : &m_kDefaultVfs;
		m_bStop = false;
		m_bServiceDue = false;
		m_bStopping = false;
		m_bRunning = true;
		m_dwDecodes = 0;
		if (c_rkConfig.dwJobThreadCount > 0)
			m_kThread = std::thread([this] { __Run(); });
		return RESULT_SUCCESS;
	}

	// Stops the job thread first, then wakes those still waiting for a queued decode, and forgets
	// the callback last.
	void CResourceManager::Uninit()
	{
		std::vector<std::shared_ptr<SDataNode>> kCancelled;
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			if (!m_bRunning)
				return;
			m_bStop = true;
			// DecodeAll gets a pointer to this flag, so a decode that is already running can be
			// told to end early.
			for (auto& rkPair : m_kNodes)
				rkPair.second->bCancel = true;
			m_bStopping = true;
			kCancelled.swap(m_kQueue);
		}
		m_kWake.notify_all();
		// Joined without m_kMutex, which __Run needs in order to see m_bStop and leave.
		if (m_kThread.joinable())
			m_kThread.join();
		for (const std::shared_ptr<SDataNode>& c_rkNode : kCancelled)
		{
			std::lock_guard<std::mutex> kLock(c_rkNode->kMutex);
			// These nodes were never taken by the thread, so without a result their waiters would
			// sleep forever.
			if (c_rkNode->iResult == RESULT_BUSY)
				c_rkNode->iResult = RESULT_CANCELLED;
			c_rkNode->kDone.notify_all();
		}
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			// Only the table's references go. Sounds and data sources that still hold a node keep
			// it alive.
			m_kNodes.clear();
			m_bRunning = false;
			m_pkVfs = nullptr;
		}
		// Never under m_kMutex: the service takes the engine's lock, under which WakeService takes m_kMutex.
		std::lock_guard<std::mutex> kServiceLock(m_kServiceMutex);
		m_pfnService = nullptr;
		m_pvServiceUser = nullptr;
	}

	void CResourceManager::SetServiceCallback(uint32_t (*pfn)(void*), void* pvUser)
	{
		{
			// The job thread holds this mutex during the callback, so once this returns the
			// previous callback is no longer running and its user data may go. Calling this from
			// inside the callback would deadlock.
			std::lock_guard<std::mutex> kLock(m_kServiceMutex);
			m_pfnService = pfn;
			m_pvServiceUser = pvUser;
		}
		if (pfn)
			WakeService();
	}

	void CResourceManager::WakeService()
	{
		{
			// The flag is set under the lock so that a wake is not lost between the thread's test
			// and its sleep, or while it is busy decoding.
			std::lock_guard<std::mutex> kLock(m_kMutex);
			m_bServiceDue = true;
		}
		m_kWake.notify_one();
	}

	// Returns the node for a name, making it on first use, and counts one reference that the
	// caller must give back with Release. A node that already existed may still be decoding.
	std::shared_ptr<SDataNode> CResourceManager::Acquire(const char* c_szName, bool bAsync)
	{
		if (!c_szName)
			return nullptr;
		std::shared_ptr<SDataNode> pkNode;
		bool bNew = false;
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			if (!m_bRunning || m_bStop)
				return nullptr;
			auto it = m_kNodes.find(c_szName);
			if (it == m_kNodes.end())
			{
				pkNode = std::make_shared<SDataNode>();
				pkNode->strName = c_szName;
				m_kNodes.emplace(pkNode->strName, pkNode);
				bNew = true;
			}
			else
				pkNode = it->second;
			++pkNode->iRefs;
			// Only the caller that made the node queues it, so two requests for one name lead to a
			// single decode.
			if (bNew && bAsync && m_kThread.joinable())
			{
				m_kQueue.push_back(pkNode);
				m_kWake.notify_one();
				return pkNode;
			}
		}
		if (bNew)
			__Decode(pkNode);	// synchronous: no thread, or the caller wants it now
		return pkNode;
	}

	// With two users of one name the first call takes the count from 2 to 1 and returns. The last
	// one removes the node from table and queue, cancels it and waits until no decode is running
	// on it.
	void CResourceManager::Release(const std::shared_ptr<SDataNode>& c_rkNode)
	{
		if (!c_rkNode)
			return;
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			if (--c_rkNode->iRefs > 0)
				return;
			m_kNodes.erase(c_rkNode->strName);
			auto it = std::find(m_kQueue.begin(), m_kQueue.end(), c_rkNode);
			if (it != m_kQueue.end())
				m_kQueue.erase(it);
			c_rkNode->bCancel = true;
		}
		// Wait for a decode the job thread is running on it.
		std::unique_lock<std::mutex> kLock(c_rkNode->kMutex);
		c_rkNode->kDone.wait(kLock, [&] { return !c_rkNode->bRunning; });
	}

	size_t CResourceManager::GetNodeCount()
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		return m_kNodes.size();
	}

	// Decodes into local variables without the node's lock, so others can ask for the result
	// meanwhile. Samples, format and result are then published together under the lock.
	void CResourceManager::__Decode(const std::shared_ptr<SDataNode>& c_rkNode)
	{
		{
			std::lock_guard<std::mutex> kLock(c_rkNode->kMutex);
			c_rkNode->bRunning = true;
		}
		++m_dwDecodes;
		std::vector<int16_t> kSamples;
		uint32_t dwChannels = 0, dwRate = 0;
		const int iResult = CDecoder::DecodeAll(m_pkVfs, c_rkNode->strName.c_str(), kSamples, &dwChannels, &dwRate,
		                                        CDecoder::MAX_DECODED_BYTES, &c_rkNode->bCancel);
		std::lock_guard<std::mutex> kLock(c_rkNode->kMutex);
		c_rkNode->kSamples.swap(kSamples);
		c_rkNode->dwChannels = dwChannels;
		c_rkNode->dwSampleRate = dwRate;
		c_rkNode->iResult = iResult;
		c_rkNode->bRunning = false;
		c_rkNode->kDone.notify_all();
	}

	// Each pass decodes at most one queued node and then calls the service, so a long queue of
	// names does not keep streams from being refilled.
	void CResourceManager::__Run()
	{
		uint32_t dwWaitMs = SERVICE_IDLE;	// what the service's last call asked for
		for (;;)
		{
			std::shared_ptr<SDataNode> pkNode;
			{
				std::unique_lock<std::mutex> kLock(m_kMutex);
				const auto c_fnWork = [&] { return m_bStop || !m_kQueue.empty() || m_bServiceDue; };
				if (dwWaitMs == SERVICE_IDLE)
					m_kWake.wait(kLock, c_fnWork);
				else
					m_kWake.wait_for(kLock, std::chrono::milliseconds(dwWaitMs), c_fnWork);
				// Cleared before the service runs, so a wake that arrives during the call leads to
				// another pass.
				m_bServiceDue = false;
				if (m_bStop)
					return;
				if (!m_kQueue.empty())
				{
					pkNode = m_kQueue.front();
					m_kQueue.erase(m_kQueue.begin());
					std::lock_guard<std::mutex> kNodeLock(pkNode->kMutex);
					pkNode->bRunning = true;	// before the lock goes, so that Release waits for it
				}
			}
			if (pkNode)
				__Decode(pkNode);
			// The callback runs under this mutex but not under m_kMutex, because the engine may
			// call WakeService while it holds its own lock.
			std::lock_guard<std::mutex> kLock(m_kServiceMutex);
			dwWaitMs = m_pfnService ? m_pfnService(m_pvServiceUser) : SERVICE_IDLE;
		}
	}

	int CDataSource::Init(CResourceManager* pkManager, const char* c_szName, uint32_t dwFlags)
	{
		Uninit();
		if (!pkManager || !c_szName)
			return RESULT_INVALID_ARGS;
		m_pkNode = pkManager->Acquire(c_szName, (dwFlags & SOUND_FLAG_ASYNC) != 0);
		if (!m_pkNode)
			return RESULT_INVALID_OPERATION;
		// From here on Uninit gives the reference back, and this also holds when the decode fails
		// below.
		m_pkManager = pkManager;
		if (!(dwFlags & SOUND_FLAG_ASYNC))
		{
			// Wait for a decode another caller queued.
			std::unique_lock<std::mutex> kLock(m_pkNode->kMutex);
			m_pkNode->kDone.wait(kLock, [&] { return m_pkNode->iResult != RESULT_BUSY; });
			return m_pkNode->iResult;
		}
		// In the asynchronous case success only means that the node was acquired. Result() tells
		// how the decode stands.
		return RESULT_SUCCESS;
	}

	void CDataSource::Uninit()
	{
		if (m_pkManager)
			m_pkManager->Release(m_pkNode);
		m_pkNode.reset();
		m_pkManager = nullptr;
	}

	int CDataSource::Result()
	{
		if (!m_pkNode)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::mutex> kLock(m_pkNode->kMutex);
		return m_pkNode->iResult;
	}

	// The outputs are written only on success. Until then the caller gets the node's result, such
	// as RESULT_BUSY.
	int CDataSource::GetFormat(uint32_t* pdwChannels, uint32_t* pdwSampleRate)
	{
		if (!m_pkNode)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::mutex> kLock(m_pkNode->kMutex);
		if (m_pkNode->iResult != RESULT_SUCCESS)
			return m_pkNode->iResult;
		*pdwChannels = m_pkNode->dwChannels;
		*pdwSampleRate = m_pkNode->dwSampleRate;
		return RESULT_SUCCESS;
	}

	int CDataSource::GetLengthInFrames(uint64_t* pu64Frames)
	{
		if (!m_pkNode)
			return RESULT_INVALID_OPERATION;
		std::lock_guard<std::mutex> kLock(m_pkNode->kMutex);
		if (m_pkNode->iResult != RESULT_SUCCESS)
			return m_pkNode->iResult;
		*pu64Frames = m_pkNode->dwChannels ? m_pkNode->kSamples.size() / m_pkNode->dwChannels : 0;
		return RESULT_SUCCESS;
	}
}
