/*
 * Wraps one texture file as a resource, together with the rectangle of it that is drawn. A .dds
 * file can be loaded in the background: OnLoadAsync queues a job shared with the loader, and
 * __FinishAsyncLoad later builds the texture from its result and sets the resource state. While
 * m_pkJob is set the load is unfinished; the size, rectangle and texture accessors call
 * __EnsureLoaded first, so their callers may wait but do not see a half-loaded image.
 */
#include "graphics/GraphicImage.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "graphics/AsyncTextureLoader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>

namespace
{
	bool EndsWithDDS(const std::string& c_rstrName)
	{
		const size_t c_uDot = c_rstrName.rfind('.');
		// The dot and three letters make four characters, so a.dds passes and a.dds.bak does not.
		if (c_uDot == std::string::npos || c_rstrName.size() - c_uDot != 4)
			return false;
		const char* c_sz = c_rstrName.c_str() + c_uDot + 1;
		return std::tolower(uint8_t(c_sz[0])) == 'd' && std::tolower(uint8_t(c_sz[1])) == 'd' && std::tolower(uint8_t(c_sz[2])) == 's';
	}

	double MsSince(std::chrono::steady_clock::time_point kStart)
	{
		return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart).count();
	}
}

CGraphicImage::CGraphicImage(const char* c_szFileName) : CResource(c_szFileName) {}

CGraphicImage::~CGraphicImage()
{
	// The job goes first, so the loader has no pending entry left for an image that is being
	// destroyed.
	__DropJob();
	m_kTexture.Destroy();
}

uint32_t CGraphicImage::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicImage");
	return s_dwType;
}

CGraphicImage* CGraphicImage::Find(const char* c_szFileName)
{
	if (!c_szFileName || !*c_szFileName || !CResourceManager::IsInstance())
		return nullptr;
	CResource* pkResource = CResourceManager::Instance().GetResourcePointer(c_szFileName);
	if (!pkResource || !pkResource->IsType(Type()))
		return nullptr;
	return static_cast<CGraphicImage*>(pkResource);
}

CResource* NewGraphicImage(const char* c_szFileName) { return new CGraphicImage(c_szFileName); }

bool CGraphicImage::CreateDeviceObjects()
{
	__EnsureLoaded();
	return m_kTexture.__LoadFile();
}

void CGraphicImage::DestroyDeviceObjects()
{
	// A job finished later would create the texture again, so it is completed before the release.
	__EnsureLoaded();
	m_kTexture.CGraphicTexture::Destroy();
}

int32_t CGraphicImage::GetWidth()
{
	__EnsureLoaded();
	// Subtracted in 64 bits, as two int32 edges can lie further apart than an int32 holds:
	// 2000000000 - (-2000000000) is clamped to 2147483647.
	return int32_t(std::clamp<int64_t>(int64_t(m_kRect.iRight) - m_kRect.iLeft, INT32_MIN, INT32_MAX));
}

int32_t CGraphicImage::GetHeight()
{
	__EnsureLoaded();
	return int32_t(std::clamp<int64_t>(int64_t(m_kRect.iBottom) - m_kRect.iTop, INT32_MIN, INT32_MAX));
}

const SImageRect& CGraphicImage::GetRect()
{
	__EnsureLoaded();
	return m_kRect;
}

CGraphicImageTexture* CGraphicImage::GetTexturePointer()
{
	__EnsureLoaded();
	return &m_kTexture;
}

bool CGraphicImage::OnLoad(uint32_t dwSize, const void* c_pvData)
{
	if (!c_pvData)
	{
		// No bytes came: a missing file is noted by the resource; one that is there is empty (or
		// cannot be read), which is named here, on either loading path.
		if (CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(GetFileName()))
			__ReportEmpty();
		return false;
	}
	if (dwSize == 0)
	{
		__ReportEmpty();
		return false;
	}
	m_kTexture.SetFileName(GetFileNameString());
	if (!m_kTexture.CreateFromMemory(dwSize, c_pvData))
		return false;
	m_kRect = {0, 0, m_kTexture.GetImageDescWidth(), m_kTexture.GetImageDescHeight()};
	return true;
}

