/*
 * Checks a bounds-checked byte reader and its matching writer over memory. Both work in
 * little-endian order, move a position forward with each step and remember a failure: after one
 * step that does not fit, the later ones fail as well. Most tests walk a table of cases whose
 * steps are small lambdas or a kind number, so a new case is one more row. The writer is tested on
 * a growing vector, where its output is read back by the reader, and on a fixed buffer that it
 * must not overrun.
 */
#include "base/ByteReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
	// Takes ints so that a list can mix hex numbers and characters; each one is cut to its low 8
	// bits.
	std::vector<uint8_t> Bytes(std::initializer_list<int> c_kList)
	{
		std::vector<uint8_t> v;
		for (int i : c_kList)
			v.push_back(uint8_t(i));
		return v;
	}
}

TEST(ByteReader, ValuesAreLittleEndian)
{
	// Sized for the first pass exactly: 8 bytes for the u64, 2 for the i16 and 4 for the float, 14
	// in all.
	const std::vector<uint8_t> c_kData = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFE, 0x00, 0x00, 0x80, 0x3F});
	CByteReader kReader(c_kData.data(), c_kData.size());
	uint64_t qw = 0;
	int16_t  sh = 0;
	float    f  = 0;
	ASSERT_TRUE(kReader.ReadU64(&qw));
	EXPECT_EQ(qw, 0x0807060504030201u);
	ASSERT_TRUE(kReader.ReadI16(&sh));
	// The bytes FF FE form 0xFEFF, which is 65279 unsigned and 65279 - 65536 = -257 as an int16_t.
	EXPECT_EQ(sh, -257);
	ASSERT_TRUE(kReader.ReadFloat(&f));
	// The bytes 00 00 80 3F form 0x3F800000, the IEEE 754 pattern of 1.0.
	EXPECT_EQ(f, 1.0f);
	EXPECT_EQ(kReader.Left(), 0u);
	EXPECT_EQ(kReader.Position(), c_kData.size());
	EXPECT_TRUE(kReader.IsOk());

	// Reading up to the exact end is no failure, so the reader can go back and take the same bytes
	// in other widths.
	kReader.Seek(0);
	uint8_t b = 0;
	uint16_t w = 0;
	uint32_t dw = 0;
	int8_t c = 0;
	int32_t i = 0;
	ASSERT_TRUE(kReader.ReadU8(&b) && kReader.ReadU16(&w) && kReader.ReadU32(&dw) && kReader.ReadI8(&c));
	EXPECT_EQ(b, 0x01);
	EXPECT_EQ(w, 0x0302);
	EXPECT_EQ(dw, 0x07060504u);
	EXPECT_EQ(c, 0x08);
	ASSERT_TRUE(kReader.ReadI32(&i));
	// The u8, u16, u32 and i8 used 1 + 2 + 4 + 1 = 8 bytes, so this value starts at FF FE 00 00;
	// its top byte is 0 and it stays positive.
	EXPECT_EQ(i, 0x0000FEFF);
}

