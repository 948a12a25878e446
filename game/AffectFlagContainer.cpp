/*
 * Keeps flags in a byte array, reached either one bit at a time or as 32-bit words. Both views
 * share the same bytes, so SetWord replaces 32 flags at once: word 1 covers bits 32 to 63. An
 * index past the end changes nothing and reads as clear or zero.
 */
#include "game/AffectFlagContainer.h"

#include "base/Debug.h"

#include <cstring>

void CAffectFlagContainer::Clear()
{
	std::memset(m_aBit8, 0, sizeof(m_aBit8));
}

void CAffectFlagContainer::Set(uint32_t uPos, bool isSet)
{
	if (uPos >= BIT_SIZE)
	{
		TraceError("CAffectFlagContainer::Set(uPos=%d>%d, isSet=%d", static_cast<int>(uPos), BIT_SIZE, isSet ? 1 : 0);
		return;
	}
	// Position 13 falls in byte 1 with mask 1 << 5 = 0x20.
	const uint8_t c_byMask = static_cast<uint8_t>(1u << (uPos % 8));
	if (isSet)
		m_aBit8[uPos / 8] = static_cast<uint8_t>(m_aBit8[uPos / 8] | c_byMask);
	else
		m_aBit8[uPos / 8] = static_cast<uint8_t>(m_aBit8[uPos / 8] & ~c_byMask);
}

bool CAffectFlagContainer::IsSet(uint32_t uPos) const
{
	if (uPos >= BIT_SIZE)
	{
		TraceError("CAffectFlagContainer::IsSet(uPos=%d>%d", static_cast<int>(uPos), BIT_SIZE);
		return false;
	}
	return (m_aBit8[uPos / 8] >> (uPos % 8)) & 1;
}

uint32_t CAffectFlagContainer::GetWord(uint32_t uIndex) const
{
	// Words 0 to 4 exist (20 / 4 = 5); unlike a bad bit position, a bad index is not traced.
	if (uIndex >= BYTE_SIZE / 4)
		return 0;
	const uint8_t* c_pby = m_aBit8 + uIndex * 4;
	return uint32_t(c_pby[0]) | (uint32_t(c_pby[1]) << 8) | (uint32_t(c_pby[2]) << 16) | (uint32_t(c_pby[3]) << 24);
}

void CAffectFlagContainer::SetWord(uint32_t uIndex, uint32_t dwValue)
{
	if (uIndex >= BYTE_SIZE / 4)
		return;
	for (uint32_t i = 0; i < 4; ++i)
		m_aBit8[uIndex * 4 + i] = static_cast<uint8_t>(dwValue >> (8 * i));
}

bool CAffectFlagContainer::operator==(const CAffectFlagContainer& c_rkOther) const
{
	return std::memcmp(m_aBit8, c_rkOther.m_aBit8, sizeof(m_aBit8)) == 0;
}
