#pragma once
// The "K4G1" model container: validation of a loaded image and checked reads of its records.
// The image is kept whole in one immutable shared buffer; the records below are decoded copies
// whose array fields point into that buffer. Every index, offset, count and string of a record
// is checked against its chunk and the image before a record is answered: a record that does
// not fit gives an error line naming the file and false, and its caller skips the model or
// motion that needed it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TK4GBuffer = std::shared_ptr<const std::vector<uint8_t>>;

enum
{
	K4G_HEADER_SIZE      = 64,
	K4G_CHUNK_ENTRY_SIZE = 16,
	K4G_MODEL_SIZE       = 92,
	K4G_SKELETON_SIZE    = 16,
	K4G_BONE_SIZE        = 144,
	K4G_TRANSFORM_SIZE   = 68,
	K4G_MESH_SIZE        = 68,
	K4G_MATERIAL_SIZE    = 24,
	K4G_ANIMATION_SIZE   = 32,
	K4G_CURVE_SIZE       = 16,
	K4G_BINDING_SIZE     = 28,
	K4G_GROUP_SIZE       = 12,
	K4G_TRACK_GROUP_SIZE = 148,
	K4G_TRACK_SIZE       = 20,
	K4G_NONE             = 0xFFFFFFFFu,

	K4G_COMPONENT_POSITION = 1,
	K4G_COMPONENT_NORMAL   = 2,
	K4G_COMPONENT_TEXTURE1 = 4,
	K4G_COMPONENT_TEXTURE2 = 8,

	K4G_CURVE_FORMAT_KNOTTED = 1,
	K4G_RIGID_STRIDE         = 32,	// 40 with the second texture set
	K4G_SKINNED_STRIDE       = 40,	// 48 with the second texture set
};

struct SK4GChunk
{
	char     szTag[5]  = {0, 0, 0, 0, 0};
	uint32_t dwOffset  = 0;
	uint32_t dwCount   = 0;
	uint32_t dwSize    = 0;
};

// A validated image: the shared bytes and its chunk table.
struct SK4GView
{
	TK4GBuffer             pkBuffer;
	const uint8_t*         c_pbyData = nullptr;
	size_t                 uSize     = 0;
	std::vector<SK4GChunk> vecChunks;
	std::string            strFileName;	// for error lines

	const SK4GChunk* FindChunk(const char* c_szTag) const;	// first entry with the tag; null when none
	uint32_t         GetCount(const char* c_szTag) const;	// 0 for a missing chunk
};

struct SK4GTransform
{
	uint32_t dwFlags        = 0;
	float    afPosition[3]  = {0, 0, 0};
	float    afOrientation[4] = {0, 0, 0, 1};
	float    afScaleShear[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct SK4GBone
{
	std::string   strName;
	int32_t       iParent = -1;
	SK4GTransform kLocal;
	float         afInverseWorld[16] = {};
};

struct SK4GModelRecord
{
	std::string           strName;
	uint32_t              dwSkeleton   = K4G_NONE;
	uint32_t              dwFlags      = 0;
	uint32_t              dwComponents = 0;
	std::vector<uint32_t> vecMeshIndices;	// each below the MESH count
};

struct SK4GBindingRecord
{
	std::string strBoneName;
	float       afMin[3] = {0, 0, 0};
	float       afMax[3] = {0, 0, 0};
};

struct SK4GGroupRecord
{
	uint32_t dwMaterialSlot   = 0;
	uint32_t dwFirstTriangle  = 0;
	uint32_t dwTriangleCount  = 0;	// the range lies inside the mesh's triangles
};

struct SK4GMeshRecord
{
	std::string                    strName;
	bool                           bDeformable    = false;
	uint32_t                       dwStride       = 0;
	uint32_t                       dwVertexCount  = 0;
	const uint8_t*                 c_pbyVertices  = nullptr;	// dwVertexCount x dwStride bytes in the image
	uint32_t                       dwIndexCount   = 0;
	const uint8_t*                 c_pbyIndices   = nullptr;	// u16, each below the vertex count
	std::vector<SK4GGroupRecord>   vecGroups;
	std::vector<uint32_t>          vecMaterials;	// each below the MATL count
	std::vector<SK4GBindingRecord> vecBindings;
	uint32_t                       dwFlags        = 0;
};

struct SK4GMaterialRecord
{
	std::string strTexture1;
	std::string strTexture2;
	std::string strMatch1;
	std::string strMatch2;
	uint32_t    dwFlags = 0;
};

struct SK4GCurveRecord
{
	uint8_t      byFormat    = 0;
	uint8_t      byDimension = 0;
	uint8_t      byDegree    = 0;
	uint32_t     dwKnotCount = 0;
	const float* c_pfKnots    = nullptr;	// 4-byte aligned inside the image
	const float* c_pfControls = nullptr;	// dwKnotCount x dimension values
	bool         IsKnotted() const { return byFormat == K4G_CURVE_FORMAT_KNOTTED; }
};

struct SK4GTrackRecord
{
	std::string strBoneName;
	uint32_t    dwFlags       = 0;
	uint32_t    dwOrientation = 0;	// curve indices, each below the CURV count
	uint32_t    dwPosition    = 0;
	uint32_t    dwScaleShear  = 0;
};

struct SK4GTrackGroupRecord
{
	std::string                  strName;
	uint32_t                     dwFlags = 0;
	float                        afLoopTranslation[3] = {0, 0, 0};
	bool                         bPeriodicLoop = false;
	float                        afPeriodicLoop[12] = {};
	std::vector<SK4GTrackRecord> vecTracks;
};

struct SK4GAnimationRecord
{
	std::string                       strName;
	float                             fDuration = 0.0f;
	std::vector<SK4GTrackGroupRecord> vecTrackGroups;
};

// The checks of an image before it is read: an empty image fails silently; another format and a damaged header or
// chunk table each give their line. On success the view holds a copy of the image.
bool ValidateK4GImage(const char* c_szFileName, const void* c_pvData, size_t uSize, SK4GView* pkOut);

// Checked reads: false with an error line when the index or anything the record points at
// does not fit its chunk or the image.
bool ReadK4GModel(const SK4GView& c_rkView, uint32_t dwIndex, SK4GModelRecord* pkOut);
bool ReadK4GSkeleton(const SK4GView& c_rkView, uint32_t dwIndex, std::vector<SK4GBone>* pvecOut);
bool ReadK4GMesh(const SK4GView& c_rkView, uint32_t dwIndex, bool bSecondTextureSet, SK4GMeshRecord* pkOut);
bool ReadK4GMaterial(const SK4GView& c_rkView, uint32_t dwIndex, SK4GMaterialRecord* pkOut);
bool ReadK4GAnimation(const SK4GView& c_rkView, uint32_t dwIndex, SK4GAnimationRecord* pkOut);
bool ReadK4GCurve(const SK4GView& c_rkView, uint32_t dwIndex, SK4GCurveRecord* pkOut);

// The "[K4G_STAT]" measurement of a container with at least one animation, when the bgfx.ini
// switch K4_K4G_STAT is on (read once). Answers whether the container was measured.
bool LogK4GContainerStats(const SK4GView& c_rkView);
void SetK4GStatsEnabledForTest(int iEnabled);	// -1: back to the switch; also resets the totals
