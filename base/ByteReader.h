#pragma once
// The one way outside bytes are read and written: little-endian values, fixed fields and strings
// over exactly the bytes that arrived (the reader) or the room that was given (the writer). Every
// step checks the length first; a step that does not fit fails, and so does every step after it
// (the failure is sticky), so a parser may read a whole record and check once at its end.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ByteOrder
{
	// Host order to and from the file's little-endian order (nothing to do on this machine).
	template <typename T>
	constexpr T FromLittle(T v)
	{
		if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1)
			return v;
		else
		{
			using U = std::make_unsigned_t<T>;
			U u = U(v), r = 0;
			for (size_t i = 0; i < sizeof(T); ++i)
				r = U(r << 8 | ((u >> (8 * i)) & 0xFF));
			return T(r);
		}
	}
}

class CByteReader
{
public:
	CByteReader() = default;
	CByteReader(const void* c_pvData, size_t uSize)
		: m_c_pbyData(static_cast<const uint8_t*>(c_pvData)), m_uSize(c_pvData ? uSize : 0) {}

	size_t         Size() const     { return m_uSize; }
	size_t         Position() const { return m_uPos; }
	size_t         Left() const     { return m_uSize - m_uPos; }
	bool           Failed() const   { return m_bFailed; }
	bool           IsOk() const     { return !m_bFailed; }
	const uint8_t* Current() const  { return m_c_pbyData + m_uPos; }	// the next unread byte

	// Little-endian values: false (output zeroed, position kept) when fewer bytes are left.
	bool ReadU8(uint8_t* p)    { return __Value(p); }
	bool ReadU16(uint16_t* p)  { return __Value(p); }
	bool ReadU32(uint32_t* p)  { return __Value(p); }
	bool ReadU64(uint64_t* p)  { return __Value(p); }
	bool ReadI8(int8_t* p)     { return __Value(p); }
	bool ReadI16(int16_t* p)   { return __Value(p); }
	bool ReadI32(int32_t* p)   { return __Value(p); }
	bool ReadI64(int64_t* p)   { return __Value(p); }
	bool ReadFloat(float* p)   { return __Bits<uint32_t>(p); }
	bool ReadDouble(double* p) { return __Bits<uint64_t>(p); }

	// A fixed-size field copied out as it is stored; zeroed when it does not fit.
	bool Read(void* pvDst, size_t uBytes)
	{
		if (!__Take(uBytes))
		{
			if (uBytes)
				std::memset(pvDst, 0, uBytes);
			return false;
		}
		if (uBytes)
			std::memcpy(pvDst, m_c_pbyData + m_uPos - uBytes, uBytes);
		return true;
	}
	template <size_t N>
	bool Read(uint8_t (&abyDst)[N]) { return Read(abyDst, N); }

	// The next uBytes in place (valid while the data is); null when they do not fit.
	bool ReadView(size_t uBytes, const uint8_t** pc_pbyOut)
	{
		const bool bOk = __Take(uBytes);
		*pc_pbyOut = bOk ? m_c_pbyData + m_uPos - uBytes : nullptr;
		return bOk;
	}
	// A reader over the next uBytes alone (a record inside a record); empty when they do not fit.
	bool ReadReader(size_t uBytes, CByteReader* pkOut)
	{
		const uint8_t* c_pby = nullptr;
		const bool     bOk   = ReadView(uBytes, &c_pby);
		*pkOut = bOk ? CByteReader(c_pby, uBytes) : CByteReader();
		return bOk;
	}

	// Strings after a u8, u16 or u32 byte count; empty when the count or the bytes do not fit.
	bool ReadString8(std::string* pstrOut)  { return __Counted<uint8_t>(pstrOut); }
	bool ReadString16(std::string* pstrOut) { return __Counted<uint16_t>(pstrOut); }
	bool ReadString32(std::string* pstrOut) { return __Counted<uint32_t>(pstrOut); }
	// A string ended by NUL within the next uMaxBytes (the NUL included and consumed); empty and
	// false when no NUL comes in time.
	bool ReadTerminated(size_t uMaxBytes, std::string* pstrOut)
	{
		pstrOut->clear();
		const size_t uLook = uMaxBytes < Left() ? uMaxBytes : Left();
		const void*  c_pvNul = m_bFailed || uLook == 0 ? nullptr : std::memchr(m_c_pbyData + m_uPos, 0, uLook);
		if (!c_pvNul)
			return __Fail();
		const size_t uLength = size_t(static_cast<const uint8_t*>(c_pvNul) - (m_c_pbyData + m_uPos));
		pstrOut->assign(reinterpret_cast<const char*>(m_c_pbyData + m_uPos), uLength);
		m_uPos += uLength + 1;
		return true;
	}

	bool Skip(size_t uBytes) { return __Take(uBytes); }
	// To an absolute position within the data (a header's fixed offsets).
	bool Seek(size_t uPosition)
	{
		if (m_bFailed || uPosition > m_uSize)
			return __Fail();
		m_uPos = uPosition;
		return true;
	}

private:
	bool __Fail()
	{
		m_bFailed = true;
		return false;
	}
	bool __Take(size_t uBytes)
	{
		if (m_bFailed || uBytes > m_uSize - m_uPos)
			return __Fail();
		m_uPos += uBytes;
		return true;
	}
	template <typename T>
	bool __Value(T* p)
	{
		static_assert(std::is_integral_v<T>);
		if (!__Take(sizeof(T)))
		{
			*p = 0;
			return false;
		}
		T v;
		std::memcpy(&v, m_c_pbyData + m_uPos - sizeof(T), sizeof(T));
		*p = ByteOrder::FromLittle(v);
		return true;
	}
	template <typename TBits, typename T>
	bool __Bits(T* p)
	{
		static_assert(sizeof(TBits) == sizeof(T));
		TBits v = 0;
		const bool bOk = __Value(&v);
		*p = std::bit_cast<T>(v);
		return bOk;
	}
	template <typename TCount>
	bool __Counted(std::string* pstrOut)
	{
		pstrOut->clear();
		const size_t c_uStart = m_uPos;
		TCount n = 0;
		const uint8_t* c_pby = nullptr;
		if (!__Value(&n) || !ReadView(n, &c_pby))
		{
			m_uPos = c_uStart;
			return false;
		}
		pstrOut->assign(reinterpret_cast<const char*>(c_pby), n);
		return true;
	}

