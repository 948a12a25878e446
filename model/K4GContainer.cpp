/*
 * Checks a K4G image held in memory and decodes its chunks into plain record structs.
 * ValidateK4GImage must run first: it copies the bytes, checks the header and the chunk table, and
 * fills the view that the ReadK4G functions take together with an element index. Those readers
 * find the chunk by its tag, check an offset or count before following it, and on failure log one
 * line and return false, possibly leaving the output partly filled. Mesh and curve records point
 * into the view's buffer instead of owning their data. The last part adds up statistics over the
 * animation containers it is given, in one file-wide total.
 */
#include "model/K4GContainer.h"

#include "base/BgfxIni.h"
#include "base/ByteReader.h"
#include "base/Debug.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace
{
	const char c_szMagic[4] = {'K', '4', 'G', '1'};
	// Used by ValidateK4GImage to hold a chunk's count against its size. A chunk with a tag not
	// listed here gets only the range check on its offset and size.
	const std::pair<const char*, uint32_t> c_akElementSizes[] = {{"MODL", K4G_MODEL_SIZE}, {"SKEL", K4G_SKELETON_SIZE}, {"MESH", K4G_MESH_SIZE},
	                                                             {"MATL", K4G_MATERIAL_SIZE}, {"ANIM", K4G_ANIMATION_SIZE}, {"CURV", K4G_CURVE_SIZE}};

	// A failed record check: one line naming the file, the record and what did not fit.
	bool RecordError(const SK4GView& c_rkView, const char* c_szTag, uint32_t dwIndex, const char* c_szWhat)
	{
		TraceError("K4G %s: %s %u: %s", c_rkView.strFileName.c_str(), c_szTag, dwIndex, c_szWhat);
		return false;
	}

	// All sums in 64 bits: a 32-bit offset plus a count times a size never wraps here.
	bool InImage(const SK4GView& c_rkView, uint64_t u64Offset, uint64_t u64Bytes)
	{
		// The offset is compared first, so the subtraction cannot go below zero. With a size of
		// 100 and an offset of 96, 8 bytes fail because only 4 remain; an offset equal to the size
		// passes for 0 bytes.
		return u64Offset <= c_rkView.uSize && u64Bytes <= c_rkView.uSize - u64Offset;
	}

	// An array of dwCount elements at dwOffset: none (0xFFFFFFFF) reads as no array, which only
	// an empty array may be.
	bool ArrayInImage(const SK4GView& c_rkView, uint32_t dwOffset, uint64_t u64Count, uint64_t u64ElementSize, bool bAligned = false)
	{
		// An empty array passes before its offset is looked at, so after a success with count 0
		// the offset is still unchecked and must not be turned into a pointer.
		if (u64Count == 0)
			return true;
		if (dwOffset == K4G_NONE)
			return false;
		// Asked for by the curve reader, which reads its floats in place through a float pointer
		// and so needs an offset divisible by 4.
		if (bAligned && (dwOffset & 3u) != 0)
			return false;
		return InImage(c_rkView, dwOffset, u64Count * u64ElementSize);
	}

	// An offset of K4G_NONE is a valid absent string: the output is empty and the result true, so
	// callers cannot tell it from a stored empty string.
	bool ReadString(const SK4GView& c_rkView, uint32_t dwOffset, std::string* pstrOut)
	{
		pstrOut->clear();
		if (dwOffset == K4G_NONE)
			return true;
		if (dwOffset >= c_rkView.uSize)
			return false;
		// The reader ends where the image ends, so a string whose terminator is missing cannot run
		// past the buffer.
		CByteReader kReader(c_rkView.c_pbyData + dwOffset, c_rkView.uSize - dwOffset);
		return kReader.ReadTerminated(c_rkView.uSize - dwOffset, pstrOut);
	}

	// The bytes of element dwIndex of a chunk: inside the chunk's declared size and its count.
	bool RecordReader(const SK4GView& c_rkView, const char* c_szTag, uint32_t dwIndex, uint32_t dwElementSize, CByteReader* pkOut)
	{
		const SK4GChunk* c_pkChunk = c_rkView.FindChunk(c_szTag);
		if (!c_pkChunk || dwIndex >= c_pkChunk->dwCount)
			return RecordError(c_rkView, c_szTag, dwIndex, "index beyond the chunk's elements");
		// End of the record counted from the chunk's start: index 2 with 16-byte elements ends at
		// 48 and its reader starts at 32. The 64-bit widening comes before the addition, so the
		// largest index does not wrap to 0.
		const uint64_t c_u64End = (uint64_t(dwIndex) + 1) * dwElementSize;
		if (c_u64End > c_pkChunk->dwSize || !InImage(c_rkView, c_pkChunk->dwOffset, c_u64End))
			return RecordError(c_rkView, c_szTag, dwIndex, "record outside its chunk");
		*pkOut = CByteReader(c_rkView.c_pbyData + c_pkChunk->dwOffset + uint64_t(dwIndex) * dwElementSize, dwElementSize);
		return true;
	}

	// Makes no check itself: the offset must already be known to lie inside the image, or the
	// remaining length would wrap to a huge value.
	CByteReader At(const SK4GView& c_rkView, uint32_t dwOffset)
	{
		return CByteReader(c_rkView.c_pbyData + dwOffset, c_rkView.uSize - dwOffset);
	}

	// Single read results are dropped here; callers hand in a reader whose record size was checked
	// beforehand.
	void ReadFloats(CByteReader& rkReader, float* pf, size_t uCount)
	{
		for (size_t i = 0; i < uCount; ++i)
			rkReader.ReadFloat(&pf[i]);
	}

	// Consumes 68 bytes: 4 of flags and 16 floats. The order of the reads is the layout in the
	// image, so it must not be changed.
	void ReadTransform(CByteReader& rkReader, SK4GTransform* pkOut)
	{
		rkReader.ReadU32(&pkOut->dwFlags);
		ReadFloats(rkReader, pkOut->afPosition, 3);
		ReadFloats(rkReader, pkOut->afOrientation, 4);
		ReadFloats(rkReader, pkOut->afScaleShear, 9);
	}

	bool ReadIndexArray(const SK4GView& c_rkView, uint32_t dwOffset, uint32_t dwCount, std::vector<uint32_t>* pvecOut)
	{
		pvecOut->clear();
		// Comes before the resize, so a corrupt count is refused instead of asking for an array
		// larger than the image could fill.
		if (!ArrayInImage(c_rkView, dwOffset, dwCount, 4))
			return false;
		if (dwCount == 0)
			return true;
		pvecOut->resize(dwCount);
		CByteReader kReader = At(c_rkView, dwOffset);
		for (uint32_t i = 0; i < dwCount; ++i)
			kReader.ReadU32(&(*pvecOut)[i]);
		return kReader.IsOk();
	}
}