// Every kind of step over data one byte too short: false, output zeroed, position kept, and the
// reader failed from then on.
TEST(ByteReader, UnderrunFailsZeroesAndSticks)
{
	struct SCase
	{
		const char*                        c_szName;
		size_t                             uBytes;	// the step needs uBytes + 1
		// Returns true when the step failed as it should, including its output: variables start
		// non-zero, so a zero afterwards was written by the reader.
		std::function<bool(CByteReader&)>  fnStep;
	} const c_akCases[] = {
		{"u8", 0, [](CByteReader& r) { uint8_t v = 7; return !r.ReadU8(&v) && v == 0; }},
		{"u16", 1, [](CByteReader& r) { uint16_t v = 7; return !r.ReadU16(&v) && v == 0; }},
		{"u32", 3, [](CByteReader& r) { uint32_t v = 7; return !r.ReadU32(&v) && v == 0; }},
		{"u64", 7, [](CByteReader& r) { uint64_t v = 7; return !r.ReadU64(&v) && v == 0; }},
		{"i32", 3, [](CByteReader& r) { int32_t v = 7; return !r.ReadI32(&v) && v == 0; }},
		{"i64", 7, [](CByteReader& r) { int64_t v = 7; return !r.ReadI64(&v) && v == 0; }},
		{"float", 3, [](CByteReader& r) { float v = 7; return !r.ReadFloat(&v) && v == 0.0f; }},
		{"double", 7, [](CByteReader& r) { double v = 7; return !r.ReadDouble(&v) && v == 0.0; }},
		{"field", 5, [](CByteReader& r) { uint8_t a[6] = {9, 9, 9, 9, 9, 9}; return !r.Read(a) && a[0] == 0 && a[5] == 0; }},
		{"view", 5, [](CByteReader& r) { const uint8_t* p = r.Current(); return !r.ReadView(6, &p) && p == nullptr; }},
		{"sub-reader", 5, [](CByteReader& r) { CByteReader k; return !r.ReadReader(6, &k) && k.Size() == 0; }},
		{"skip", 5, [](CByteReader& r) { return !r.Skip(6); }},
		{"seek", 5, [](CByteReader& r) { return !r.Seek(r.Size() + 1); }},
	};
	for (const SCase& c : c_akCases)
	{
		// The skipped byte puts the start of the step at position 1, so a kept position can be
		// told from one reset to 0.
		const std::vector<uint8_t> c_kData(c.uBytes + 1, 0xAB);	// one byte skipped, then uBytes left
		CByteReader kReader(c_kData.data(), c_kData.size());
		ASSERT_TRUE(kReader.Skip(1)) << c.c_szName;
		EXPECT_TRUE(c.fnStep(kReader)) << c.c_szName;
		EXPECT_TRUE(kReader.Failed()) << c.c_szName;
		// A partial read must not consume anything: the u32 case has 3 bytes left and still stays
		// at 1.
		EXPECT_EQ(kReader.Position(), 1u) << c.c_szName;
		// Sticky: even a step that would fit fails now.
		uint8_t b = 7;
		EXPECT_FALSE(kReader.ReadU8(&b)) << c.c_szName;
		EXPECT_EQ(b, 0) << c.c_szName;
		// Even a skip of nothing fails, so one check after a run of steps is enough to learn
		// whether any of them failed.
		EXPECT_FALSE(kReader.Skip(0)) << c.c_szName;
		EXPECT_FALSE(kReader.IsOk()) << c.c_szName;
	}
}

TEST(ByteReader, StringsCountedAndTerminated)
{
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kData;
		int                  iKind;	// 8, 16, 32 counted; 0 terminated within iMax
		// Used by the terminated kind only. The limit counts the nul: "ab" and its nul need 3, so
		// 3 succeeds and 2 fails.
		size_t               uMax;
		bool                 bOk;
		std::string          strText;
		// After a success this is past the count and text, or past the nul. After a failure it is
		// 0, even where the count itself could be read: {4, 'a', 'b', 'c'} goes back to before the
		// 4.
		size_t               uPosition;	// after the step
	} const c_akCases[] = {
		{"u8 count", Bytes({3, 'a', 'b', 'c', 'z'}), 8, 0, true, "abc", 4},
		{"u8 empty", Bytes({0, 'z'}), 8, 0, true, "", 1},
		{"u8 count past end", Bytes({4, 'a', 'b', 'c'}), 8, 0, false, "", 0},
		{"u8 no count", Bytes({}), 8, 0, false, "", 0},
		{"u16 count", Bytes({2, 0, 'h', 'i'}), 16, 0, true, "hi", 4},
		{"u16 count past end", Bytes({2, 1, 'h', 'i'}), 16, 0, false, "", 0},
		{"u16 half a count", Bytes({2}), 16, 0, false, "", 0},
		{"u32 count", Bytes({1, 0, 0, 0, 'x'}), 32, 0, true, "x", 5},
		{"u32 huge count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'x'}), 32, 0, false, "", 0},
		{"nul inside the limit", Bytes({'a', 'b', 0, 'c'}), 0, 4, true, "ab", 3},
		{"nul at the limit", Bytes({'a', 'b', 0, 'c'}), 0, 3, true, "ab", 3},
		{"nul past the limit", Bytes({'a', 'b', 0, 'c'}), 0, 2, false, "", 0},
		{"no nul at all", Bytes({'a', 'b'}), 0, 100, false, "", 0},
		{"empty terminated", Bytes({0}), 0, 1, true, "", 1},
		{"nothing left", Bytes({}), 0, 10, false, "", 0},
	};
	// The u32 count of 0xFFFFFFFF must be refused by comparing it with the bytes left; adding it
	// to a 32-bit position would wrap round and seem to fit.
	for (const SCase& c : c_akCases)
	{
		CByteReader kReader(c.kData.data(), c.kData.size());
		// Starts non-empty, so the failing cases also show that the output string is cleared.
		std::string str = "old";
		bool        bOk = false;
		switch (c.iKind)
		{
			case 8:  bOk = kReader.ReadString8(&str); break;
			case 16: bOk = kReader.ReadString16(&str); break;
			case 32: bOk = kReader.ReadString32(&str); break;
			default: bOk = kReader.ReadTerminated(c.uMax, &str); break;
		}
		EXPECT_EQ(bOk, c.bOk) << c.c_szName;
		EXPECT_EQ(str, c.strText) << c.c_szName;
		EXPECT_EQ(kReader.Position(), c.uPosition) << c.c_szName;
		EXPECT_EQ(kReader.Failed(), !c.bOk) << c.c_szName;
	}
}

