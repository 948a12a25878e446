#include "net/PacketHeaderMap.h"

bool CNetworkPacketHeaderMap::Get(int iHeader, SPacketHeaderEntry& rkOut) const
{
	if (iHeader < 0 || iHeader > 255 || !m_abPresent[iHeader])
		return false;
	rkOut = m_akEntries[iHeader];
	return true;
}

void CNetworkPacketHeaderMap::Set(int iHeader, const SPacketHeaderEntry& c_rkEntry)
{
	if (iHeader < 0 || iHeader > 255)
		return;
	m_akEntries[iHeader] = c_rkEntry;
	m_abPresent[iHeader] = true;
}

uint32_t CNetworkPacketHeaderMap::GetCount() const
{
	uint32_t dwCount = 0;
	for (bool b : m_abPresent)
		dwCount += b ? 1 : 0;
	return dwCount;
}

CMainPacketHeaderMap::CMainPacketHeaderMap()
{
	constexpr bool S = false;	// static: the whole packet's size
	constexpr bool D = true;	// dynamic: the smallest valid total size
	struct SRow { int iHeader; uint32_t dwSize; bool isDynamic; };
	static const SRow c_akRows[] = {
		{1, 47, S},    {2, 5, S},     {3, 24, S},    {4, 9, D},     {5, 3, D},     {6, 309, S},
		{7, 14, S},    {8, 77, S},    {9, 2, S},     {10, 2, S},    {11, 1, S},    {13, 5, S},
		{14, 5, S},    {15, 45, S},   {16, 1021, S}, {17, 17, S},   {18, 7, S},    {19, 68, S},
		{20, 72, S},   {21, 81, S},   {22, 16, S},   {25, 68, S},   {26, 21, S},   {27, 5, S},
		{28, 6, S},    {29, 3, S},    {30, 5, S},    {31, 30, S},   {32, 409, S},
		{34, 29, D},	// whisper: carries its length on the wire; 29 is its smallest size
		{36, 11, S},   {38, 4, D},    {39, 43, S},   {40, 3, D},    {41, 10, S},   {42, 73, S},
		{43, 6, S},    {44, 1, S},    {45, 6, D},    {46, 74, S},   {47, 11, S},   {48, 32, S},
		{49, 41, S},   {50, 349, S},  {51, 1, S},    {61, 18, S},   {62, 9, S},    {63, 179, S},
		{65, 15, S},   {69, 17, S},   {70, 10, S},   {71, 17, S},   {72, 256, S},  {73, 2, S},
		{74, 4, D},    {75, 4, D},    {76, 1531, S}, {77, 5, S},    {78, 30, S},   {79, 21, S},
		{80, 5, S},    {81, 6, D},    {82, 1, S},    {83, 2, S},    {84, 5, S},    {85, 81, S},
		{86, 3, S},    {87, 1, S},    {88, 2, S},    {89, 7, S},    {90, 2, S},    {91, 9, S},
		{92, 9, S},    {95, 64, S},   {99, 1029, S}, {106, 5, S},   {107, 30, S},  {110, 4, D},
		{111, 6, S},   {112, 2, S},   {113, 46, S},  {114, 6, S},   {115, 5, D},   {116, 9, S},
		{117, 63, S},  {118, 5, S},   {119, 65, S},  {120, 108, S}, {121, 2, S},   {122, 2, S},
		{123, 14, S},  {124, 5, S},   {125, 43, S},  {126, 22, S},  {127, 6, S},   {128, 81, S},
		{129, 3, S},
		{130, 27, S},  {130, 3, D},	// set twice: the dynamic entry is the one that holds
		{131, 27, S},  {132, 2, S},   {134, 10, S},  {135, 10, S},  {136, 75, S},  {137, 71, S},
		{138, 75, S},  {150, 6, S},   {154, 37, S},  {171, 7, D},   {201, 10, S},  {202, 1, S},
		{203, 130, S}, {208, 133, S}, {209, 5, S},   {214, 250, S}, {216, 13576, S}, {217, 1, S},
		{218, 4, D},   {219, 4, D},   {220, 7, D},   {222, 4, D},   {223, 4, D},   {228, 4, S},
		{229, 4, S},   {230, 4, S},   {231, 4, S},   {232, 5, D},   {233, 7, D},   {235, 46, S},
		{236, 15, S},  {237, 35, S},  {238, 11, S},  {239, 5, D},   {240, 23, S},  {252, 1, S},
		{253, 2, S},   {254, 7, S},   {255, 13, S},
	};
	for (const SRow& c_rkRow : c_akRows)
		Set(c_rkRow.iHeader, SPacketHeaderEntry{c_rkRow.dwSize, c_rkRow.isDynamic});
}