// Returns the first chunk with the tag, or null. Exactly four characters are compared, so the
// stored tag needs no terminator.
const SK4GChunk* SK4GView::FindChunk(const char* c_szTag) const
{
	for (const SK4GChunk& c_rkChunk : vecChunks)
		if (std::memcmp(c_rkChunk.szTag, c_szTag, 4) == 0)
			return &c_rkChunk;
	return nullptr;
}

// A missing chunk counts as 0 elements, which makes the callers' index checks refuse every index
// into it.
uint32_t SK4GView::GetCount(const char* c_szTag) const
{
	const SK4GChunk* c_pkChunk = FindChunk(c_szTag);
	return c_pkChunk ? c_pkChunk->dwCount : 0;
}

// The output is reset at once and filled only on success, so a failed call leaves an empty view.
// Null or empty data fails without a log line.
bool ValidateK4GImage(const char* c_szFileName, const void* c_pvData, size_t uSize, SK4GView* pkOut)
{
	*pkOut = SK4GView();
	if (!c_pvData || uSize == 0)
		return false;
	if (uSize < 4 || std::memcmp(c_pvData, c_szMagic, 4) != 0)
	{
		TraceError("CGraphicThing: %s K4G degil (Granny .gr2?): Crateforge ile yeniden paketlenmeli", c_szFileName);
		return false;
	}
	// The view works on its own copy, so the caller may free its data afterwards; the pointers in
	// mesh and curve records lead into this copy.
	auto pkBuffer = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(c_pvData), static_cast<const uint8_t*>(c_pvData) + uSize);

	CByteReader kHeader(pkBuffer->data(), pkBuffer->size());
	uint8_t  abyMagic[4] = {};
	uint16_t wVersion = 0, wUnused = 0;
	uint32_t dwTotalSize = 0, dwChunkCount = 0, dwTableOffset = 0;
	kHeader.Read(abyMagic);
	kHeader.ReadU16(&wVersion);
	kHeader.ReadU16(&wUnused);
	kHeader.ReadU32(&dwTotalSize);
	kHeader.ReadU32(&dwChunkCount);
	kHeader.ReadU32(&dwTableOffset);
	// The stored total must equal the real size, so a cut or padded file is refused. The table's
	// extent is computed in 64 bits and bounds the chunk count before the resize below uses it.
	bool bOk = uSize >= K4G_HEADER_SIZE && kHeader.IsOk() && wVersion == 1 && dwTotalSize == uSize &&
	           uint64_t(dwTableOffset) + uint64_t(K4G_CHUNK_ENTRY_SIZE) * dwChunkCount <= uSize;

	SK4GView kView;
	kView.strFileName = c_szFileName ? c_szFileName : "";
	if (bOk)
	{
		kView.vecChunks.resize(dwChunkCount);
		CByteReader kTable(pkBuffer->data() + dwTableOffset, size_t(K4G_CHUNK_ENTRY_SIZE) * dwChunkCount);
		for (SK4GChunk& rkChunk : kView.vecChunks)
		{
			kTable.Read(rkChunk.szTag, 4);
			kTable.ReadU32(&rkChunk.dwOffset);
			kTable.ReadU32(&rkChunk.dwCount);
			kTable.ReadU32(&rkChunk.dwSize);
			// A bad entry does not end the loop; it clears the flag, and one such entry rejects
			// the whole image.
			if (uint64_t(rkChunk.dwOffset) + rkChunk.dwSize > uSize)
				bOk = false;
			// The element count of a known chunk must fit its size: the counts size the arrays
			// the models and motions are built into.
			for (const auto& [c_szTag, dwElement] : c_akElementSizes)
				if (std::memcmp(rkChunk.szTag, c_szTag, 4) == 0 && uint64_t(rkChunk.dwCount) * dwElement > rkChunk.dwSize)
					bOk = false;
		}
		bOk = bOk && kTable.IsOk();
	}
	if (!bOk)
	{
		TraceError("CGraphicThing: %s K4G bozuk", c_szFileName);
		return false;
	}
	// The pointer and size are taken before the move, which leaves pkBuffer null. Moving the
	// shared pointer does not move the bytes, so the address stays right.
	kView.c_pbyData = pkBuffer->data();
	kView.uSize     = pkBuffer->size();
	kView.pkBuffer  = std::move(pkBuffer);
	*pkOut = std::move(kView);
	return true;
}

