#pragma once
// The image resource: one texture made from the file's bytes when the first reference is taken,
// and the rectangle of the texture it shows (the whole texture unless it is a sub-image). A
// ".dds" image may load in the background; every accessor finishes a pending job first, so no
// caller sees a half-loaded image.
#include "base/Resource.h"
#include "graphics/GraphicImageTexture.h"

#include <cstdint>
#include <memory>

struct SImageLoadJob;
struct SPreparedImage;

struct SImageRect
{
	int32_t iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
};

class CGraphicImage : public CResource
{
public:
	explicit CGraphicImage(const char* c_szFileName);
	~CGraphicImage() override;

	static uint32_t Type();		// CRC-32 of "CGraphicImage"
	// The resource manager's image of the name: null for no name, no manager or a resource of
	// another kind. The caller takes its own reference.
	static CGraphicImage* Find(const char* c_szFileName);

	bool CreateDeviceObjects() override;	// re-creates the texture from its file
	void DestroyDeviceObjects() override;	// releases the bridge object; size and name stay

	int32_t                     GetWidth();
	int32_t                     GetHeight();
	const SImageRect&           GetRect();
	CGraphicImageTexture*       GetTexturePointer();

	void __EnsureLoaded();		// finishes a pending background job at once
	// Finishes the job: false only when bWait is false and the job is not done yet.
	bool __FinishAsyncLoad(bool bWait);
	bool HasPendingJob() const { return m_pkJob != nullptr; }
	bool IsJobDone() const;		// a pending job whose worker is done

protected:
	bool OnLoad(uint32_t dwSize, const void* c_pvData) override;
	void OnClear() override;
	bool OnIsEmpty() const override;
	bool OnIsType(uint32_t dwType) const override;
	bool OnLoadAsync() override;	// a ".dds" name with a running loader: a job is queued

	bool __CreateFromLoadJob(SPreparedImage* pkPrepared);
	void __ReportEmpty() const;	// the line of a file that is there but gave no byte
	void __DropJob();

	CGraphicImageTexture           m_kTexture;
	SImageRect                     m_kRect;
	std::shared_ptr<SImageLoadJob> m_pkJob;
};

CResource* NewGraphicImage(const char* c_szFileName);