void CGraphicImage::OnClear()
{
	__DropJob();
	m_kTexture.Destroy();
	m_kRect = {};
}

bool CGraphicImage::OnIsEmpty() const
{
	// Finishing a pending load changes members, hence the cast in a const query.
	const_cast<CGraphicImage*>(this)->__EnsureLoaded();
	return m_kTexture.IsEmpty();
}

bool CGraphicImage::OnIsType(uint32_t dwType) const { return dwType == Type() || CResource::OnIsType(dwType); }

void CGraphicImage::__DropJob()
{
	if (!m_pkJob)
		return;
	// Another holder may still share the job, which then lives on until that one lets go; this
	// image no longer uses its result.
	CAsyncTextureLoader::Get().RemovePending(this);
	m_pkJob.reset();
}

bool CGraphicImage::OnLoadAsync()
{
	if (!EndsWithDDS(GetFileNameString()) || !CAsyncTextureLoader::Get().Start())
		return false;
	auto pkJob = std::make_shared<SImageLoadJob>();
	pkJob->strFileName = GetFileNameString();
	// A new request replaces an earlier job, so an image has one job at most.
	__DropJob();
	m_pkJob = pkJob;
	return CAsyncTextureLoader::Get().Queue(this, pkJob);
}

bool CGraphicImage::IsJobDone() const { return m_pkJob && m_pkJob->iState.load() == SImageLoadJob::STATE_DONE; }

void CGraphicImage::__EnsureLoaded()
{
	if (m_pkJob)
		__FinishAsyncLoad(true);
}

// True means that no job is left, also after a failed load; the outcome is in the resource state.
// False comes only without bWait, while the job is not done.
bool CGraphicImage::__FinishAsyncLoad(bool bWait)
{
	if (!m_pkJob)
		return true;
	CAsyncTextureLoader&             rkLoader = CAsyncTextureLoader::Get();
	std::shared_ptr<SImageLoadJob>   pkJob    = m_pkJob;
	const auto                       c_kStart = std::chrono::steady_clock::now();
	const bool                       c_bDone  = pkJob->iState.load() == SImageLoadJob::STATE_DONE;
	bool                             bRunHere = false;
	if (!c_bDone)
	{
		if (!bWait)
			return false;
		bRunHere = rkLoader.RunOrWait(*pkJob);
	}
	const double c_dMainMs = c_bDone ? 0.0 : MsSince(c_kStart);

	const auto c_kCreate = std::chrono::steady_clock::now();
	rkLoader.RemovePending(this);
	// Cleared before the texture is made: an accessor called on the way would otherwise come back
	// in here through __EnsureLoaded. The local pointer keeps the job alive until the end.
	m_pkJob.reset();
	bool bLoaded;
	if (pkJob->bRead)
	{
		// Bytes that were read but not decoded go through OnLoad and become a texture here.
		bLoaded = pkJob->bDecoded ? __CreateFromLoadJob(&pkJob->kPrepared) : OnLoad(pkJob->kFile.Size(), pkJob->c_pvData);
		if (!bLoaded)
			Tracef("CResource::Load Error %s\n", GetFileName());
	}
	else
	{
		bLoaded = OnLoad(0, nullptr);
		if (!bLoaded)
			Tracef("CResource::Load file not exist %s\n", GetFileName());
	}
	SetState(bLoaded ? STATE_EXIST : STATE_ERROR);
	// Closed only after OnLoad has had the bytes, and the pointer is cleared along with the file.
	pkJob->kFile.Close();
	pkJob->c_pvData = nullptr;
	rkLoader.CountFinished(bWait, bRunHere, c_bDone, c_dMainMs, MsSince(c_kCreate));
	return true;
}

void CGraphicImage::__ReportEmpty() const { TraceError("CGraphicImage: %s is empty or cannot be read; nothing is drawn for it", GetFileName()); }

bool CGraphicImage::__CreateFromLoadJob(SPreparedImage* pkPrepared)
{
	m_kTexture.SetFileName(GetFileNameString());
	if (!m_kTexture.CreateFromLoadJob(pkPrepared))
		return false;
	m_kRect = {0, 0, m_kTexture.GetImageDescWidth(), m_kTexture.GetImageDescHeight()};
	return true;
}