bool ReadK4GModel(const SK4GView& c_rkView, uint32_t dwIndex, SK4GModelRecord* pkOut)
{
	*pkOut = SK4GModelRecord();
	CByteReader kReader;
	if (!RecordReader(c_rkView, "MODL", dwIndex, K4G_MODEL_SIZE, &kReader))
		return false;
	uint32_t dwName = 0, dwMeshCount = 0, dwMeshOffset = 0;
	kReader.ReadU32(&dwName);
	kReader.ReadU32(&pkOut->dwSkeleton);
	kReader.ReadU32(&pkOut->dwFlags);
	kReader.ReadU32(&pkOut->dwComponents);
	// Steps from byte 16 to byte 84 of the record, where the mesh count and mesh offset stand.
	kReader.Skip(68);
	kReader.ReadU32(&dwMeshCount);
	kReader.ReadU32(&dwMeshOffset);
	if (!ReadString(c_rkView, dwName, &pkOut->strName))
		return RecordError(c_rkView, "MODL", dwIndex, "name outside the image or not terminated");
	if (!ReadIndexArray(c_rkView, dwMeshOffset, dwMeshCount, &pkOut->vecMeshIndices))
		return RecordError(c_rkView, "MODL", dwIndex, "mesh index array outside the image");
	// With the indices checked here, a caller can pass them on to ReadK4GMesh without an index
	// failure.
	const uint32_t c_dwMeshes = c_rkView.GetCount("MESH");
	for (uint32_t dwMesh : pkOut->vecMeshIndices)
		if (dwMesh >= c_dwMeshes)
			return RecordError(c_rkView, "MODL", dwIndex, "mesh index beyond the MESH chunk");
	// K4G_NONE marks a model without a skeleton and has to be let through first, as it would
	// otherwise fail the range check.
	if (pkOut->dwSkeleton != K4G_NONE && pkOut->dwSkeleton >= c_rkView.GetCount("SKEL"))
		return RecordError(c_rkView, "MODL", dwIndex, "skeleton index beyond the SKEL chunk");
	return true;
}

bool ReadK4GSkeleton(const SK4GView& c_rkView, uint32_t dwIndex, std::vector<SK4GBone>* pvecOut)
{
	pvecOut->clear();
	CByteReader kReader;
	if (!RecordReader(c_rkView, "SKEL", dwIndex, K4G_SKELETON_SIZE, &kReader))
		return false;
	uint32_t dwUnused = 0, dwBoneCount = 0, dwBoneOffset = 0;
	kReader.ReadU32(&dwUnused);
	kReader.ReadU32(&dwBoneCount);
	kReader.ReadU32(&dwBoneOffset);
	if (!ArrayInImage(c_rkView, dwBoneOffset, dwBoneCount, K4G_BONE_SIZE))
		return RecordError(c_rkView, "SKEL", dwIndex, "bone array outside the image");
	// The vector gets its full size at once, so after a failure in the loop it holds the bones
	// read so far followed by default ones. Callers must go by the return value.
	pvecOut->resize(dwBoneCount);
	for (uint32_t i = 0; i < dwBoneCount; ++i)
	{
		CByteReader kBone(c_rkView.c_pbyData + dwBoneOffset + uint64_t(i) * K4G_BONE_SIZE, K4G_BONE_SIZE);
		SK4GBone& rkBone = (*pvecOut)[i];
		uint32_t dwName = 0;
		kBone.ReadU32(&dwName);
		// Signed because a root carries -1. The check below accepts -1 to 2 as the parent of bone
		// 3, and only -1 for bone 0.
		kBone.ReadI32(&rkBone.iParent);
		ReadTransform(kBone, &rkBone.kLocal);
		ReadFloats(kBone, rkBone.afInverseWorld, 16);
		if (!ReadString(c_rkView, dwName, &rkBone.strName))
			return RecordError(c_rkView, "SKEL", dwIndex, "bone name outside the image or not terminated");
		// Parents come first: the world build walks the bones in order.
		if (rkBone.iParent < -1 || rkBone.iParent >= int32_t(i))
			return RecordError(c_rkView, "SKEL", dwIndex, "bone parent not before its child");
	}
	return true;
}

