#pragma once
// Fixed-size text fields of the wire records: at most N - 1 characters, then zero bytes to the
// end of the field, so the last byte is always 0. Reading copies at most N - 1 characters up to
// the first zero: a field that arrives without one is cut, never read past.
#include "base/ByteReader.h"

#include <sodium.h>

#include <cstring>
#include <string>
#include <string_view>

inline bool WritePacketText(CByteWriter& rkWriter, std::string_view c_kText, size_t uField)
{
	if (uField == 0)
		return true;
	const size_t uCopy = c_kText.size() < uField - 1 ? c_kText.size() : uField - 1;
	return rkWriter.Write(c_kText.data(), uCopy) && rkWriter.WriteZeros(uField - uCopy);
}

inline bool ReadPacketText(CByteReader& rkReader, size_t uField, std::string* pstrOut)
{
	pstrOut->clear();
	const uint8_t* c_pby = nullptr;
	if (!rkReader.ReadView(uField, &c_pby))
		return false;
	size_t uLength = 0;
	while (uLength + 1 < uField && c_pby[uLength] != 0)
		++uLength;
	pstrOut->assign(reinterpret_cast<const char*>(c_pby), uLength);
	return true;
}

// A field whose text may fill it to the last byte (the game's guild, party and lover names): the
// bytes up to the first zero, or the whole field when it holds none.
inline bool ReadPacketTextWhole(CByteReader& rkReader, size_t uField, std::string* pstrOut)
{
	pstrOut->clear();
	const uint8_t* c_pby = nullptr;
	if (!rkReader.ReadView(uField, &c_pby))
		return false;
	const void*  c_pvNul  = uField ? std::memchr(c_pby, 0, uField) : nullptr;
	const size_t uLength = c_pvNul ? size_t(static_cast<const uint8_t*>(c_pvNul) - c_pby) : uField;
	pstrOut->assign(reinterpret_cast<const char*>(c_pby), uLength);
	return true;
}

// Wipes a secret text (a password) before it is emptied.
inline void WipeText(std::string& rstrText)
{
	if (!rstrText.empty())
		sodium_memzero(rstrText.data(), rstrText.size());
	rstrText.clear();
}