	const uint8_t* m_c_pbyData = nullptr;
	size_t         m_uSize     = 0;
	size_t         m_uPos      = 0;
	bool           m_bFailed   = false;
};

// Appends little-endian values to a vector, or writes them into a fixed buffer where a step that
// does not fit writes nothing and sets the sticky overflow flag.
class CByteWriter
{
public:
	explicit CByteWriter(std::vector<uint8_t>& rkOut) : m_pkVector(&rkOut) {}
	CByteWriter(void* pvBuffer, size_t uCapacity)
		: m_pbyBuffer(static_cast<uint8_t*>(pvBuffer)), m_uCapacity(pvBuffer ? uCapacity : 0) {}

	size_t Position() const { return m_uPos; }	// bytes written (or skipped) by this writer
	bool   Failed() const   { return m_bFailed; }
	bool   IsOk() const     { return !m_bFailed; }

	bool WriteU8(uint8_t v)    { return __Value(v); }
	bool WriteU16(uint16_t v)  { return __Value(v); }
	bool WriteU32(uint32_t v)  { return __Value(v); }
	bool WriteU64(uint64_t v)  { return __Value(v); }
	bool WriteI8(int8_t v)     { return __Value(v); }
	bool WriteI16(int16_t v)   { return __Value(v); }
	bool WriteI32(int32_t v)   { return __Value(v); }
	bool WriteI64(int64_t v)   { return __Value(v); }
	bool WriteFloat(float v)   { return __Value(std::bit_cast<uint32_t>(v)); }
	bool WriteDouble(double v) { return __Value(std::bit_cast<uint64_t>(v)); }

	bool Write(const void* c_pvData, size_t uBytes)
	{
		uint8_t* pby = __Room(uBytes);
		if (!pby)
			return false;
		if (uBytes)
			std::memcpy(pby, c_pvData, uBytes);
		return true;
	}
	bool WriteZeros(size_t uBytes)
	{
		uint8_t* pby = __Room(uBytes);
		if (!pby)
			return false;
		if (uBytes)
			std::memset(pby, 0, uBytes);
		return true;
	}
	// Passes over bytes: a fixed buffer keeps what it holds there, a vector gets zeros.
	bool Skip(size_t uBytes)
	{
		if (m_pkVector)
			return WriteZeros(uBytes);
		return __Room(uBytes) != nullptr;
	}

	// The string after its byte count; false, nothing written, when it is longer than the count holds.
	bool WriteString8(std::string_view c_kText)  { return __Counted<uint8_t>(c_kText); }
	bool WriteString16(std::string_view c_kText) { return __Counted<uint16_t>(c_kText); }
	bool WriteString32(std::string_view c_kText) { return __Counted<uint32_t>(c_kText); }
	bool WriteTerminated(std::string_view c_kText)
	{
		uint8_t* pby = __Room(c_kText.size() + 1);
		if (!pby)
			return false;
		if (!c_kText.empty())
			std::memcpy(pby, c_kText.data(), c_kText.size());
		pby[c_kText.size()] = 0;
		return true;
	}

private:
	// Where the next uBytes go; null (and the flag set) when they do not fit.
	uint8_t* __Room(size_t uBytes)
	{
		if (m_bFailed)
			return nullptr;
		if (m_pkVector)
		{
			const size_t uAt = m_pkVector->size();
			m_pkVector->resize(uAt + uBytes);
			m_uPos += uBytes;
			return m_pkVector->data() + uAt;
		}
		if (uBytes > m_uCapacity - m_uPos)
		{
			m_bFailed = true;
			return nullptr;
		}
		m_uPos += uBytes;
		return m_pbyBuffer + m_uPos - uBytes;
	}
	template <typename T>
	bool __Value(T v)
	{
		static_assert(std::is_integral_v<T>);
		uint8_t* pby = __Room(sizeof(T));
		if (!pby)
			return false;
		const T c_vLittle = ByteOrder::FromLittle(v);	// the swap is its own inverse
		std::memcpy(pby, &c_vLittle, sizeof(T));
		return true;
	}
	template <typename TCount>
	bool __Counted(std::string_view c_kText)
	{
		if (c_kText.size() > size_t(TCount(~TCount(0))))
		{
			m_bFailed = true;
			return false;
		}
		uint8_t* pby = __Room(sizeof(TCount) + c_kText.size());
		if (!pby)
			return false;
		const TCount c_nLittle = ByteOrder::FromLittle(TCount(c_kText.size()));
		std::memcpy(pby, &c_nLittle, sizeof(TCount));
		if (!c_kText.empty())
			std::memcpy(pby + sizeof(TCount), c_kText.data(), c_kText.size());
		return true;
	}

	std::vector<uint8_t>* m_pkVector  = nullptr;
	uint8_t*              m_pbyBuffer = nullptr;
	size_t                m_uCapacity = 0;
	size_t                m_uPos      = 0;
	bool                  m_bFailed   = false;
};