// The caller says whether the vertices hold a second texture set; the flag does nothing here but
// raise the smallest accepted stride by 8 bytes.
bool ReadK4GMesh(const SK4GView& c_rkView, uint32_t dwIndex, bool bSecondTextureSet, SK4GMeshRecord* pkOut)
{
	*pkOut = SK4GMeshRecord();
	CByteReader kReader;
	if (!RecordReader(c_rkView, "MESH", dwIndex, K4G_MESH_SIZE, &kReader))
		return false;
	uint32_t dwName = 0, dwDeformable = 0, dwUnused = 0, dwVertexOffset = 0, dwIndexOffset = 0;
	uint32_t dwGroupCount = 0, dwGroupOffset = 0, dwMaterialCount = 0, dwMaterialOffset = 0, dwBindingCount = 0, dwBindingOffset = 0;
	kReader.ReadU32(&dwName);
	kReader.ReadU32(&dwDeformable);
	kReader.ReadU32(&dwUnused);
	kReader.ReadU32(&pkOut->dwStride);
	kReader.ReadU32(&pkOut->dwVertexCount);
	kReader.ReadU32(&dwVertexOffset);
	kReader.ReadU32(&pkOut->dwIndexCount);
	kReader.ReadU32(&dwIndexOffset);
	kReader.ReadU32(&dwGroupCount);
	kReader.ReadU32(&dwGroupOffset);
	kReader.ReadU32(&dwMaterialCount);
	kReader.ReadU32(&dwMaterialOffset);
	kReader.ReadU32(&dwBindingCount);
	kReader.ReadU32(&dwBindingOffset);
	// Fourteen words, 56 bytes, have been read; the flags stand at byte 64.
	kReader.Skip(8);
	kReader.ReadU32(&pkOut->dwFlags);
	pkOut->bDeformable = dwDeformable != 0;

	if (!ReadString(c_rkView, dwName, &pkOut->strName))
		return RecordError(c_rkView, "MESH", dwIndex, "name outside the image or not terminated");
	// The layout's fields must fit one stride: the longer form with the second texture set.
	const uint32_t c_dwLayout = (pkOut->bDeformable ? K4G_SKINNED_STRIDE : K4G_RIGID_STRIDE) + (bSecondTextureSet ? 8u : 0u);
	// A longer stride is accepted, so code walking the vertices must step by dwStride and not by
	// the layout's size. Without vertices the stride is not checked.
	if (pkOut->dwVertexCount > 0 && pkOut->dwStride < c_dwLayout)
		return RecordError(c_rkView, "MESH", dwIndex, "vertex stride shorter than its layout");
	// Exactly 65536 vertices still pass, since a 16-bit index reaches 0 to 65535.
	if (pkOut->dwVertexCount > 65536)
		return RecordError(c_rkView, "MESH", dwIndex, "more vertices than 16-bit indices reach");
	if (!ArrayInImage(c_rkView, dwVertexOffset, pkOut->dwVertexCount, pkOut->dwStride))
		return RecordError(c_rkView, "MESH", dwIndex, "vertex array outside the image");
	if (pkOut->dwIndexCount % 3 != 0)
		return RecordError(c_rkView, "MESH", dwIndex, "index count not a multiple of 3");
	if (!ArrayInImage(c_rkView, dwIndexOffset, pkOut->dwIndexCount, 2))
		return RecordError(c_rkView, "MESH", dwIndex, "index array outside the image");
	// Null when there are no vertices, because the offset of an empty array was never checked. The
	// view's buffer owns the bytes, so the view must outlive the record's use.
	pkOut->c_pbyVertices = pkOut->dwVertexCount ? c_rkView.c_pbyData + dwVertexOffset : nullptr;
	pkOut->c_pbyIndices  = pkOut->dwIndexCount ? c_rkView.c_pbyData + dwIndexOffset : nullptr;
	{
		CByteReader kIndices(pkOut->c_pbyIndices, size_t(pkOut->dwIndexCount) * 2);
		for (uint32_t i = 0; i < pkOut->dwIndexCount; ++i)
		{
			uint16_t w = 0;
			kIndices.ReadU16(&w);
			// After this loop the vertices can be addressed by the stored indices without further
			// checks. A mesh with indices but no vertices fails at its first index.
			if (w >= pkOut->dwVertexCount)
				return RecordError(c_rkView, "MESH", dwIndex, "index beyond the vertex count");
		}
	}

	if (!ArrayInImage(c_rkView, dwGroupOffset, dwGroupCount, K4G_GROUP_SIZE))
		return RecordError(c_rkView, "MESH", dwIndex, "material group array outside the image");
	pkOut->vecGroups.resize(dwGroupCount);
	for (uint32_t i = 0; i < dwGroupCount; ++i)
	{
		CByteReader kGroup(c_rkView.c_pbyData + dwGroupOffset + uint64_t(i) * K4G_GROUP_SIZE, K4G_GROUP_SIZE);
		SK4GGroupRecord& rkGroup = pkOut->vecGroups[i];
		kGroup.ReadU32(&rkGroup.dwMaterialSlot);
		kGroup.ReadU32(&rkGroup.dwFirstTriangle);
		kGroup.ReadU32(&rkGroup.dwTriangleCount);
		// Groups count triangles, not indices: 36 indices make 12 triangles, so a group starting
		// at 8 with 4 triangles fits and one with 5 does not.
		if (uint64_t(rkGroup.dwFirstTriangle) + rkGroup.dwTriangleCount > pkOut->dwIndexCount / 3)
			return RecordError(c_rkView, "MESH", dwIndex, "material group beyond the mesh's triangles");
	}

	if (!ReadIndexArray(c_rkView, dwMaterialOffset, dwMaterialCount, &pkOut->vecMaterials))
		return RecordError(c_rkView, "MESH", dwIndex, "material index array outside the image");
	const uint32_t c_dwMaterials = c_rkView.GetCount("MATL");
	for (uint32_t dwMaterial : pkOut->vecMaterials)
		if (dwMaterial >= c_dwMaterials)
			return RecordError(c_rkView, "MESH", dwIndex, "material index beyond the MATL chunk");

	if (!ArrayInImage(c_rkView, dwBindingOffset, dwBindingCount, K4G_BINDING_SIZE))
		return RecordError(c_rkView, "MESH", dwIndex, "bone binding array outside the image");
	pkOut->vecBindings.resize(dwBindingCount);
	for (uint32_t i = 0; i < dwBindingCount; ++i)
	{
		CByteReader kBinding(c_rkView.c_pbyData + dwBindingOffset + uint64_t(i) * K4G_BINDING_SIZE, K4G_BINDING_SIZE);
		SK4GBindingRecord& rkBinding = pkOut->vecBindings[i];
		uint32_t dwBoneName = 0;
		// A binding refers to its bone by name, not by index, and no skeleton is consulted here to
		// see whether such a bone exists.
		kBinding.ReadU32(&dwBoneName);
		ReadFloats(kBinding, rkBinding.afMin, 3);
		ReadFloats(kBinding, rkBinding.afMax, 3);
		if (!ReadString(c_rkView, dwBoneName, &rkBinding.strBoneName))
			return RecordError(c_rkView, "MESH", dwIndex, "bone binding name outside the image or not terminated");
	}
	return true;
}

