#pragma once
// Time-event tables: (time, value) points read from script keys and evaluated at a time. Tables
// keep the file's order; they are expected in ascending time and are not sorted.
#include <string>
#include <vector>

class CTextFileLoader;

struct STimeEventFloat
{
	float m_fTime  = 0.0f;
	float m_Value  = 0.0f;
};
using TTimeEventTableFloat = std::vector<STimeEventFloat>;

// The leading number of a value text; 0 when it begins with none, and for "nan", "inf" and
// numbers beyond the float range (a table must hold finite points).
float TimeEventTextToFloat(const std::string& c_rstrText);

// False when the key is missing; otherwise the table becomes the key's values taken in pairs (an
// odd last value is ignored) and the result is true, also for an empty list.
bool  ReadTimeEventTable(const CTextFileLoader& c_rkLoader, const char* c_szKey, TTimeEventTableFloat* pkTable);
// 0 for an empty table; the first value for one point, a time before the first or a time that is
// not a number; the last value after the last; the first point at an exact time; else linear.
float EvaluateTimeEvent(const TTimeEventTableFloat& c_rkTable, float fTime);