TEST(ByteReader, ViewsAndSubReadersStayInsideTheirBytes)
{
	const std::vector<uint8_t> c_kData = Bytes({1, 2, 3, 4, 5});
	CByteReader kReader(c_kData.data(), c_kData.size());
	CByteReader kInner;
	// Moves the outer reader past the 3 bytes at once, whatever the inner one then reads of them.
	ASSERT_TRUE(kReader.ReadReader(3, &kInner));
	uint16_t w = 0;
	uint8_t  b = 0;
	ASSERT_TRUE(kInner.ReadU16(&w) && kInner.ReadU8(&b));
	EXPECT_EQ(w, 0x0201);
	EXPECT_EQ(b, 3);
	EXPECT_FALSE(kInner.ReadU8(&b));	// the outer bytes 4 and 5 are not the inner reader's
	// Failure is kept per reader: the inner underrun leaves the outer one usable.
	EXPECT_TRUE(kReader.IsOk());
	const uint8_t* c_pby = nullptr;
	ASSERT_TRUE(kReader.ReadView(2, &c_pby));
	// The view points into the source bytes and is no copy, so it is valid only as long as they
	// are.
	EXPECT_EQ(c_pby, c_kData.data() + 3);
	// All 5 bytes are used by now; a view of no bytes still succeeds at the end.
	EXPECT_TRUE(kReader.ReadView(0, &c_pby));

	CByteReader kNull(nullptr, 100);	// no data: nothing to read, however long it claims to be
	EXPECT_EQ(kNull.Left(), 0u);
	EXPECT_FALSE(kNull.ReadU8(&b));
}

TEST(ByteWriter, AppendsLittleEndianAndReadsBack)
{
	// The byte already in the vector shows that the writer appends and leaves earlier content
	// alone.
	std::vector<uint8_t> kOut = {0xEE};
	CByteWriter          kWriter(kOut);
	EXPECT_TRUE(kWriter.WriteU16(0x0102) && kWriter.WriteU32(0x03040506) && kWriter.WriteU64(0x0708090A0B0C0D0Eu));
	EXPECT_TRUE(kWriter.WriteI8(-1) && kWriter.WriteI16(-2) && kWriter.WriteI32(-3) && kWriter.WriteI64(-4));
	EXPECT_TRUE(kWriter.WriteFloat(-2.5f) && kWriter.WriteDouble(0.125) && kWriter.WriteU8(9));
	EXPECT_TRUE(kWriter.WriteString8("ab") && kWriter.WriteString16("cd") && kWriter.WriteString32("") && kWriter.WriteTerminated("ef"));
	EXPECT_TRUE(kWriter.WriteZeros(2) && kWriter.Skip(1) && kWriter.Write("gh", 2));
	EXPECT_EQ(kOut[0], 0xEE);
	EXPECT_EQ(kOut[1], 0x02);
	EXPECT_EQ(kOut[2], 0x01);
	// The position counts the writer's own bytes, without the one that was there before.
	EXPECT_EQ(kWriter.Position(), kOut.size() - 1);

	// Built only after the last write, because a growing vector may move its storage and leave the
	// pointer dangling.
	CByteReader kReader(kOut.data() + 1, kOut.size() - 1);
	uint16_t w; uint32_t dw; uint64_t qw; int8_t c; int16_t sh; int32_t i; int64_t ll; float f; double d; uint8_t b;
	std::string s1, s2, s3, s4;
	uint8_t abyTail[5];
	// The reads must follow the order and widths of the writes, as the data carries no types.
	ASSERT_TRUE(kReader.ReadU16(&w) && kReader.ReadU32(&dw) && kReader.ReadU64(&qw) && kReader.ReadI8(&c) &&
	            kReader.ReadI16(&sh) && kReader.ReadI32(&i) && kReader.ReadI64(&ll) && kReader.ReadFloat(&f) &&
	            kReader.ReadDouble(&d) && kReader.ReadU8(&b) && kReader.ReadString8(&s1) && kReader.ReadString16(&s2) &&
	            kReader.ReadString32(&s3) && kReader.ReadTerminated(10, &s4) && kReader.Read(abyTail));
	EXPECT_EQ(w, 0x0102);
	EXPECT_EQ(dw, 0x03040506u);
	EXPECT_EQ(qw, 0x0708090A0B0C0D0Eu);
	EXPECT_EQ(c, -1);
	EXPECT_EQ(sh, -2);
	EXPECT_EQ(i, -3);
	EXPECT_EQ(ll, -4);
	EXPECT_EQ(f, -2.5f);
	EXPECT_EQ(d, 0.125);
	EXPECT_EQ(b, 9);
	EXPECT_EQ(s1 + "|" + s2 + "|" + s3 + "|" + s4, "ab|cd||ef");
	// Two zeros from WriteZeros, one from the skip, which appends a zero byte on a vector, then
	// the two raw bytes.
	EXPECT_EQ(std::vector<uint8_t>(abyTail, abyTail + 5), Bytes({0, 0, 0, 'g', 'h'}));
	EXPECT_EQ(kReader.Left(), 0u);
}