bool ReadK4GMaterial(const SK4GView& c_rkView, uint32_t dwIndex, SK4GMaterialRecord* pkOut)
{
	*pkOut = SK4GMaterialRecord();
	CByteReader kReader;
	if (!RecordReader(c_rkView, "MATL", dwIndex, K4G_MATERIAL_SIZE, &kReader))
		return false;
	uint32_t dwUnused = 0, adwNames[4] = {};
	kReader.ReadU32(&dwUnused);
	for (uint32_t& rdw : adwNames)
		kReader.ReadU32(&rdw);
	kReader.ReadU32(&pkOut->dwFlags);
	// In the order of the four name offsets in the record, which the loop relies on. An absent
	// name leaves its string empty and is no error.
	std::string* apstr[4] = {&pkOut->strTexture1, &pkOut->strTexture2, &pkOut->strMatch1, &pkOut->strMatch2};
	for (int i = 0; i < 4; ++i)
		if (!ReadString(c_rkView, adwNames[i], apstr[i]))
			return RecordError(c_rkView, "MATL", dwIndex, "texture name outside the image or not terminated");
	return true;
}

bool ReadK4GAnimation(const SK4GView& c_rkView, uint32_t dwIndex, SK4GAnimationRecord* pkOut)
{
	*pkOut = SK4GAnimationRecord();
	CByteReader kReader;
	if (!RecordReader(c_rkView, "ANIM", dwIndex, K4G_ANIMATION_SIZE, &kReader))
		return false;
	uint32_t dwName = 0, dwGroupCount = 0, dwGroupOffset = 0;
	kReader.ReadU32(&dwName);
	kReader.ReadFloat(&pkOut->fDuration);
	kReader.Skip(16);
	kReader.ReadU32(&dwGroupCount);
	kReader.ReadU32(&dwGroupOffset);
	if (!ReadString(c_rkView, dwName, &pkOut->strName))
		return RecordError(c_rkView, "ANIM", dwIndex, "name outside the image or not terminated");
	// Written as a negation so that a NaN duration, for which the comparison is false, is refused
	// too. A duration of 0 passes.
	if (!(pkOut->fDuration >= 0.0f) || pkOut->fDuration > 1.0e6f)
		return RecordError(c_rkView, "ANIM", dwIndex, "duration not a time");
	if (!ArrayInImage(c_rkView, dwGroupOffset, dwGroupCount, K4G_TRACK_GROUP_SIZE))
		return RecordError(c_rkView, "ANIM", dwIndex, "track group array outside the image");
	const uint32_t c_dwCurves = c_rkView.GetCount("CURV");
	pkOut->vecTrackGroups.resize(dwGroupCount);
	for (uint32_t g = 0; g < dwGroupCount; ++g)
	{
		CByteReader kGroup(c_rkView.c_pbyData + dwGroupOffset + uint64_t(g) * K4G_TRACK_GROUP_SIZE, K4G_TRACK_GROUP_SIZE);
		SK4GTrackGroupRecord& rkGroup = pkOut->vecTrackGroups[g];
		uint32_t dwGroupName = 0, dwPeriodic = 0, dwTrackCount = 0, dwTrackOffset = 0;
		kGroup.ReadU32(&dwGroupName);
		kGroup.ReadU32(&rkGroup.dwFlags);
		// Steps from byte 8 to byte 76 of the track group, where the loop translation starts.
		kGroup.Skip(68);
		ReadFloats(kGroup, rkGroup.afLoopTranslation, 3);
		kGroup.ReadU32(&dwPeriodic);
		// Read whatever dwPeriodic says, because the reader must move past these 48 bytes to reach
		// the track count.
		ReadFloats(kGroup, rkGroup.afPeriodicLoop, 12);
		kGroup.ReadU32(&dwTrackCount);
		kGroup.ReadU32(&dwTrackOffset);
		rkGroup.bPeriodicLoop = dwPeriodic != 0;
		if (!ReadString(c_rkView, dwGroupName, &rkGroup.strName))
			return RecordError(c_rkView, "ANIM", dwIndex, "track group name outside the image or not terminated");
		if (!ArrayInImage(c_rkView, dwTrackOffset, dwTrackCount, K4G_TRACK_SIZE))
			return RecordError(c_rkView, "ANIM", dwIndex, "transform track array outside the image");
		rkGroup.vecTracks.resize(dwTrackCount);
		for (uint32_t t = 0; t < dwTrackCount; ++t)
		{
			CByteReader kTrack(c_rkView.c_pbyData + dwTrackOffset + uint64_t(t) * K4G_TRACK_SIZE, K4G_TRACK_SIZE);
			SK4GTrackRecord& rkTrack = rkGroup.vecTracks[t];
			uint32_t dwBoneName = 0;
			kTrack.ReadU32(&dwBoneName);
			kTrack.ReadU32(&rkTrack.dwFlags);
			kTrack.ReadU32(&rkTrack.dwOrientation);
			kTrack.ReadU32(&rkTrack.dwPosition);
			kTrack.ReadU32(&rkTrack.dwScaleShear);
			if (!ReadString(c_rkView, dwBoneName, &rkTrack.strBoneName))
				return RecordError(c_rkView, "ANIM", dwIndex, "track bone name outside the image or not terminated");
			// All three curves are required and K4G_NONE is not excepted. A component that is not
			// animated has to name a curve without knots, which ReadK4GCurve accepts. Only the
			// indices are checked here; the curves' contents are checked when they are read.
			if (rkTrack.dwOrientation >= c_dwCurves || rkTrack.dwPosition >= c_dwCurves || rkTrack.dwScaleShear >= c_dwCurves)
				return RecordError(c_rkView, "ANIM", dwIndex, "curve index beyond the CURV chunk");
		}
	}
	return true;
}

