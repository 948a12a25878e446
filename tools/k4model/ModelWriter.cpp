/*
 * Builds model containers: a group text is parsed into an SContainer, which is then flattened into
 * one byte image and saved. Inside the image, records refer to their data by byte offset from its
 * start, with NONE for absent data, while models, meshes and tracks name other records by their
 * index, so the order of the SContainer vectors matters. WriteContainer must collect the strings
 * first, reserve the header and chunk table next, then append the chunks in table order, and fill
 * in the header last. MakeTwoBoneStrip fills an SContainer in code instead of from text, and the
 * Patch functions overwrite single values in finished bytes.
 */
#include "tools/k4model/ModelWriter.h"

#include "base/TextFileLoader.h"
#include "tools/k4image/ImageWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace K4Model
{
	namespace
	{
		// Field sizes of the container, as its format lays them out.
		enum
		{
			// These are record sizes in bytes and must agree with the offsets written in
			// WriteContainer. A bone, for example, ends its inverse matrix at 76 + 64 = 140, and
			// the last 4 of its 144 bytes stay zero.
			HEADER = 64, ENTRY = 16, MODEL = 92, SKELETON = 16, BONE = 144, MESH = 68, MATERIAL = 24,
			ANIMATION = 32, CURVE = 16, BINDING = 28, GROUP = 12, TRACK_GROUP = 148, TRACK = 20,
		};

		// A growing, zero-filled byte buffer addressed by offset. Alloc may move the storage, so
		// callers hold offsets and never pointers into it. Bytes that no setter touches stay zero,
		// which is how the unwritten fields of a record get their value.
		class CImage
		{
		public:
			// Pads to a multiple of 4 before reserving, so the returned offset is aligned: at size
			// 66 two bytes are added and 68 is returned. A request for 0 bytes returns the aligned
			// end, which the next Alloc will return as well.
			uint32_t Alloc(size_t uBytes)
			{
				while (m_vec.size() % 4)
					m_vec.push_back(0);
				const uint32_t dw = uint32_t(m_vec.size());
				m_vec.resize(m_vec.size() + uBytes, 0);
				return dw;
			}
			// The setters copy with memcpy, so values land in the byte order of the machine
			// running the tool. They do not grow the buffer: the range must already have been
			// reserved with Alloc.
			void U32(uint32_t dwAt, uint32_t v)  { std::memcpy(&m_vec[dwAt], &v, 4); }
			void I32(uint32_t dwAt, int32_t v)   { std::memcpy(&m_vec[dwAt], &v, 4); }
			void U16(uint32_t dwAt, uint16_t v)  { std::memcpy(&m_vec[dwAt], &v, 2); }
			void U8(uint32_t dwAt, uint8_t v)    { m_vec[dwAt] = v; }
			void F32(uint32_t dwAt, float v)     { std::memcpy(&m_vec[dwAt], &v, 4); }
			// n counts floats, not bytes; Bytes below counts bytes.
			void Floats(uint32_t dwAt, const float* pf, size_t n) { std::memcpy(&m_vec[dwAt], pf, n * 4); }
			void Bytes(uint32_t dwAt, const void* pv, size_t n)   { std::memcpy(&m_vec[dwAt], pv, n); }
			uint32_t Size() const { return uint32_t(m_vec.size()); }
			// Handed out as a mutable reference so that WriteContainer can move the finished bytes
			// out.
			std::vector<uint8_t>& Vector() { return m_vec; }

		private:
			std::vector<uint8_t> m_vec;
		};

		// Strings are written once each, after the chunk table.
		class CStrings
		{
		public:
			// emplace leaves an existing entry alone, so a name used by many records takes up
			// space once.
			void Add(const std::string& c_str) { m_kMap.emplace(c_str, 0); }
			// Gives each collected string its offset and copies it with its terminating zero. The
			// map is sorted, so the layout depends on the set of strings and not on the order in
			// which they were added. "root" takes 5 bytes, and the next string starts 8 bytes
			// after it.
			void Place(CImage& rkImage)
			{
				for (auto& [c_str, rdw] : m_kMap)
				{
					rdw = rkImage.Alloc(c_str.size() + 1);
					rkImage.Bytes(rdw, c_str.c_str(), c_str.size() + 1);
				}
			}
			// Meaningful after Place has run; before that the offsets are 0. A string that was
			// never added makes at() throw, so a new string field must also be collected at the
			// top of WriteContainer.
			uint32_t At(const std::string& c_str) const { return m_kMap.at(c_str); }

		private:
			std::map<std::string, uint32_t> m_kMap;
		};

		// Row-vector 4x4 helpers for the bind matrices.
		void Multiply(const float* a, const float* b, float* pOut)
		{
			// The product is built in a local array, so pOut may be the same matrix as a or b.
			// With row vectors, a is applied first and b second.
			float r[16];
			for (int i = 0; i < 4; ++i)
				for (int j = 0; j < 4; ++j)
					r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
			std::memcpy(pOut, r, sizeof(r));
		}

		// Gauss-Jordan elimination on the matrix with the identity beside it: the row steps that
		// turn the left half into the identity turn the right half into the inverse. It works in
		// double to limit rounding. A singular matrix returns false and leaves pOut untouched.
		bool Invert(const float* m, float* pOut)
		{
			double a[4][8];
			for (int i = 0; i < 4; ++i)
				for (int j = 0; j < 8; ++j)
					a[i][j] = j < 4 ? m[i * 4 + j] : (j - 4 == i ? 1.0 : 0.0);
			for (int c = 0; c < 4; ++c)
			{
				// Takes the row with the largest entry in this column as pivot, so that a zero on
				// the diagonal does not stop a matrix that can still be inverted.
				int p = c;
				for (int r = c + 1; r < 4; ++r)
					if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
						p = r;
				if (std::fabs(a[p][c]) < 1e-12)
					return false;
				for (int j = 0; j < 8; ++j)
					std::swap(a[c][j], a[p][j]);
				// The divisor is copied first, since the loop overwrites a[c][c] with 1 on its way
				// through the row. The factor f below is copied for the same reason.
				const double d = a[c][c];
				for (int j = 0; j < 8; ++j)
					a[c][j] /= d;
				for (int r = 0; r < 4; ++r)
					if (r != c)
					{
						const double f = a[r][c];
						for (int j = 0; j < 8; ++j)
							a[r][j] -= f * a[c][j];
					}
			}
			for (int i = 0; i < 4; ++i)
				for (int j = 0; j < 4; ++j)
					pOut[i * 4 + j] = float(a[i][j + 4]);
			return true;
		}

		// Builds scale-shear, then rotation, then translation for row vectors, with the position
		// in the last row. The quaternion is x, y, z, w and must have unit length, as it is not
		// normalized here. A 90 degree turn about z, (0, 0, 0.707, 0.707), gives a first row of
		// about (0, 1, 0), so x turns towards y.
		void LocalMatrix(const SBone& c_rk, float* pOut)
		{
			const float x = c_rk.afOrientation[0], y = c_rk.afOrientation[1], z = c_rk.afOrientation[2], w = c_rk.afOrientation[3];
			const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w),
			                    2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
			                    2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
			const float* s = c_rk.afScaleShear;
			// The scale-shear matrix is read by columns, s[k * 3 + i], so its transpose is what
			// multiplies the rotation. For a plain diagonal scale this makes no difference; for
			// shear it does.
			for (int i = 0; i < 3; ++i)
				for (int j = 0; j < 3; ++j)
					pOut[i * 4 + j] = s[0 * 3 + i] * r[0 * 3 + j] + s[1 * 3 + i] * r[1 * 3 + j] + s[2 * 3 + i] * r[2 * 3 + j];
			pOut[3] = pOut[7] = pOut[11] = 0.0f;
			pOut[12] = c_rk.afPosition[0];
			pOut[13] = c_rk.afPosition[1];
			pOut[14] = c_rk.afPosition[2];
			pOut[15] = 1.0f;
		}

		// Writes the fields in the container's order, which is not that of the text: weights and
		// bones sit between position and normal. A skinned vertex has weights at 12, bones at 16,
		// normal at 20, UV at 32 and the second UV at 40, so it needs 40 or 48 bytes. A rigid one
		// needs 32 or 40.
		void WriteVertex(CImage& rk, uint32_t dwAt, const SVertex& c_rkV, bool bSkinned, bool bSecond)
		{
			rk.Floats(dwAt, c_rkV.afPosition, 3);
			uint32_t dw = dwAt + 12;
			if (bSkinned)
			{
				rk.Bytes(dw, c_rkV.abyWeights, 4);
				rk.Bytes(dw + 4, c_rkV.abyBones, 4);
				dw += 8;
			}
			rk.Floats(dw, c_rkV.afNormal, 3);
			rk.Floats(dw + 12, c_rkV.afUV, 2);
			if (bSecond)
				rk.Floats(dw + 20, c_rkV.afUV2, 2);
		}
	}

	// Lays the container out front to back in a single pass. An array of records is reserved as a
	// whole before the data they point to, so the records stay contiguous and can be found by
	// index. pkLayout may be null; otherwise it receives the offsets of the table, its entries and
	// the record arrays.
	std::vector<uint8_t> WriteContainer(const SContainer& c_rk, SLayout* pkLayout)
	{
		SLayout kLayout;
		CImage  kImage;
		CStrings kStrings;
		for (const SModel& m : c_rk.vecModels)
			kStrings.Add(m.strName);
		for (const SSkeleton& s : c_rk.vecSkeletons)
			for (const SBone& b : s.vecBones)
				kStrings.Add(b.strName);
		for (const SMesh& m : c_rk.vecMeshes)
		{
			kStrings.Add(m.strName);
			for (const SBinding& b : m.vecBindings)
				kStrings.Add(b.strBone);
		}
		for (const SMaterial& m : c_rk.vecMaterials)
			for (const std::string* p : {&m.strTexture1, &m.strTexture2, &m.strMatch1, &m.strMatch2})
				kStrings.Add(*p);
		for (const SAnimation& a : c_rk.vecAnimations)
		{
			kStrings.Add(a.strName);
			for (const STrackGroup& g : a.vecGroups)
			{
				kStrings.Add(g.strName);
				for (const STrack& t : g.vecTracks)
					kStrings.Add(t.strBone);
			}
		}

		// The order here must match the order of the Chunk calls below, because uTag simply counts
		// up through this list.
		std::vector<const char*> vecTags;
		if (c_rk.bWriteModelChunk)
			vecTags.insert(vecTags.end(), {"MODL", "SKEL", "MESH", "MATL"});
		if (c_rk.bWriteAnimChunk)
			vecTags.insert(vecTags.end(), {"ANIM", "CURV"});

		// The header has to be the first allocation so that it lies at offset 0, which puts the
		// table at 64. With all six tags the table takes 96 bytes and the strings begin at 160.
		kImage.Alloc(HEADER);
		kLayout.dwTableOffset = kImage.Alloc(ENTRY * vecTags.size());
		kStrings.Place(kImage);

		// An empty name is stored as NONE instead of an offset.
		auto Str = [&](const std::string& c_str) { return c_str.empty() ? uint32_t(NONE) : kStrings.At(c_str); };
		// Fills in one table entry: tag, array offset, record count and size. The size runs from
		// the array to the current end of the image, so this must be called after the last data of
		// the chunk is written and before the next chunk allocates.
		auto Chunk = [&](size_t uTag, uint32_t dwArray, uint32_t dwCount)
		{
			const uint32_t dwEntry = kLayout.dwTableOffset + uint32_t(ENTRY * uTag);
			kImage.Bytes(dwEntry, vecTags[uTag], 4);
			kImage.U32(dwEntry + 4, dwArray);
			kImage.U32(dwEntry + 8, dwCount);
			kImage.U32(dwEntry + 12, kImage.Size() - dwArray);
			kLayout.kMapEntryOffset[vecTags[uTag]] = dwEntry;
			kLayout.kMapArrayOffset[vecTags[uTag]] = dwArray;
		};
		auto U32Array = [&](const std::vector<uint32_t>& c_vec)
		{
			if (c_vec.empty())
				return uint32_t(NONE);
			const uint32_t dw = kImage.Alloc(4 * c_vec.size());
			for (size_t i = 0; i < c_vec.size(); ++i)
				kImage.U32(dw + uint32_t(4 * i), c_vec[i]);
			return dw;
		};

		size_t uTag = 0;
		if (c_rk.bWriteModelChunk)
		{
			// Whether each mesh carries the second texture set follows the first model naming it.
			std::vector<bool> vecSecond(c_rk.vecMeshes.size(), false);
			// Bit 8 in the components of one model that lists the mesh is enough, and a later
			// model without the bit does not clear it. Mesh indices beyond the list are skipped
			// here.
			for (const SModel& m : c_rk.vecModels)
				for (uint32_t dw : m.vecMeshes)
					if (dw < vecSecond.size() && (m.dwComponents & 8))
						vecSecond[dw] = true;

			uint32_t dwArray = kImage.Alloc(MODEL * c_rk.vecModels.size());
			for (size_t i = 0; i < c_rk.vecModels.size(); ++i)
			{
				const SModel& m = c_rk.vecModels[i];
				const uint32_t dw = dwArray + uint32_t(MODEL * i);
				kImage.U32(dw + 0, Str(m.strName));
				kImage.U32(dw + 4, m.dwSkeleton);
				kImage.U32(dw + 8, m.dwFlags);
				kImage.U32(dw + 12, m.dwComponents);
				// Bytes 16 to 83 of the model record are left at zero.
				kImage.U32(dw + 84, uint32_t(m.vecMeshes.size()));
				// U32Array grows the image before U32 runs, so the list lands behind the model
				// records while dw still points at the right one.
				kImage.U32(dw + 88, U32Array(m.vecMeshes));
			}
			Chunk(uTag++, dwArray, uint32_t(c_rk.vecModels.size()));

			dwArray = kImage.Alloc(SKELETON * c_rk.vecSkeletons.size());
			for (size_t i = 0; i < c_rk.vecSkeletons.size(); ++i)
			{
				const std::vector<SBone>& c_vecBones = c_rk.vecSkeletons[i].vecBones;
				const uint32_t dw = dwArray + uint32_t(SKELETON * i);
				const uint32_t dwBones = c_vecBones.empty() ? uint32_t(NONE) : kImage.Alloc(BONE * c_vecBones.size());
				kImage.U32(dw + 4, uint32_t(c_vecBones.size()));
				kImage.U32(dw + 8, dwBones);
				// World matrices are kept for the whole skeleton, because a child needs its
				// parent's.
				std::vector<float> vecWorld(16 * c_vecBones.size());
				for (size_t b = 0; b < c_vecBones.size(); ++b)
				{
					const SBone& c_rkBone = c_vecBones[b];
					const uint32_t dwBone = dwBones + uint32_t(BONE * b);
					float afLocal[16];
					LocalMatrix(c_rkBone, afLocal);
					// A parent is used when its index is smaller than the bone's own, since its
					// world matrix is then already known. So parents have to be listed before
					// their children; otherwise the bone's local matrix stands as its world
					// matrix.
					if (c_rkBone.iParent >= 0 && size_t(c_rkBone.iParent) < b)
						Multiply(afLocal, &vecWorld[16 * size_t(c_rkBone.iParent)], &vecWorld[16 * b]);
					else
						std::memcpy(&vecWorld[16 * b], afLocal, sizeof(afLocal));
					float afInverse[16];
					// An inverse given in the description of the bone takes precedence over the
					// computed one. A world matrix that cannot be inverted, such as one with zero
					// scale, is stored as all zeros. For a bone resting at (0, 10, 0) without
					// rotation, the computed inverse moves by (0, -10, 0).
					if (c_rkBone.bExplicitInverse)
						std::memcpy(afInverse, c_rkBone.afInverseWorld, sizeof(afInverse));
					else if (!Invert(&vecWorld[16 * b], afInverse))
						std::memset(afInverse, 0, sizeof(afInverse));
					kImage.U32(dwBone + 0, Str(c_rkBone.strName));
					kImage.I32(dwBone + 4, c_rkBone.iParent);
					kImage.U32(dwBone + 8, c_rkBone.dwFlags);
					kImage.Floats(dwBone + 12, c_rkBone.afPosition, 3);
					kImage.Floats(dwBone + 24, c_rkBone.afOrientation, 4);
					kImage.Floats(dwBone + 40, c_rkBone.afScaleShear, 9);
					kImage.Floats(dwBone + 76, afInverse, 16);
				}
			}
			Chunk(uTag++, dwArray, uint32_t(c_rk.vecSkeletons.size()));

			dwArray = kImage.Alloc(MESH * c_rk.vecMeshes.size());
			for (size_t i = 0; i < c_rk.vecMeshes.size(); ++i)
			{
				const SMesh& m = c_rk.vecMeshes[i];
				const uint32_t dw = dwArray + uint32_t(MESH * i);
				// An explicit stride wins; otherwise it is 40 for skinned and 32 for rigid
				// vertices, plus 8 when the mesh has the second texture set.
				const uint32_t dwStride = m.dwStride ? m.dwStride : (m.bSkinned ? 40u : 32u) + (vecSecond[i] ? 8u : 0u);
				const uint32_t dwVertices = m.vecVertices.empty() ? uint32_t(NONE) : kImage.Alloc(size_t(dwStride) * m.vecVertices.size());
				// The second UV is written when the stride has room for it, so a smaller explicit
				// stride drops it instead of running into the next vertex.
				for (size_t v = 0; v < m.vecVertices.size(); ++v)
					WriteVertex(kImage, dwVertices + uint32_t(dwStride * v), m.vecVertices[v], m.bSkinned, vecSecond[i] && dwStride >= (m.bSkinned ? 48u : 40u));
				const uint32_t dwIndices = m.vecIndices.empty() ? uint32_t(NONE) : kImage.Alloc(2 * m.vecIndices.size());
				for (size_t k = 0; k < m.vecIndices.size(); ++k)
					kImage.U16(dwIndices + uint32_t(2 * k), m.vecIndices[k]);
				std::vector<SGroup> vecGroups = m.vecGroups;
				// A mesh with indices but no groups gets one group that draws it whole with
				// material slot 0: 12 indices become triangles 0 to 3.
				if (vecGroups.empty() && !m.vecIndices.empty())
					vecGroups.push_back({0, 0, uint32_t(m.vecIndices.size() / 3)});
				const uint32_t dwGroups = vecGroups.empty() ? uint32_t(NONE) : kImage.Alloc(GROUP * vecGroups.size());
				for (size_t g = 0; g < vecGroups.size(); ++g)
				{
					kImage.U32(dwGroups + uint32_t(GROUP * g), vecGroups[g].dwSlot);
					kImage.U32(dwGroups + uint32_t(GROUP * g) + 4, vecGroups[g].dwFirstTriangle);
					kImage.U32(dwGroups + uint32_t(GROUP * g) + 8, vecGroups[g].dwTriangleCount);
				}
				const uint32_t dwMaterials = U32Array(m.vecMaterials);
				const uint32_t dwBindings = m.vecBindings.empty() ? uint32_t(NONE) : kImage.Alloc(BINDING * m.vecBindings.size());
				// A binding is the bone's name followed by the low corner at 4 and the high corner
				// at 16, 28 bytes in all.
				for (size_t b = 0; b < m.vecBindings.size(); ++b)
				{
					const uint32_t dwB = dwBindings + uint32_t(BINDING * b);
					kImage.U32(dwB, Str(m.vecBindings[b].strBone));
					kImage.Floats(dwB + 4, m.vecBindings[b].afMin, 3);
					kImage.Floats(dwB + 16, m.vecBindings[b].afMax, 3);
				}
				// The record is filled in last, once the offsets of its data are known. Bytes 8 to
				// 11 and 56 to 63 stay zero.
				kImage.U32(dw + 0, Str(m.strName));
				kImage.U32(dw + 4, m.bSkinned ? 1 : 0);
				kImage.U32(dw + 12, dwStride);
				kImage.U32(dw + 16, uint32_t(m.vecVertices.size()));
				kImage.U32(dw + 20, dwVertices);
				kImage.U32(dw + 24, uint32_t(m.vecIndices.size()));
				kImage.U32(dw + 28, dwIndices);
				kImage.U32(dw + 32, uint32_t(vecGroups.size()));
				kImage.U32(dw + 36, dwGroups);
				kImage.U32(dw + 40, uint32_t(m.vecMaterials.size()));
				kImage.U32(dw + 44, dwMaterials);
				kImage.U32(dw + 48, uint32_t(m.vecBindings.size()));
				kImage.U32(dw + 52, dwBindings);
				kImage.U32(dw + 64, m.dwFlags);
			}
			Chunk(uTag++, dwArray, uint32_t(c_rk.vecMeshes.size()));

			dwArray = kImage.Alloc(MATERIAL * c_rk.vecMaterials.size());
			for (size_t i = 0; i < c_rk.vecMaterials.size(); ++i)
			{
				const SMaterial& m = c_rk.vecMaterials[i];
				const uint32_t dw = dwArray + uint32_t(MATERIAL * i);
				// The first 4 bytes of a material record stay zero; the names start at 4.
				kImage.U32(dw + 4, Str(m.strTexture1));
				kImage.U32(dw + 8, Str(m.strTexture2));
				kImage.U32(dw + 12, Str(m.strMatch1));
				kImage.U32(dw + 16, Str(m.strMatch2));
				kImage.U32(dw + 20, m.dwFlags);
			}
			Chunk(uTag++, dwArray, uint32_t(c_rk.vecMaterials.size()));
		}

		if (c_rk.bWriteAnimChunk)
		{
			uint32_t dwArray = kImage.Alloc(ANIMATION * c_rk.vecAnimations.size());
			for (size_t i = 0; i < c_rk.vecAnimations.size(); ++i)
			{
				const SAnimation& a = c_rk.vecAnimations[i];
				const uint32_t dw = dwArray + uint32_t(ANIMATION * i);
				// The group array is reserved before the tracks, so the groups of one animation
				// lie together and the tracks of each follow behind them.
				const uint32_t dwGroups = a.vecGroups.empty() ? uint32_t(NONE) : kImage.Alloc(TRACK_GROUP * a.vecGroups.size());
				for (size_t g = 0; g < a.vecGroups.size(); ++g)
				{
					const STrackGroup& c_rkGroup = a.vecGroups[g];
					const uint32_t dwG = dwGroups + uint32_t(TRACK_GROUP * g);
					const uint32_t dwTracks = c_rkGroup.vecTracks.empty() ? uint32_t(NONE) : kImage.Alloc(TRACK * c_rkGroup.vecTracks.size());
					for (size_t t = 0; t < c_rkGroup.vecTracks.size(); ++t)
					{
						const STrack& c_rkTrack = c_rkGroup.vecTracks[t];
						const uint32_t dwT = dwTracks + uint32_t(TRACK * t);
						// The record order is bone, flags, orientation, position, scale-shear,
						// while the text lists the flags last. The three curve values are written
						// as given, without a check against the curve list.
						kImage.U32(dwT, Str(c_rkTrack.strBone));
						kImage.U32(dwT + 4, c_rkTrack.dwFlags);
						kImage.U32(dwT + 8, c_rkTrack.dwOrientation);
						kImage.U32(dwT + 12, c_rkTrack.dwPosition);
						kImage.U32(dwT + 16, c_rkTrack.dwScaleShear);
					}
					kImage.U32(dwG, Str(c_rkGroup.strName));
					kImage.U32(dwG + 4, c_rkGroup.dwFlags);
					// Bytes 8 to 75 of the group stay zero. The loop translation fills 76 to 87,
					// the periodic flag 88 to 91 and its twelve floats 92 to 139.
					kImage.Floats(dwG + 76, c_rkGroup.afLoopTranslation, 3);
					kImage.U32(dwG + 88, c_rkGroup.bPeriodicLoop ? 1 : 0);
					kImage.Floats(dwG + 92, c_rkGroup.afPeriodicLoop, 12);
					kImage.U32(dwG + 140, uint32_t(c_rkGroup.vecTracks.size()));
					kImage.U32(dwG + 144, dwTracks);
				}
				kImage.U32(dw, Str(a.strName));
				kImage.F32(dw + 4, a.fDuration);
				kImage.U32(dw + 24, uint32_t(a.vecGroups.size()));
				kImage.U32(dw + 28, dwGroups);
			}
			Chunk(uTag++, dwArray, uint32_t(c_rk.vecAnimations.size()));

			dwArray = kImage.Alloc(CURVE * c_rk.vecCurves.size());
			// Remembers where the knots of each finished curve lie, so that a later curve can
			// point at the same floats instead of storing them again.
			std::vector<uint32_t> vecKnotOffsets(c_rk.vecCurves.size(), NONE);
			for (size_t i = 0; i < c_rk.vecCurves.size(); ++i)
			{
				const SCurve& c = c_rk.vecCurves[i];
				const uint32_t dw = dwArray + uint32_t(CURVE * i);
				uint32_t dwKnots = NONE;
				// Sharing works with an earlier curve alone, as a later one has no offset yet. In
				// that case the curve falls back to its own knots, or to NONE if it has none.
				if (c.iShareKnotsOf >= 0 && size_t(c.iShareKnotsOf) < i)
					dwKnots = vecKnotOffsets[size_t(c.iShareKnotsOf)];
				else if (!c.vecKnots.empty())
				{
					dwKnots = kImage.Alloc(4 * c.vecKnots.size());
					kImage.Floats(dwKnots, c.vecKnots.data(), c.vecKnots.size());
				}
				vecKnotOffsets[i] = dwKnots;
				uint32_t dwControls = NONE;
				if (!c.vecControls.empty())
				{
					dwControls = kImage.Alloc(4 * c.vecControls.size());
					kImage.Floats(dwControls, c.vecControls.data(), c.vecControls.size());
				}
				// The count uses the same test as the offset above; change the two together, or
				// the count would describe a different list from the one pointed at.
				const size_t c_uKnots = c.iShareKnotsOf >= 0 && size_t(c.iShareKnotsOf) < i ? c_rk.vecCurves[size_t(c.iShareKnotsOf)].vecKnots.size() : c.vecKnots.size();
				kImage.U8(dw, c.byFormat);
				kImage.U8(dw + 1, c.byDimension);
				kImage.U8(dw + 2, c.byDegree);
				kImage.U32(dw + 4, uint32_t(c_uKnots));
				kImage.U32(dw + 8, dwKnots);
				kImage.U32(dw + 12, dwControls);
			}
			Chunk(uTag++, dwArray, uint32_t(c_rk.vecCurves.size()));
		}

		// The header waits until here because the total size is known only after the last chunk.
		kImage.Bytes(0, "K4G1", 4);
		kImage.U16(4, 1);
		kImage.U32(8, kImage.Size());
		kImage.U32(12, uint32_t(vecTags.size()));
		kImage.U32(16, kLayout.dwTableOffset);
		if (pkLayout)
			*pkLayout = kLayout;
		// The image is local and no longer needed, so its bytes are moved out and not copied.
		return std::move(kImage.Vector());
	}

	// Writes beside the target and then renames, so a failed write does not leave half a container
	// under the final name. False means that the write or the rename failed; the temporary file
	// may then remain.
	bool WriteContainerFile(const std::string& c_strPath, const SContainer& c_rkContainer)
	{
		const std::vector<uint8_t> c_vec = WriteContainer(c_rkContainer);
		const std::string c_strTemp = c_strPath + ".tmp";
		{
			// The inner scope closes the stream, and so flushes it, before the rename. A stream
			// that did not open fails the write as well, so one test covers both.
			std::ofstream kOut(c_strTemp, std::ios::binary | std::ios::trunc);
			if (!kOut.write(reinterpret_cast<const char*>(c_vec.data()), std::streamsize(c_vec.size())))
				return false;
		}
		return std::rename(c_strTemp.c_str(), c_strPath.c_str()) == 0;
	}

	// at() checks the last of the four bytes and throws if it lies past the end; stepping back 3
	// gives the start. Offset 8 checks byte 11 and writes 8 to 11.
	void PatchU32(std::vector<uint8_t>& rvec, uint32_t dwOffset, uint32_t dwValue) { std::memcpy(&rvec.at(dwOffset + 3) - 3, &dwValue, 4); }
	void PatchU8(std::vector<uint8_t>& rvec, uint32_t dwOffset, uint8_t byValue)   { rvec.at(dwOffset) = byValue; }
	void PatchFloat(std::vector<uint8_t>& rvec, uint32_t dwOffset, float fValue)   { std::memcpy(&rvec.at(dwOffset + 3) - 3, &fValue, 4); }

	// -----------------------------------------------------------------------------------------
	// The group-text description

	namespace
	{
		// Fills in n values or none: with the key absent or too few tokens it returns false and
		// leaves pf alone, so callers can set defaults beforehand. Extra tokens are ignored, and a
		// token that is not a number reads as 0.
		bool Floats(const CTextFileLoader& c_rk, const char* c_szKey, float* pf, size_t n)
		{
			const TTokenVector* pk = nullptr;
			if (!c_rk.GetTokenVector(c_szKey, &pk) || pk->size() < n)
				return false;
			for (size_t i = 0; i < n; ++i)
				pf[i] = std::strtof((*pk)[i].c_str(), nullptr);
			return true;
		}
		// An absent key gives an empty list, which callers cannot tell from an empty one. Every
		// token yields a value, so the size can be checked against the expected count.
		std::vector<float> FloatList(const CTextFileLoader& c_rk, const char* c_szKey)
		{
			std::vector<float> vec;
			const TTokenVector* pk = nullptr;
			if (c_rk.GetTokenVector(c_szKey, &pk))
				for (const std::string& s : *pk)
					vec.push_back(std::strtof(s.c_str(), nullptr));
			return vec;
		}
		// Base 0 lets the text choose the notation: 0x10 is 16, and 010 is octal and gives 8.
		std::vector<uint32_t> UIntList(const CTextFileLoader& c_rk, const char* c_szKey)
		{
			std::vector<uint32_t> vec;
			const TTokenVector* pk = nullptr;
			if (c_rk.GetTokenVector(c_szKey, &pk))
				for (const std::string& s : *pk)
					vec.push_back(uint32_t(std::strtoul(s.c_str(), nullptr, 0)));
			return vec;
		}
		uint32_t UInt(const CTextFileLoader& c_rk, const char* c_szKey, uint32_t dwDefault)
		{
			std::string str;
			return c_rk.GetTokenString(c_szKey, &str) ? uint32_t(std::strtoul(str.c_str(), nullptr, 0)) : dwDefault;
		}
		std::string Text(const CTextFileLoader& c_rk, const char* c_szKey)
		{
			std::string str;
			c_rk.GetTokenString(c_szKey, &str);
			return str;
		}

		// Writes a small checkerboard picture at once, while the description is still being
		// parsed. The size is 4 by 4 and the colour opaque white when the keys are absent.
		bool ParseTexture(const CTextFileLoader& c_rk, const std::string& c_strFolder, std::string* pstrError)
		{
			const std::string c_strFile = Text(c_rk, "file");
			float afSize[2] = {4, 4};
			Floats(c_rk, "size", afSize, 2);
			const uint32_t c_dwColor = UInt(c_rk, "color", 0xFFFFFFFF);
			EImageWriteFormat eFormat = IMAGE_WRITE_TGA;
			// The length is tested first because size() - 3 would wrap around for a shorter name.
			if (c_strFile.size() < 4 || !FormatFromName(c_strFile.substr(c_strFile.size() - 3), &eFormat))
			{
				*pstrError = "texture " + c_strFile + ": name must end in .tga or .png";
				return false;
			}
			SRGBAImage kImage{uint32_t(afSize[0]), uint32_t(afSize[1])};
			// Texels with x + y odd get the colour, the others half its red, green and blue with
			// the alpha kept. The mask removes the bit that the shift carries from one channel
			// into the next: 0xFFFF8040 becomes 0xFF7F4020.
			for (uint32_t y = 0; y < kImage.uHeight; ++y)
				for (uint32_t x = 0; x < kImage.uWidth; ++x)
					kImage.Set(x, y, ((x + y) & 1) ? c_dwColor : (c_dwColor & 0xFF000000u) | ((c_dwColor >> 1) & 0x7F7F7F));
			if (!WriteImageFile(c_strFolder + c_strFile, kImage, eFormat))
			{
				*pstrError = "texture " + c_strFile + ": cannot write";
				return false;
			}
			return true;
		}

		// Reads one mesh at the loader's current group. dwComponents comes from the model that
		// uses the mesh and decides how many numbers make up a vertex, so it must be known
		// beforehand. On failure pk is left partly filled and pstrError names the mesh.
		bool ParseMesh(const CTextFileLoader& c_rk, SMesh* pk, uint32_t dwComponents, std::string* pstrError)
		{
			pk->strName  = Text(c_rk, "name");
			pk->bSkinned = UInt(c_rk, "skinned", 0) != 0;
			pk->dwFlags  = UInt(c_rk, "flags", 0);
			const bool c_bSecond = (dwComponents & 8) != 0;
			// Position, normal and UV make 8 values, the second UV adds 2, and four bone and
			// weight pairs add 8, so a vertex takes 8, 10, 16 or 18.
			const size_t c_uPer = 8 + (c_bSecond ? 2 : 0) + (pk->bSkinned ? 8 : 0);
			const std::vector<float> c_vec = FloatList(c_rk, "vertices");
			// Whole vertices are required, as the loop below copies c_uPer values at a time and
			// would read past the end of a partial one. An empty list passes and gives a mesh
			// without vertices.
			if (c_vec.size() % c_uPer)
			{
				*pstrError = "mesh " + pk->strName + ": vertex list is not " + std::to_string(c_uPer) + " values a vertex";
				return false;
			}
			for (size_t i = 0; i < c_vec.size(); i += c_uPer)
			{
				SVertex v;
				const float* p = &c_vec[i];
				std::memcpy(v.afPosition, p, 12);
				std::memcpy(v.afNormal, p + 3, 12);
				std::memcpy(v.afUV, p + 6, 8);
				// k is where the bone and weight pairs start: 8, or 10 behind a second UV.
				size_t k = 8;
				if (c_bSecond)
				{
					std::memcpy(v.afUV2, p + 8, 8);
					k = 10;
				}
				if (pk->bSkinned)
					for (int j = 0; j < 4; ++j)
					{
						// Bone comes before weight in each pair. Both are stored as bytes, so the
						// text must keep them within 0 to 255, where 255 is full weight.
						v.abyBones[j]   = uint8_t(p[k + 2 * size_t(j)]);
						v.abyWeights[j] = uint8_t(p[k + 2 * size_t(j) + 1]);
					}
				pk->vecVertices.push_back(v);
			}
			// Indices are cut to 16 bits, so 65537 would become 1; a mesh can address vertices 0
			// to 65535.
			for (uint32_t dw : UIntList(c_rk, "indices"))
				pk->vecIndices.push_back(uint16_t(dw));
			pk->vecMaterials = UIntList(c_rk, "materials");
			const std::vector<uint32_t> c_vecGroups = UIntList(c_rk, "groups");
			// Three numbers make a group: slot, first triangle and triangle count. One or two left
			// over at the end are ignored.
			for (size_t i = 0; i + 2 < c_vecGroups.size(); i += 3)
				pk->vecGroups.push_back({c_vecGroups[i], c_vecGroups[i + 1], c_vecGroups[i + 2]});
			const TTokenVector* pkBindings = nullptr;
			if (c_rk.GetTokenVector("bindings", &pkBindings))
			{
				if (pkBindings->size() % 7)
				{
					*pstrError = "mesh " + pk->strName + ": a binding is a bone name and six box values";
					return false;
				}
				for (size_t i = 0; i < pkBindings->size(); i += 7)
				{
					SBinding b;
					b.strBone = (*pkBindings)[i];
					for (int j = 0; j < 3; ++j)
					{
						b.afMin[j] = std::strtof((*pkBindings)[i + 1 + size_t(j)].c_str(), nullptr);
						b.afMax[j] = std::strtof((*pkBindings)[i + 4 + size_t(j)].c_str(), nullptr);
					}
					pk->vecBindings.push_back(b);
				}
			}
			// A skinned vertex's bones index the mesh's own bindings: one beyond them would leave
			// the vertex unweighted (drawn at the model's origin).
			if (pk->bSkinned)
				for (size_t i = 0; i < pk->vecVertices.size(); ++i)
					for (int j = 0; j < 4; ++j)
						if (pk->vecVertices[i].abyWeights[j] != 0 && pk->vecVertices[i].abyBones[j] >= pk->vecBindings.size())
						{
							*pstrError = "mesh " + pk->strName + ": vertex " + std::to_string(i) + " names binding " +
							             std::to_string(pk->vecVertices[i].abyBones[j]) + " of " + std::to_string(pk->vecBindings.size());
							return false;
						}
			return true;
		}
	}

	// Groups at the top: skeletonNN (with boneNN groups), materialNN, meshNN, modelNN, curveNN,
	// animationNN (with trackgroupNN groups), textureNN (small pictures written beside the output).
	bool ParseDescription(const std::string& c_strText, const std::string& c_strFolder, SContainer* pkOut, std::string* pstrError)
	{
		*pkOut = SContainer();
		// The loader works as a cursor: queries apply to the current group, so each step down into
		// a child must be matched by SetParentNode, or the following indices would count inside
		// the wrong group.
		CTextFileLoader kLoader;
		if (!kLoader.LoadFromMemory("description", c_strText.data(), uint32_t(c_strText.size())))
		{
			*pstrError = "the description's groups do not close";
			return false;
		}
		// Mesh vertices depend on their model's components: models are read first.
		std::vector<std::pair<std::string, uint32_t>> vecNodes;
		for (uint32_t i = 0; i < kLoader.GetChildNodeCount(); ++i)
		{
			kLoader.SetChildNodeByIndex(i);
			std::string strName;
			kLoader.GetCurrentNodeName(&strName);
			vecNodes.emplace_back(strName, i);
			kLoader.SetParentNode();
		}
		// Searching backwards from position 0 can match at the start alone, so this is a prefix
		// test: "mesh01" is a mesh. A new kind of group must not begin with an existing kind's
		// name.
		auto Kind = [](const std::string& c_str, const char* c_szPrefix) { return c_str.rfind(c_szPrefix, 0) == 0; };
		std::map<uint32_t, uint32_t> kMapMeshComponents;
		for (auto& [c_strName, dwIndex] : vecNodes)
		{
			if (!Kind(c_strName, "model"))
				continue;
			kLoader.SetChildNodeByIndex(dwIndex);
			SModel m;
			m.strName      = Text(kLoader, "name");
			// Without the key the model uses skeleton 0, the first one read.
			m.dwSkeleton   = UInt(kLoader, "skeleton", 0);
			m.dwFlags      = UInt(kLoader, "flags", 0);
			// The default 7 lacks bit 8, so there is no second texture set unless the text asks
			// for it.
			m.dwComponents = UInt(kLoader, "components", 7);
			m.vecMeshes    = UIntList(kLoader, "meshes");
			// emplace keeps the first entry, so the first model that names a mesh decides how its
			// vertices are read.
			for (uint32_t dw : m.vecMeshes)
				kMapMeshComponents.emplace(dw, m.dwComponents);
			pkOut->vecModels.push_back(m);
			kLoader.SetParentNode();
		}
		// The second pass handles the remaining kinds; model groups match no branch and are just
		// stepped through. Records are numbered by their order within a kind, not by the digits in
		// the group name: the first mesh group read is mesh 0 even if it is called mesh05.
		for (auto& [c_strName, dwIndex] : vecNodes)
		{
			kLoader.SetChildNodeByIndex(dwIndex);
			bool bOk = true;
			if (Kind(c_strName, "skeleton"))
			{
				SSkeleton s;
				// Every child group is taken as a bone, whatever its name. The parent is the
				// number of a bone in this skeleton, or -1 for a root when the key is absent;
				// vectors that are not given keep the defaults of SBone.
				for (uint32_t b = 0; b < kLoader.GetChildNodeCount(); ++b)
				{
					kLoader.SetChildNodeByIndex(b);
					SBone kBone;
					kBone.strName = Text(kLoader, "name");
					std::string strParent;
					kBone.iParent = kLoader.GetTokenString("parent", &strParent) ? std::atoi(strParent.c_str()) : -1;
					Floats(kLoader, "position", kBone.afPosition, 3);
					Floats(kLoader, "orientation", kBone.afOrientation, 4);
					Floats(kLoader, "scaleshear", kBone.afScaleShear, 9);
					s.vecBones.push_back(kBone);
					kLoader.SetParentNode();
				}
				pkOut->vecSkeletons.push_back(s);
			}
			else if (Kind(c_strName, "material"))
			{
				SMaterial m;
				m.strTexture1 = Text(kLoader, "texture1");
				m.strTexture2 = Text(kLoader, "texture2");
				m.strMatch1   = Text(kLoader, "match1");
				m.strMatch2   = Text(kLoader, "match2");
				// Match names that are left out follow the texture names.
				if (m.strMatch1.empty())
					m.strMatch1 = m.strTexture1;
				if (m.strMatch2.empty())
					m.strMatch2 = m.strTexture2;
				m.dwFlags = UInt(kLoader, "twosided", 0) ? 1u : 0u;
				pkOut->vecMaterials.push_back(m);
			}
			else if (Kind(c_strName, "mesh"))
			{
				SMesh m;
				// The index this mesh is about to get, taken before it is appended, since the
				// models refer to it by that number.
				const uint32_t c_dwMesh = uint32_t(pkOut->vecMeshes.size());
				bOk = ParseMesh(kLoader, &m, kMapMeshComponents.count(c_dwMesh) ? kMapMeshComponents[c_dwMesh] : 7u, pstrError);
				pkOut->vecMeshes.push_back(m);
			}
			else if (Kind(c_strName, "curve"))
			{
				SCurve c;
				c.byDimension = uint8_t(UInt(kLoader, "dimension", 3));
				c.byDegree    = uint8_t(UInt(kLoader, "degree", 1));
				c.byFormat    = uint8_t(UInt(kLoader, "format", 1));
				c.vecKnots    = FloatList(kLoader, "knots");
				c.vecControls = FloatList(kLoader, "controls");
				// One control value per knot and dimension: 2 knots of dimension 4 need 8
				// controls. WriteContainer stores no control count, so a mismatch has to be caught
				// here.
				if (c.vecControls.size() != c.vecKnots.size() * c.byDimension)
				{
					*pstrError = c_strName + ": controls must be knots x dimension values";
					bOk = false;
				}
				pkOut->vecCurves.push_back(c);
			}
			else if (Kind(c_strName, "animation"))
			{
				SAnimation a;
				a.strName = Text(kLoader, "name");
				std::string strDuration;
				if (kLoader.GetTokenString("duration", &strDuration))
					a.fDuration = std::strtof(strDuration.c_str(), nullptr);
				// As with bones, every child group counts as a track group.
				for (uint32_t g = 0; g < kLoader.GetChildNodeCount(); ++g)
				{
					kLoader.SetChildNodeByIndex(g);
					STrackGroup kGroup;
					kGroup.strName = Text(kLoader, "name");
					kGroup.dwFlags = UInt(kLoader, "flags", 0);
					Floats(kLoader, "looptranslation", kGroup.afLoopTranslation, 3);
					// The flag is set by the presence of all twelve numbers; fewer leave it off.
					kGroup.bPeriodicLoop = Floats(kLoader, "periodicloop", kGroup.afPeriodicLoop, 12);
					const TTokenVector* pkTracks = nullptr;
					// Five tokens make a track: bone, orientation, position, scale-shear and
					// flags. An incomplete one at the end is ignored.
					if (kLoader.GetTokenVector("tracks", &pkTracks))
						for (size_t t = 0; t + 5 <= pkTracks->size(); t += 5)
						{
							STrack kTrack;
							kTrack.strBone       = (*pkTracks)[t];
							kTrack.dwOrientation = uint32_t(std::strtoul((*pkTracks)[t + 1].c_str(), nullptr, 0));
							kTrack.dwPosition    = uint32_t(std::strtoul((*pkTracks)[t + 2].c_str(), nullptr, 0));
							kTrack.dwScaleShear  = uint32_t(std::strtoul((*pkTracks)[t + 3].c_str(), nullptr, 0));
							kTrack.dwFlags       = uint32_t(std::strtoul((*pkTracks)[t + 4].c_str(), nullptr, 0));
							kGroup.vecTracks.push_back(kTrack);
						}
					a.vecGroups.push_back(kGroup);
					kLoader.SetParentNode();
				}
				pkOut->vecAnimations.push_back(a);
			}
			else if (Kind(c_strName, "texture"))
				bOk = ParseTexture(kLoader, c_strFolder, pstrError);
			// The cursor goes back up before the result is looked at, so success and failure leave
			// it at the same level.
			kLoader.SetParentNode();
			if (!bOk)
				return false;
		}
		// Skeletons and materials go out together with models or meshes, and curves together with
		// animations. Curves without an animation are therefore parsed but not written.
		pkOut->bWriteModelChunk = !pkOut->vecModels.empty() || !pkOut->vecMeshes.empty();
		pkOut->bWriteAnimChunk  = !pkOut->vecAnimations.empty();
		return true;
	}

	// Builds a complete small container in code: a skinned strip on two bones with a one-second
	// bend. The parts refer to each other by index, so the order of the push_back calls is part of
	// the data.
	SContainer MakeTwoBoneStrip(const std::string& c_strTexture)
	{
		SContainer k;
		SSkeleton s;
		SBone root, tip;
		root.strName = "root";
		tip.strName = "tip";
		tip.iParent = 0;
		tip.afPosition[1] = 10.0f;
		s.vecBones = {root, tip};
		k.vecSkeletons.push_back(s);

		SMaterial kMaterial;
		kMaterial.strTexture1 = kMaterial.strMatch1 = c_strTexture;
		k.vecMaterials.push_back(kMaterial);

		// A strip of 3 rows of 2 vertices along y: the bottom row on the root, the top on the tip,
		// the middle halfway.
		SMesh m;
		m.strName = "strip";
		m.bSkinned = true;
		// Vertices are numbered row * 2 + col, at heights 0, 10 and 20, which the index list below
		// relies on.
		for (int row = 0; row < 3; ++row)
			for (int col = 0; col < 2; ++col)
			{
				SVertex v;
				v.afPosition[0] = col ? 2.0f : -2.0f;
				v.afPosition[1] = 10.0f * float(row);
				v.afUV[0] = float(col);
				v.afUV[1] = float(row) / 2.0f;
				// Bone numbers index the bindings: 0 is root, 1 is tip. The middle row shares its
				// weight as 128 and 127, because the two must add up to 255.
				v.abyBones[0] = row == 2 ? 1 : 0;
				v.abyBones[1] = 1;
				v.abyWeights[0] = row == 1 ? 128 : 255;
				v.abyWeights[1] = row == 1 ? 127 : 0;
				m.vecVertices.push_back(v);
			}
		// Four triangles, two for each step between rows: 0 1 2 and 2 1 3 below, 2 3 4 and 4 3 5
		// above.
		m.vecIndices = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
		m.vecMaterials = {0};
		m.vecBindings = {{"root", {-2, -1, -1}, {2, 10, 1}}, {"tip", {-2, -10, -1}, {2, 10, 1}}};
		k.vecMeshes.push_back(m);

		SModel kModel;
		kModel.strName = "strip";
		kModel.vecMeshes = {0};
		k.vecModels.push_back(kModel);

		// The tip turns about z from 0 to 90 degrees over one second, linearly.
		SCurve kTurn;
		kTurn.byDimension = 4;
		kTurn.byDegree = 1;
		kTurn.vecKnots = {0.0f, 1.0f};
		// A quaternion holds the sine and cosine of half the angle. For 90 degrees both are
		// sqrt(0.5), so the controls are the identity at 0 s and (0, 0, 0.707, 0.707) at 1 s.
		const float c_fHalf = std::sqrt(0.5f);
		kTurn.vecControls = {0, 0, 0, 1, 0, 0, c_fHalf, c_fHalf};
		k.vecCurves.push_back(kTurn);
		SCurve kStill;
		kStill.byDimension = 3;
		kStill.byDegree = 0;
		kStill.vecKnots = {0.0f};
		// The constant position repeats the tip's rest offset, so the tip turns in place.
		kStill.vecControls = {0, 10, 0};
		k.vecCurves.push_back(kStill);
		SCurve kNone;
		// A curve without knots or controls; both of its offsets are written as NONE.
		kNone.byFormat = 0;
		kNone.byDimension = 9;
		k.vecCurves.push_back(kNone);

		SAnimation a;
		a.strName = "bend";
		a.fDuration = 1.0f;
		STrackGroup g;
		g.strName = "strip";
		// The curve numbers 0, 1 and 2 follow the order in which the turn, still and empty curves
		// were appended.
		g.vecTracks.push_back({"tip", 0, 0, 1, 2});
		a.vecGroups.push_back(g);
		k.vecAnimations.push_back(a);
		return k;
	}
}
