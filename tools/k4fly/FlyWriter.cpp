/*
 * Turns an SFlyingData into script text, one "key value" line at a time. WriteFlyingData appends
 * the root keys first and then one braced group per attachment, all to a single string. The small
 * typed helpers decide whether a key appears at all and pass its text on to Key, which lays out
 * the line. MakeArrow only fills the structure, so its result still has to go through
 * WriteFlyingData.
 */
#include "tools/k4fly/FlyWriter.h"

#include <cstdio>

namespace FlyWriter
{
	namespace
	{
		// Nine significant digits are enough for a float to read back to the same value; 0.2f
		// comes out as 0.200000003 and 3000.0f as 3000.
		std::string Number(float f)
		{
			char szBuf[64];
			std::snprintf(szBuf, sizeof(szBuf), "%.9g", double(f));
			return szBuf;
		}

		void Key(std::string& rstrOut, const char* c_szIndent, const char* c_szKey, const std::string& c_rstrValue)
		{
			rstrOut += std::string(c_szIndent) + c_szKey + " " + c_rstrValue + "\n";
		}

		void Int(std::string& rstrOut, const char* c_szIndent, const char* c_szKey, const std::optional<int>& c_riValue)
		{
			// Tests presence, not value: a field set to 0 is still written.
			if (c_riValue)
				Key(rstrOut, c_szIndent, c_szKey, std::to_string(*c_riValue));
		}

		void Float(std::string& rstrOut, const char* c_szIndent, const char* c_szKey, const std::optional<float>& c_rfValue)
		{
			if (c_rfValue)
				Key(rstrOut, c_szIndent, c_szKey, Number(*c_rfValue));
		}

		void Floats(std::string& rstrOut, const char* c_szIndent, const char* c_szKey, const std::optional<std::vector<float>>& c_rvecValues)
		{
			// An unset list writes no line, while a set but empty one still writes its key. {0, 0,
			// 1} gives "0 0 1".
			if (!c_rvecValues)
				return;
			std::string strValues;
			for (float f : *c_rvecValues)
				strValues += (strValues.empty() ? "" : " ") + Number(f);
			Key(rstrOut, c_szIndent, c_szKey, strValues);
		}

		void Name(std::string& rstrOut, const char* c_szIndent, const char* c_szKey, const std::string& c_rstrName)
		{
			if (!c_rstrName.empty())
				Key(rstrOut, c_szIndent, c_szKey, "\"" + c_rstrName + "\"");
		}
	}

	// A default SFlyingData yields just two lines, "InitialVelocity 1000" and "Range 1000".
	std::string WriteFlyingData(const SFlyingData& d)
	{
		std::string s;
		Int(s, "", "SpreadingFlag", d.iSpreadingFlag);
		Int(s, "", "MaintainParallelFlag", d.iMaintainParallelFlag);
		Float(s, "", "InitialVelocity", d.fInitialVelocity);
		Float(s, "", "ConeAngle", d.fConeAngle);
		Float(s, "", "RollAngle", d.fRollAngle);
		Floats(s, "", "AngularVelocity", d.vecAngularVelocity);
		Float(s, "", "Gravity", d.fGravity);
		Int(s, "", "PierceCount", d.iPierceCount);
		Float(s, "", "BombRange", d.fBombRange);
		Name(s, "", "BombEffect", d.strBombEffect);
		Int(s, "", "HomingFlag", d.iHomingFlag);
		Float(s, "", "HomingStartTime", d.fHomingStartTime);
		Float(s, "", "HomingMaxAngle", d.fHomingMaxAngle);
		Int(s, "", "HitOnBackground", d.iHitOnBackground);
		Int(s, "", "HitOnAnotherMonster", d.iHitOnAnotherMonster);
		Float(s, "", "Range", d.fRange);
		Floats(s, "", "Acceleration", d.vecAcceleration);
		for (const SAttach& a : d.vecAttach)
		{
			s += "\nGroup " + a.strGroupName + "\n{\n";
			Int(s, "\t", "Type", a.iType);
			Int(s, "\t", "FlyType", a.iFlyType);
			Name(s, "\t", "AttachFile", a.strAttachFile);
			Int(s, "\t", "TailFlag", a.iTailFlag);
			// Skips Int because the colour is unsigned: 0xC0FFFFFF exceeds a signed int and must
			// be written as 3238002687.
			if (a.dwTailColor)
				Key(s, "\t", "TailColor", std::to_string(*a.dwTailColor));
			Float(s, "\t", "TailLength", a.fTailLength);
			Float(s, "\t", "TailSize", a.fTailSize);
			Int(s, "\t", "TailShapeRect", a.iTailShapeRect);
			Float(s, "\t", "Roll", a.fRoll);
			Float(s, "\t", "Distance", a.fDistance);
			Float(s, "\t", "Period", a.fPeriod);
			Float(s, "\t", "Amplitude", a.fAmplitude);
			s += "}\n";
		}
		return s;
	}

	SFlyingData MakeArrow()
	{
		SFlyingData d;
		d.fInitialVelocity     = 3000.0f;
		d.fRange               = 2500.0f;
		d.fGravity             = -100.0f;
		d.fBombRange           = 30.0f;
		d.iHitOnAnotherMonster = 1;
		d.iHitOnBackground     = 1;
		// Type and FlyType keep their defaults of 1 and are therefore written too.
		SAttach a;
		a.iTailFlag   = 1;
		// The top byte is alpha: 0xC0 is 192 of 255, about three quarters opaque.
		a.dwTailColor = 0xC0FFFFFFu;
		a.fTailLength = 0.2f;
		a.fTailSize   = 4.0f;
		d.vecAttach.push_back(a);
		return d;
	}
}