bool ReadK4GCurve(const SK4GView& c_rkView, uint32_t dwIndex, SK4GCurveRecord* pkOut)
{
	*pkOut = SK4GCurveRecord();
	CByteReader kReader;
	if (!RecordReader(c_rkView, "CURV", dwIndex, K4G_CURVE_SIZE, &kReader))
		return false;
	uint8_t byUnused = 0;
	uint32_t dwKnotOffset = 0, dwControlOffset = 0;
	kReader.ReadU8(&pkOut->byFormat);
	kReader.ReadU8(&pkOut->byDimension);
	kReader.ReadU8(&pkOut->byDegree);
	kReader.ReadU8(&byUnused);
	kReader.ReadU32(&pkOut->dwKnotCount);
	kReader.ReadU32(&dwKnotOffset);
	kReader.ReadU32(&dwControlOffset);
	if (!pkOut->IsKnotted())
		return true;	// no curve: the component keeps its default
	// ArrayInImage would pass an empty array with any offset, and the pointers below would then be
	// built from an unchecked one. The test for dimension 0 guards the controls in the same way.
	if (pkOut->dwKnotCount == 0)
		return RecordError(c_rkView, "CURV", dwIndex, "curve without knots");
	if (pkOut->byDimension == 0)
		return RecordError(c_rkView, "CURV", dwIndex, "curve of dimension 0");
	if (!ArrayInImage(c_rkView, dwKnotOffset, pkOut->dwKnotCount, 4, true))
		return RecordError(c_rkView, "CURV", dwIndex, "knot array outside the image or unaligned");
	// One control point of byDimension floats for each knot: 5 knots of dimension 4 need 20
	// floats, 80 bytes.
	if (!ArrayInImage(c_rkView, dwControlOffset, uint64_t(pkOut->dwKnotCount) * pkOut->byDimension, 4, true))
		return RecordError(c_rkView, "CURV", dwIndex, "control array outside the image or unaligned");
	// Nothing is copied: both pointers lead into the view's buffer and are valid only while it
	// lives.
	pkOut->c_pfKnots    = reinterpret_cast<const float*>(c_rkView.c_pbyData + dwKnotOffset);
	pkOut->c_pfControls = reinterpret_cast<const float*>(c_rkView.c_pbyData + dwControlOffset);
	for (uint32_t i = 0; i < pkOut->dwKnotCount; ++i)
	{
		const float f = pkOut->c_pfKnots[i];
		// The negated range test also refuses NaN. Equal neighbours are allowed, so 0, 0.5, 0.5, 1
		// passes, and code dividing by a knot distance must expect 0.
		if (!(f >= -1.0e6f && f <= 1.0e6f) || (i > 0 && f < pkOut->c_pfKnots[i - 1]))
			return RecordError(c_rkView, "CURV", dwIndex, "knots not ascending times");
	}
	return true;
}