// A fixed buffer: a step that does not fit writes nothing, and every step after it fails.
TEST(ByteWriter, FixedBufferOverflowIsSticky)
{
	struct SCase
	{
		const char*                       c_szName;
		// Too small for the step by one byte: the counted case needs 2 + 2 = 4 and has 3, the
		// terminated one 2 + 1 = 3 and has 2. The last case has room enough, but a length of 256
		// does not fit a one-byte count.
		size_t                            uRoom;
		std::function<bool(CByteWriter&)> fnStep;
	} const c_akCases[] = {
		{"u16", 1, [](CByteWriter& k) { return k.WriteU16(0xFFFF); }},
		{"u32", 3, [](CByteWriter& k) { return k.WriteU32(0xFFFFFFFF); }},
		{"u64", 7, [](CByteWriter& k) { return k.WriteU64(~0ull); }},
		{"double", 7, [](CByteWriter& k) { return k.WriteDouble(1.0); }},
		{"bytes", 2, [](CByteWriter& k) { return k.Write("\xFF\xFF\xFF", 3); }},
		{"zeros", 2, [](CByteWriter& k) { return k.WriteZeros(3); }},
		{"skip", 2, [](CByteWriter& k) { return k.Skip(3); }},
		{"counted", 3, [](CByteWriter& k) { return k.WriteString16("\xFF\xFF"); }},
		{"terminated", 2, [](CByteWriter& k) { return k.WriteTerminated("\xFF\xFF"); }},
		{"count too small", 400, [](CByteWriter& k) { return k.WriteString8(std::string(256, '\xFF')); }},
	};
	for (const SCase& c : c_akCases)
	{
		// One byte more than the writer is told about, as a guard behind its end.
		std::vector<uint8_t> kBuffer(c.uRoom + 1, 0x55);
		CByteWriter          kWriter(kBuffer.data(), c.uRoom);
		EXPECT_FALSE(c.fnStep(kWriter)) << c.c_szName;
		EXPECT_TRUE(kWriter.Failed()) << c.c_szName;
		EXPECT_EQ(kWriter.Position(), 0u) << c.c_szName;
		// One byte would fit in every case, so this fails only because of the earlier failure.
		EXPECT_FALSE(kWriter.WriteU8(1)) << c.c_szName;
		// Compares the guard and the room before it, so a step that wrote part of its data before
		// failing is caught too.
		EXPECT_EQ(kBuffer, std::vector<uint8_t>(c.uRoom + 1, 0x55)) << c.c_szName;
	}

	uint8_t     aby[4] = {9, 9, 9, 9};
	CByteWriter kWriter(aby, sizeof(aby));
	EXPECT_TRUE(kWriter.WriteU8(1) && kWriter.Skip(1) && kWriter.WriteU16(0x0302));
	// On a fixed buffer the skipped byte stays 9, unlike the zero a skip appends to a vector.
	EXPECT_EQ(std::vector<uint8_t>(aby, aby + 4), Bytes({1, 9, 2, 3}));	// a skip keeps what the buffer held
	// The buffer is exactly full: writing nothing still succeeds, and the next real byte fails.
	EXPECT_TRUE(kWriter.WriteZeros(0));
	EXPECT_FALSE(kWriter.WriteU8(4));
}
