/*
 * Builds effect data in memory: binary ring and other meshes, image file lists, and the tabbed
 * group text of effect scripts. WriteMesh checks its whole input before it writes a byte, then
 * sends a header and each mesh's frames through one byte writer, and returns an empty vector when
 * the input does not fit the layout. WriteScript appends to one string in a fixed order: bounding
 * sphere, particle groups, mesh groups, light groups, then the caller's extra text. Particle keys
 * pass through a key writer that can drop chosen keys. Saving the result is left to the caller.
 */
#include "tools/k4effect/EffectWriter.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace EffectWriter
{
	namespace
	{
		// The field is zero-filled and the text is cut to uBytes - 1, so the last byte stays zero
		// and the text is always terminated. uBytes must be at least 1. A 40-character name in a
		// 32-byte field keeps its first 31 characters.
		void WriteFixed(CByteWriter& rkOut, const std::string& c_rstr, size_t uBytes)
		{
			std::vector<uint8_t> vecField(uBytes, 0);
			std::memcpy(vecField.data(), c_rstr.data(), std::min(c_rstr.size(), uBytes - 1));
			rkOut.Write(vecField.data(), uBytes);
		}

		// Writes only the raw arrays, with no counts. WriteMesh must have written the counts
		// before this, per mesh or per frame depending on the layout, and in the same order of
		// use: positions, position indices, texture coordinates, texture indices.
		void WriteFrameBody(CByteWriter& rkOut, const SMeshFrame& c_rkFrame)
		{
			for (const auto& c_rafPos : c_rkFrame.vecPositions)
				for (float f : c_rafPos)
					rkOut.WriteFloat(f);
			for (int32_t i : c_rkFrame.vecPositionIndices)
				rkOut.WriteI32(i);
			for (const auto& c_rafUV : c_rkFrame.vecTexCoords)
				for (float f : c_rafUV)
					rkOut.WriteFloat(f);
			for (int32_t i : c_rkFrame.vecTexCoordIndices)
				rkOut.WriteI32(i);
		}

		// Six significant digits hide the rounding noise of a float: 0.1f prints as "0.1", not
		// 0.100000001. Larger values lose digits and change form: 1234567 becomes "1.23457e+06".
		std::string Number(float f)
		{
			char szBuf[64];
			std::snprintf(szBuf, sizeof(szBuf), "%.6g", double(f));
			return szBuf;
		}

		// No positions means no list at all, not an empty one. The caller passes the indent of the
		// enclosing group, and rows go one tab deeper.
		std::string PositionList(const std::vector<SPositionEvent>& c_rvecPositions, const char* c_szIndent)
		{
			if (c_rvecPositions.empty())
				return "";
			std::string strOut = std::string(c_szIndent) + "List TimeEventPosition\n" + c_szIndent + "{\n";
			for (const SPositionEvent& c_rkEvent : c_rvecPositions)
			{
				strOut += std::string(c_szIndent) + "\t" + Number(c_rkEvent.fTime) + (c_rkEvent.bBezier ? " MOVING_TYPE_BEZIER_CURVE" : " MOVING_TYPE_DIRECT");
				for (float f : c_rkEvent.afPosition)
					strOut += " " + Number(f);
				// Only curve rows carry the control values, so the type word decides how many
				// numbers follow on a row.
				if (c_rkEvent.bBezier)
					for (float f : c_rkEvent.afControl)
						strOut += " " + Number(f);
				strOut += "\n";
			}
			return strOut + c_szIndent + "}\n";
		}

		// Writes the keys of one particle group, leaving out the omitted ones.
		class CKeyWriter
		{
		public:
			// Keeps references to the output string and the omit list, so both must outlive the
			// writer. Keys land straight in the caller's string, which lets ParticleGroup append
			// its braces between two writers without joining anything.
			CKeyWriter(std::string& rstrOut, const std::vector<std::string>& c_rvecOmit, const char* c_szIndent)
				: m_rstrOut(rstrOut), m_rvecOmit(c_rvecOmit), m_strIndent(c_szIndent) {}

			// Int, Float and Vector all end here, so the omit test covers them too. Table and
			// Names write several lines and test for themselves.
			void Key(const std::string& c_rstrKey, const std::string& c_rstrValue)
			{
				if (!Omitted(c_rstrKey))
					m_rstrOut += m_strIndent + c_rstrKey + " " + c_rstrValue + "\n";
			}
			void Int(const std::string& c_rstrKey, long long llValue) { Key(c_rstrKey, std::to_string(llValue)); }
			void Float(const std::string& c_rstrKey, float fValue)    { Key(c_rstrKey, Number(fValue)); }
			void Vector(const std::string& c_rstrKey, const std::array<float, 3>& c_rafValue)
			{
				Key(c_rstrKey, Number(c_rafValue[0]) + " " + Number(c_rafValue[1]) + " " + Number(c_rafValue[2]));
			}
			// bAlways decides what an empty table means: true writes the list with nothing between
			// its braces, false leaves it out. An omitted key stays out even when bAlways is true.
			void Table(const std::string& c_rstrKey, const TEventPoints& c_rkPoints, bool bAlways)
			{
				if (Omitted(c_rstrKey) || (c_rkPoints.empty() && !bAlways))
					return;
				m_rstrOut += m_strIndent + "List " + c_rstrKey + "\n" + m_strIndent + "{\n";
				for (const auto& c_rkPoint : c_rkPoints)
					m_rstrOut += m_strIndent + "\t" + Number(c_rkPoint.first) + " " + Number(c_rkPoint.second) + "\n";
				m_rstrOut += m_strIndent + "}\n";
			}
			void Names(const std::string& c_rstrKey, const std::vector<std::string>& c_rvecNames)
			{
				if (Omitted(c_rstrKey))
					return;
				m_rstrOut += m_strIndent + "List " + c_rstrKey + "\n" + m_strIndent + "{\n";
				for (const std::string& c_rstrName : c_rvecNames)
					m_rstrOut += m_strIndent + "\t\"" + c_rstrName + "\"\n";
				m_rstrOut += m_strIndent + "}\n";
			}

		private:
			// Only the key is lowered, not the list, so entries in the omit list must be
			// lowercase: "cyclelength" drops CycleLength, while "CycleLength" in the list matches
			// nothing.
			bool Omitted(const std::string& c_rstrKey) const
			{
				std::string strLower = c_rstrKey;
				// The cast matters because tolower is undefined for negative values other than
				// EOF, which a plain char can hold.
				for (char& c : strLower)
					c = char(std::tolower(static_cast<unsigned char>(c)));
				return std::find(m_rvecOmit.begin(), m_rvecOmit.end(), strLower) != m_rvecOmit.end();
			}

			std::string&                    m_rstrOut;
			const std::vector<std::string>& m_rvecOmit;
			std::string                     m_strIndent;
		};

		// The omit list applies to the keys of both property groups, but not to StartTime, the
		// position list or the group lines, which are written directly.
		std::string ParticleGroup(const SParticleGroup& c_rkGroup)
		{
			std::string strOut = "\nGroup Particle\n{\n";
			strOut += "\tStartTime " + Number(c_rkGroup.fStartTime) + "\n";
			strOut += PositionList(c_rkGroup.vecPositions, "\t");

			const SEmitterProperty& e = c_rkGroup.kEmitter;
			// Without bEmitterGroup the emitter keys sit directly in the Particle group, one tab
			// less deep, and the matching closing brace below is skipped by the same flag.
			if (c_rkGroup.bEmitterGroup)
				strOut += "\n\tGroup EmitterProperty\n\t{\n";
			{
				CKeyWriter k(strOut, c_rkGroup.vecOmit, c_rkGroup.bEmitterGroup ? "\t\t" : "\t");
				k.Int("MaxEmissionCount", e.dwMaxEmissionCount);
				k.Float("CycleLength", e.fCycleLength);
				k.Int("CycleLoopEnable", e.iCycleLoopEnable);
				k.Int("LoopCount", e.iLoopCount);
				k.Int("EmitterShape", e.iEmitterShape);
				k.Int("EmitterAdvancedType", e.iAdvancedType);
				k.Int("EmitterEmitFromEdgeFlag", e.iEmitFromEdge);
				k.Vector("EmittingSize", e.afEmittingSize);
				k.Float("EmittingRadius", e.fEmittingRadius);
				k.Vector("EmittingDirection", e.afEmittingDirection);
				// The tables passed false vanish when empty; the last four, from emission count to
				// size, are written even when empty, so only the omit list can remove them.
				k.Table("TimeEventEmittingSize", e.EmittingSize, false);
				k.Table("TimeEventEmittingAngularVelocity", e.AngularVelocity, false);
				k.Table("TimeEventEmittingDirectionX", e.DirectionX, false);
				k.Table("TimeEventEmittingDirectionY", e.DirectionY, false);
				k.Table("TimeEventEmittingDirectionZ", e.DirectionZ, false);
				k.Table("TimeEventEmittingVelocity", e.Velocity, false);
				k.Table("TimeEventEmissionCountPerSecond", e.EmissionCountPerSecond, true);
				k.Table("TimeEventLifeTime", e.LifeTime, true);
				k.Table("TimeEventSizeX", e.SizeX, true);
				k.Table("TimeEventSizeY", e.SizeY, true);
			}
			if (c_rkGroup.bEmitterGroup)
				strOut += "\t}\n";

			const SParticleProperty& p = c_rkGroup.kParticle;
			strOut += "\n\tGroup ParticleProperty\n\t{\n";
			{
				CKeyWriter k(strOut, c_rkGroup.vecOmit, "\t\t");
				k.Int("SrcBlendType", p.iSrcBlend);
				k.Int("DestBlendType", p.iDestBlend);
				k.Int("ColorOperationType", p.iColorOperation);
				k.Int("BillboardType", p.iBillboardType);
				k.Int("RotationType", p.iRotationType);
				k.Float("RotationSpeed", p.fRotationSpeed);
				k.Int("RotationRandomStartingBegin", p.iRotationBegin);
				k.Int("RotationRandomStartingEnd", p.iRotationEnd);
				k.Int("AttachEnable", p.iAttach);
				k.Int("StretchEnable", p.iStretch);
				k.Int("TexAniType", p.iTexAniType);
				k.Float("TexAniDelay", p.fTexAniDelay);
				k.Int("TexAniRandomStartFrameEnable", p.iTexAniRandomStart);
				// A constant and a table are alternatives under different keys, so only one is
				// ever written. Omitting "gravity" does not remove "timeeventgravity"; air
				// resistance works the same way.
				if (p.bGravityConstant)
					k.Float("Gravity", p.fGravity);
				else
					k.Table("TimeEventGravity", p.Gravity, false);
				if (p.bAirResistanceConstant)
					k.Float("AirResistance", p.fAirResistance);
				else
					k.Table("TimeEventAirResistance", p.AirResistance, false);
				k.Table("TimeEventScaleX", p.ScaleX, true);
				k.Table("TimeEventScaleY", p.ScaleY, true);
				k.Table("TimeEventColorRed", p.Red, true);
				k.Table("TimeEventColorGreen", p.Green, true);
				k.Table("TimeEventColorBlue", p.Blue, true);
				k.Table("TimeEventAlpha", p.Alpha, true);
				k.Table("TimeEventRotation", p.Rotation, true);
				k.Names("TextureFiles", p.vecTextures);
			}
			strOut += "\t}\n}\n";
			return strOut;
		}

		// The single-value settings are optionals, and the tests ask whether a value is set, not
		// whether it is nonzero. A loop count set to 0 is therefore still written, while an unset
		// one leaves no line.
		void AppendLightGroup(std::string& rstrOut, const SLightGroup& c_rkLight)
		{
			rstrOut += "\nGroup Light\n{\n";
			rstrOut += "\tStartTime " + Number(c_rkLight.fStartTime) + "\n";
			rstrOut += PositionList(c_rkLight.vecPositions, "\t");
			if (c_rkLight.fDuration)
				rstrOut += "\tDuration " + Number(*c_rkLight.fDuration) + "\n";
			if (c_rkLight.iLoopFlag)
				rstrOut += "\tLoopFlag " + std::to_string(*c_rkLight.iLoopFlag) + "\n";
			if (c_rkLight.iLoopCount)
				rstrOut += "\tLoopCount " + std::to_string(*c_rkLight.iLoopCount) + "\n";
			// The pairs hold pointers, so the colours are not copied. They point into c_rkLight
			// and are used only within this call.
			const std::pair<const char*, const std::vector<float>*> c_akColors[] = {{"AmbientColor", &c_rkLight.vecAmbient},
			                                                                         {"DiffuseColor", &c_rkLight.vecDiffuse}};
			for (const auto& c_rkColor : c_akColors)
			{
				if (c_rkColor.second->empty())
					continue;
				rstrOut += std::string("\t") + c_rkColor.first;
				for (float f : *c_rkColor.second)
					rstrOut += " " + Number(f);
				rstrOut += "\n";
			}
			if (c_rkLight.fMaxRange)
				rstrOut += "\tMaxRange " + Number(*c_rkLight.fMaxRange) + "\n";
			// The array index becomes part of the key, so setting only the second entry writes
			// Attenuation1 alone.
			for (size_t i = 0; i < c_rkLight.afAttenuation.size(); ++i)
				if (c_rkLight.afAttenuation[i])
					rstrOut += "\tAttenuation" + std::to_string(i) + " " + Number(*c_rkLight.afAttenuation[i]) + "\n";
			if (!c_rkLight.vecRangeEvents.empty())
			{
				rstrOut += "\tList TimeEventRange\n\t{\n";
				// The values are a flat list of pairs: even positions open a row, odd ones close
				// it. {0, 0.5, 0.5, 1} gives the rows "0 0.5" and "0.5 1".
				for (size_t k = 0; k < c_rkLight.vecRangeEvents.size(); ++k)
					rstrOut += (k % 2 == 0 ? "\t\t" : " ") + Number(c_rkLight.vecRangeEvents[k]) + (k % 2 == 1 ? "\n" : "");
				// An odd number of values leaves the last row with one number and no line end;
				// this adds it, so the closing brace still gets its own line.
				if (c_rkLight.vecRangeEvents.size() % 2 == 1)
					rstrOut += "\n";
				rstrOut += "\t}\n";
			}
			rstrOut += "}\n";
		}
	}

	// An empty result means refusal. An empty mesh list is not refused: it yields the tag and two
	// zero counts. c_szTag replaces only the tag text, while the layout still follows eLayout.
	std::vector<uint8_t> WriteMesh(const std::vector<SMesh>& c_rvecMeshes, EMeshLayout eLayout, const char* c_szTag)
	{
		const size_t c_uFrames = c_rvecMeshes.empty() ? 0 : c_rvecMeshes[0].vecFrames.size();
		for (const SMesh& c_rkMesh : c_rvecMeshes)
		{
			// The header holds a single frame count for the whole file, so each mesh must have as
			// many frames as the first.
			if (c_rkMesh.vecFrames.size() != c_uFrames)
				return {};
			for (const SMeshFrame& c_rkFrame : c_rkMesh.vecFrames)
			{
				// Only the number of position indices is written, and it has to serve for both
				// index arrays.
				if (c_rkFrame.vecPositionIndices.size() != c_rkFrame.vecTexCoordIndices.size())
					return {};
				// In this layout the counts are written once per mesh, from its first frame, so a
				// later frame of another size could not be read back. The other layout stores
				// counts with each frame and allows them to differ.
				const SMeshFrame& c_rkFirst = c_rkMesh.vecFrames[0];
				if (eLayout == MESH_LAYOUT_EFFECTDATA &&
				    (c_rkFrame.vecPositions.size() != c_rkFirst.vecPositions.size() ||
				     c_rkFrame.vecTexCoords.size() != c_rkFirst.vecTexCoords.size() ||
				     c_rkFrame.vecPositionIndices.size() != c_rkFirst.vecPositionIndices.size()))
					return {};
			}
		}

		std::vector<uint8_t> vecOut;
		CByteWriter          kOut(vecOut);
		const char* c_szUsed = c_szTag ? c_szTag : (eLayout == MESH_LAYOUT_EFFECTDATA ? "EffectData" : "MDEData002");
		WriteFixed(kOut, c_szUsed, 11);
		kOut.WriteI32(int32_t(c_rvecMeshes.size()));
		kOut.WriteI32(int32_t(c_uFrames));
		for (const SMesh& c_rkMesh : c_rvecMeshes)
		{
			WriteFixed(kOut, c_rkMesh.strObjectName, 32);
			WriteFixed(kOut, c_rkMesh.strTextureFileName, 128);
			if (eLayout == MESH_LAYOUT_EFFECTDATA)
			{
				// A mesh without frames has no first frame to take the counts from, so it writes
				// three zeros.
				const SMeshFrame* c_pkFirst = c_rkMesh.vecFrames.empty() ? nullptr : &c_rkMesh.vecFrames[0];
				kOut.WriteI32(c_pkFirst ? int32_t(c_pkFirst->vecPositions.size()) : 0);
				kOut.WriteI32(c_pkFirst ? int32_t(c_pkFirst->vecPositionIndices.size()) : 0);
				kOut.WriteI32(c_pkFirst ? int32_t(c_pkFirst->vecTexCoords.size()) : 0);
			}
			for (const SMeshFrame& c_rkFrame : c_rkMesh.vecFrames)
			{
				// This layout puts the flag, visibility and counts before each frame's arrays; the
				// other writes visibility alone, so byFlag is lost there.
				if (eLayout == MESH_LAYOUT_MDEDATA002)
				{
					kOut.WriteU8(c_rkFrame.byFlag);
					kOut.WriteFloat(c_rkFrame.fVisibility);
					kOut.WriteI32(int32_t(c_rkFrame.vecPositions.size()));
					kOut.WriteI32(int32_t(c_rkFrame.vecPositionIndices.size()));
					kOut.WriteI32(int32_t(c_rkFrame.vecTexCoords.size()));
				}
				else
					kOut.WriteFloat(c_rkFrame.fVisibility);
				WriteFrameBody(kOut, c_rkFrame);
			}
		}
		return vecOut;
	}

	// A flat ring at z = 0, turned by fTurn radians more in each frame. Every frame has the same
	// counts, so either layout of WriteMesh accepts it. Fewer than 3 segments become 3, and
	// iFrames below 1 gives a mesh with no frames.
	SMesh MakeRingMesh(const std::string& c_rstrTexture, int iSegments, float fInner, float fOuter, int iFrames, float fTurn)
	{
		SMesh kMesh;
		kMesh.strObjectName      = "ring";
		kMesh.strTextureFileName = c_rstrTexture;
		if (iSegments < 3)
			iSegments = 3;
		for (int f = 0; f < iFrames; ++f)
		{
			SMeshFrame kFrame;
			// Runs one step past the segments: the last pair lies on the first but has u = 1
			// instead of 0, so the texture goes round once without running backwards in the final
			// segment. 32 segments make 66 vertices.
			for (int s = 0; s <= iSegments; ++s)
			{
				const float c_fAngle = 6.2831853f * float(s) / float(iSegments) + fTurn * float(f);
				const float c_fCos = std::cos(c_fAngle), c_fSin = std::sin(c_fAngle);
				const float c_fU   = float(s) / float(iSegments);
				kFrame.vecPositions.push_back({fInner * c_fCos, fInner * c_fSin, 0.0f});
				kFrame.vecPositions.push_back({fOuter * c_fCos, fOuter * c_fSin, 0.0f});
				kFrame.vecTexCoords.push_back({c_fU, 0.0f});
				kFrame.vecTexCoords.push_back({c_fU, -1.0f});	// the reader negates v
			}
			for (int s = 0; s < iSegments; ++s)
			{
				// Even vertices are inner, odd ones outer. Segment 0 gives triangles 0, 1, 3 and
				// 0, 3, 2. The highest index is 2 * iSegments + 1, the last vertex, so no
				// wrap-around is needed. Positions and texture coordinates were pushed in step, so
				// one index serves both.
				const int32_t c_ai[6] = {2 * s, 2 * s + 1, 2 * s + 3, 2 * s, 2 * s + 3, 2 * s + 2};
				for (int32_t i : c_ai)
				{
					kFrame.vecPositionIndices.push_back(i);
					kFrame.vecTexCoordIndices.push_back(i);
				}
			}
			kMesh.vecFrames.push_back(std::move(kFrame));
		}
		return kMesh;
	}

	// Every line ends with CR LF, the last one included.
	std::string WriteImageFileList(const std::vector<std::string>& c_rvecLines)
	{
		std::string strOut;
		for (const std::string& c_rstr : c_rvecLines)
			strOut += c_rstr + "\r\n";
		return strOut;
	}

	std::string WriteScript(const SScript& c_rkScript)
	{
		std::string strOut;
		// A radius of 0 stands for "not given" and writes no key.
		if (c_rkScript.fRadius != 0.0f)
			strOut += "BoundingSphereRadius " + Number(c_rkScript.fRadius) + "\n";
		if (!c_rkScript.vecSpherePosition.empty())
		{
			strOut += "BoundingSpherePosition";
			for (float f : c_rkScript.vecSpherePosition)
				strOut += " " + Number(f);
			strOut += "\n";
		}
		for (const SParticleGroup& c_rkParticle : c_rkScript.vecParticles)
			strOut += ParticleGroup(c_rkParticle);
		for (const SMeshGroup& c_rkMesh : c_rkScript.vecMeshes)
		{
			strOut += "\nGroup Mesh\n{\n";
			strOut += "\tStartTime " + Number(c_rkMesh.fStartTime) + "\n";
			strOut += PositionList(c_rkMesh.vecPositions, "\t");
			if (!c_rkMesh.strMeshFileName.empty())
				strOut += "\tMeshFileName \"" + c_rkMesh.strMeshFileName + "\"\n";
			strOut += "\tMeshAnimationLoopEnable " + std::to_string(c_rkMesh.iLoopEnable) + "\n";
			// A negative count leaves the key out; 0 is a real value and is written.
			if (c_rkMesh.iLoopCount >= 0)
				strOut += "\tMeshAnimationLoopCount " + std::to_string(c_rkMesh.iLoopCount) + "\n";
			strOut += "\tMeshAnimationFrameDelay " + Number(c_rkMesh.fFrameDelay) + "\n";
			// An iElementCount of 0 or more is written as it is, even if it differs from the
			// number of element groups that follow; a negative one means the true count.
			const int c_iCount = c_rkMesh.iElementCount >= 0 ? c_rkMesh.iElementCount : int(c_rkMesh.vecElements.size());
			strOut += "\tMeshElementCount " + std::to_string(c_iCount) + "\n";
			for (size_t i = 0; i < c_rkMesh.vecElements.size(); ++i)
			{
				const SMeshElement& c_rkElement = c_rkMesh.vecElements[i];
				strOut += "\n\tGroup MeshElement" + std::to_string(i) + "\n\t{\n";
				strOut += "\t\tBillboardType " + std::to_string(c_rkElement.iBillboardType) + "\n";
				strOut += "\t\tBlendingEnable " + std::to_string(c_rkElement.iBlendingEnable) + "\n";
				strOut += "\t\tBlendingSrcType " + std::to_string(c_rkElement.iSrcBlend) + "\n";
				strOut += "\t\tBlendingDestType " + std::to_string(c_rkElement.iDestBlend) + "\n";
				strOut += "\t\tTextureAnimationLoopEnable " + std::to_string(c_rkElement.iTextureLoopEnable) + "\n";
				strOut += "\t\tTextureAnimationFrameDelay " + Number(c_rkElement.fTextureFrameDelay) + "\n";
				if (c_rkElement.iTextureStartFrame >= 0)
					strOut += "\t\tTextureAnimationStartFrame " + std::to_string(c_rkElement.iTextureStartFrame) + "\n";
				if (c_rkElement.iColorOperation >= 0)
					strOut += "\t\tColorOperationType " + std::to_string(c_rkElement.iColorOperation) + "\n";
				if (!c_rkElement.vecColorFactor.empty())
				{
					strOut += "\t\tColorFactor";
					for (float f : c_rkElement.vecColorFactor)
						strOut += " " + Number(f);
					strOut += "\n";
				}
				// Flat pairs laid out as in the light's range list, with the same line end added
				// after an odd value.
				if (!c_rkElement.vecAlphaEvents.empty())
				{
					strOut += "\t\tList TimeEventAlpha\n\t\t{\n";
					for (size_t k = 0; k < c_rkElement.vecAlphaEvents.size(); ++k)
						strOut += (k % 2 == 0 ? "\t\t\t" : " ") + Number(c_rkElement.vecAlphaEvents[k]) + (k % 2 == 1 ? "\n" : "");
					if (c_rkElement.vecAlphaEvents.size() % 2 == 1)
						strOut += "\n";
					strOut += "\t\t}\n";
				}
				strOut += "\t}\n";
			}
			strOut += "}\n";
		}
		for (const SLightGroup& c_rkLight : c_rkScript.vecLights)
			AppendLightGroup(strOut, c_rkLight);
		// Added unchanged after the last group, at the top level, so the caller supplies its own
		// line breaks and braces.
		strOut += c_rkScript.strExtra;
		return strOut;
	}
}