// ---------------------------------------------------------------------------------------------
// Container statistics

namespace
{
	// Running totals over all containers counted since the last reset. The two sets keep copies of
	// the arrays' bytes to recognise equal content across containers, so memory use grows with the
	// distinct content seen.
	struct SK4GStats
	{
		uint32_t uContainers = 0;
		uint64_t u64Animations = 0, u64Models = 0, u64Meshes = 0;
		uint64_t u64FileBytes = 0, u64Curves = 0, u64Constant = 0, u64Knots = 0;
		uint64_t u64KnotBytes = 0, u64KnotBytesUnique = 0, u64ControlBytes = 0, u64ControlBytesUnique = 0;
		uint64_t u64SkeletonBytes = 0;
		std::set<std::string> kKnotContents, kControlContents;
	};
	SK4GStats s_kStats;
	// Negative leaves the decision to the setting, 0 forces the statistics off and a positive
	// value forces them on.
	int       s_iStatsOverride = -1;

	bool IsStatsEnabled()
	{
		if (s_iStatsOverride >= 0)
			return s_iStatsOverride != 0;
		// Read once, on the first call that gets here; a later change of the setting has no effect
		// in the same run.
		static const bool s_bEnabled = Bgfx::ReadIntSetting("K4_K4G_STAT") != 0;
		return s_bEnabled;
	}

	double MegaBytes(uint64_t u64) { return double(u64) / 1048576.0; }
}

// Also clears the totals and the remembered contents, so counting starts from nothing. A negative
// value hands the decision back to the setting.
void SetK4GStatsEnabledForTest(int iEnabled)
{
	s_iStatsOverride = iEnabled;
	s_kStats = SK4GStats();
}

