#pragma once
// The 160 affect bits the server sends for a character: bit n is bit (n mod 8) of byte n / 8.
// A new container is all clear; copying copies the 20 bytes.
#include <cstddef>
#include <cstdint>

class CAffectFlagContainer
{
public:
	enum
	{
		BIT_SIZE  = 160,
		BYTE_SIZE = BIT_SIZE / 8,
	};

	CAffectFlagContainer() = default;

	void Clear();
	// A position of 160 or more is traced and changes nothing (Set) or reads as clear (IsSet).
	void Set(uint32_t uPos, bool isSet);
	bool IsSet(uint32_t uPos) const;

	// The first two little-endian u32 of the bytes: the ground point of an anchored object.
	uint32_t GetWord(uint32_t uIndex) const;
	void     SetWord(uint32_t uIndex, uint32_t dwValue);

	const uint8_t* GetBytes() const { return m_aBit8; }
	bool operator==(const CAffectFlagContainer& c_rkOther) const;
	bool operator!=(const CAffectFlagContainer& c_rkOther) const { return !(*this == c_rkOther); }

private:
	uint8_t m_aBit8[BYTE_SIZE] = {};
};