// True means that the container was counted, not that a line was logged. Containers without
// animations are left out of all totals.
bool LogK4GContainerStats(const SK4GView& c_rkView)
{
	if (!IsStatsEnabled() || c_rkView.GetCount("ANIM") == 0)
		return false;
	SK4GStats& s = s_kStats;
	// Offsets mean something only within one image, so these sets are local to the call, while the
	// content sets live in the shared totals.
	std::set<uint32_t> kKnotOffsets, kControlOffsets;
	const uint32_t c_dwCurves = c_rkView.GetCount("CURV");
	for (uint32_t i = 0; i < c_dwCurves; ++i)
	{
		SK4GCurveRecord kCurve;
		// A curve that fails its checks is skipped here, after ReadK4GCurve has logged it; the
		// rest of the container still counts.
		if (!ReadK4GCurve(c_rkView, i, &kCurve) || !kCurve.IsKnotted() || kCurve.dwKnotCount == 0)
			continue;
		++s.u64Curves;
		s.u64Knots += kCurve.dwKnotCount;
		const size_t c_uDim = kCurve.byDimension;
		// A curve with a single knot has nothing to compare and is not counted as constant, though
		// it does count as a curve.
		if (kCurve.dwKnotCount >= 2)
		{
			bool bConstant = true;
			// Equal as numbers (a negative zero equals zero); the content counts below stay byte-exact.
			for (uint32_t k = 1; k < kCurve.dwKnotCount && bConstant; ++k)
				bConstant = std::equal(kCurve.c_pfControls, kCurve.c_pfControls + c_uDim, kCurve.c_pfControls + k * c_uDim);
			s.u64Constant += bConstant ? 1 : 0;
		}
		const uint64_t c_u64KnotBytes = 4ull * kCurve.dwKnotCount, c_u64ControlBytes = 4ull * kCurve.dwKnotCount * c_uDim;
		// Subtracting the image start recovers the stored offset, which came from a 32-bit field
		// and so fits the cast.
		const uint32_t c_dwKnotOffset = uint32_t(reinterpret_cast<const uint8_t*>(kCurve.c_pfKnots) - c_rkView.c_pbyData);
		const uint32_t c_dwControlOffset = uint32_t(reinterpret_cast<const uint8_t*>(kCurve.c_pfControls) - c_rkView.c_pbyData);
		// Curves sharing one array add its bytes once: two curves with 10 knots at the same offset
		// add 40 bytes, not 80.
		if (kKnotOffsets.insert(c_dwKnotOffset).second)
			s.u64KnotBytes += c_u64KnotBytes;
		if (kControlOffsets.insert(c_dwControlOffset).second)
			s.u64ControlBytes += c_u64ControlBytes;
		// Compared by content over all containers, so an array repeated at another offset or in
		// another file adds nothing to the unique total.
		if (s.kKnotContents.emplace(reinterpret_cast<const char*>(kCurve.c_pfKnots), size_t(c_u64KnotBytes)).second)
			s.u64KnotBytesUnique += c_u64KnotBytes;
		if (s.kControlContents.emplace(reinterpret_cast<const char*>(kCurve.c_pfControls), size_t(c_u64ControlBytes)).second)
			s.u64ControlBytesUnique += c_u64ControlBytes;
	}
	uint64_t u64Skeleton = 0;
	for (uint32_t i = 0; i < c_rkView.GetCount("SKEL"); ++i)
	{
		std::vector<SK4GBone> vecBones;
		// Counts the bone records alone; the bones' names fall under the remainder in the log
		// line.
		if (ReadK4GSkeleton(c_rkView, i, &vecBones))
			u64Skeleton += uint64_t(K4G_BONE_SIZE) * vecBones.size();
	}
	s.u64SkeletonBytes += u64Skeleton;
	s.u64FileBytes += c_rkView.uSize;
	s.u64Animations += c_rkView.GetCount("ANIM");
	s.u64Models += c_rkView.GetCount("MODL");
	s.u64Meshes += c_rkView.GetCount("MESH");
	++s.uContainers;
	// Logs after containers 1 and 2, then at 50, 100 and so on, so that loading many files does
	// not flood the log.
	if (s.uContainers <= 2 || s.uContainers % 50 == 0)
	{
		const uint64_t c_u64Known = s.u64KnotBytes + s.u64ControlBytes + s.u64SkeletonBytes;
		// Held at 0 because the sums are unsigned: arrays that overlap at different offsets are
		// counted in full, so the known part could exceed the file bytes.
		const uint64_t c_u64Rest = s.u64FileBytes > c_u64Known ? s.u64FileBytes - c_u64Known : 0;
		TraceError("[K4G_STAT] %u animasyon dosyasi (%llu anim, %llu model, %llu mesh): dosya %.1f MB | egri %llu (sabit %llu), ort %.1f nokta | zaman noktasi %.1f MB (icerikce benzersiz %.1f) | kontrol %.1f MB (benzersiz %.1f) | iskelet %.1f MB | diger %.1f MB | son: %s",
		           s.uContainers, (unsigned long long)s.u64Animations, (unsigned long long)s.u64Models, (unsigned long long)s.u64Meshes,
		           MegaBytes(s.u64FileBytes), (unsigned long long)s.u64Curves, (unsigned long long)s.u64Constant,
		           s.u64Curves ? double(s.u64Knots) / double(s.u64Curves) : 0.0, MegaBytes(s.u64KnotBytes), MegaBytes(s.u64KnotBytesUnique),
		           MegaBytes(s.u64ControlBytes), MegaBytes(s.u64ControlBytesUnique), MegaBytes(s.u64SkeletonBytes), MegaBytes(c_u64Rest),
		           c_rkView.strFileName.c_str());
	}
	return true;
}
