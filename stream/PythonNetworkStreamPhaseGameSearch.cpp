// The game phase's packets of the private-shop search (216, 217), the search's shop list (232)
// and the favourite shops (218, 219, 235). Each handler reads from a reader over exactly its
// framed packet: a result count above the record's 99 entries uses 99, the shop list's 32-bit
// total must be its framed length and only whole entries are read, and a favourite count the
// body cannot hold calls no script.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "net/PacketText.h"
#include "social/PythonShop.h"

#include <cstring>
#include <string>

namespace
{
	// A shop list entry of 67 bytes is a 32-bit id, texts of 33 and 25 bytes, a value byte and a
	// 32-bit value: 4 + 33 + 25 + 1 + 4. A favourite entry of 5 is a 32-bit id and a flag byte; a
	// summary entry is nine 32-bit values, 36 bytes.
	enum
	{
		SEARCH_RESULT_BYTES     = 137,
		SEARCH_RECORD_ENTRIES   = 99,
		SHOP_LIST_HEAD          = 5,
		SHOP_LIST_ENTRY_BYTES   = 67,
		SHOP_LIST_FIRST_FIELD   = 33,
		SHOP_LIST_SECOND_FIELD  = 25,
		FAVORITE_HEAD           = 4,
		FAVORITE_ENTRY_BYTES    = 5,
		FAVORITE_SUMMARY_VALUES = 9,
		FAVORITE_SUMMARY_BYTES  = 4 * FAVORITE_SUMMARY_VALUES,
		FAVORITE_NOTIFY_VALUES  = 5,
		FAVORITE_NOTIFY_TEXT    = 25,
	};
	// RecvPrivateShopSearchPacket reads each entry straight into the struct, so a size other than
	// the wire size would shift the entries that follow.
	static_assert(sizeof(SPrivateShopSearchResult) == SEARCH_RESULT_BYTES, "a search result entry is kept whole");

	// Null while the shop singleton does not exist; the handlers then still read their packet and
	// call the window, and leave out only the storing.
	CPythonShop* SearchShop() { return CPythonShop::IsInstance() ? &CPythonShop::Instance() : nullptr; }

	// Reads the favourite packets' head: the count and the body's room for count entries of
	// uEntryBytes; false (with a line naming the packet) when the body cannot hold them.
	bool ReadFavoriteHead(CByteReader& rkPacket, size_t uEntryBytes, const char* c_szPacket, uint8_t* pbyCount)
	{
		// Left() is asked after these four bytes, so it covers the entries alone. Three favourites
		// of 5 bytes need 15: with 14 left the packet is refused, while surplus bytes are
		// accepted. A head that is too short returns false without a trace line.
		if (!rkPacket.Skip(3) || !rkPacket.ReadU8(pbyCount))
			return false;
		if (size_t(*pbyCount) * uEntryBytes > rkPacket.Left())
		{
			TraceError("CPythonNetworkStream::%s: %d entries do not fit the %u bytes of the packet: refused", c_szPacket, int(*pbyCount),
			           unsigned(rkPacket.Left()));
			return false;
		}
		return true;
	}
}

// ---------------------------------------------------------------------------------------------
// Headers 216 and 217: the search results and the cash search window

bool CPythonNetworkStream::RecvPrivateShopSearchPacket(CByteReader& rkPacket)
{
	uint32_t dwCount = 0;
	int32_t  lFirst = 0, lSecond = 0;
	// The packet carries room for all 99 entries however few are filled: 13 bytes of head and 99 *
	// 137 = 13563 bytes of entries. A shorter one is turned away here, before the old results are
	// cleared.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwCount) || !rkPacket.ReadI32(&lFirst) || !rkPacket.ReadI32(&lSecond) ||
	    rkPacket.Left() < size_t(SEARCH_RECORD_ENTRIES) * SEARCH_RESULT_BYTES)
		return false;
	if (dwCount > SEARCH_RECORD_ENTRIES)
	{
		TraceError("CPythonNetworkStream::RecvPrivateShopSearchPacket: %u results, the record holds %d", unsigned(dwCount),
		           int(SEARCH_RECORD_ENTRIES));
		// A count of 120 becomes 99, which keeps the loop inside the bytes checked above.
		dwCount = SEARCH_RECORD_ENTRIES;
	}
	CPythonShop* pkShop = SearchShop();
	if (pkShop)
		pkShop->ClearPrivateShopItemStock();
	for (uint32_t i = 0; i < dwCount; ++i)
	{
		SPrivateShopSearchResult kResult = {};
		if (!rkPacket.Read(&kResult, sizeof(kResult)))
			return false;
		if (pkShop)
			pkShop->AppendSearchResult(kResult);
	}
	// Results and page values are stored before the window call, so a script that reads the shop
	// during the refresh finds the new page.
	if (pkShop)
		pkShop->SetSearchPageInfo(lFirst, lSecond);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshPShopSearchDialog", "(ii)", int(lFirst), int(lSecond));
	return true;
}

bool CPythonNetworkStream::RecvPrivateShopSearchOpenCashPacket(CByteReader& rkPacket)
{
	if (!rkPacket.Skip(1))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenPShopSearchDialogCash", "()");
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 232: the shops the search shows

bool CPythonNetworkStream::RecvShopShowListPacket(CByteReader& rkPacket)
{
	// Taken before the first read, because the total in the packet counts the header byte and
	// itself too: two shops make 5 + 2 * 67 = 139.
	const size_t c_uFramed = rkPacket.Left();
	uint32_t     dwTotal   = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwTotal))
		return false;
	if (dwTotal != c_uFramed)
	{
		TraceError("CPythonNetworkStream::RecvShopShowListPacket: total size %u, but the packet is %u bytes: refused", unsigned(dwTotal),
		           unsigned(c_uFramed));
		// The old list stays and the window is not refreshed, yet the packet counts as handled.
		return true;
	}
	if (rkPacket.Left() % SHOP_LIST_ENTRY_BYTES)
		TraceError("CPythonNetworkStream::RecvShopShowListPacket: %u bytes after the last whole shop skipped",
		           unsigned(rkPacket.Left() % SHOP_LIST_ENTRY_BYTES));
	CPythonShop* pkShop = SearchShop();
	// Cleared only once the total is accepted. A total of 5 carries no shop, so it empties the
	// list and still refreshes the window.
	if (pkShop)
		pkShop->ClearShopShowList();
	while (rkPacket.Left() >= SHOP_LIST_ENTRY_BYTES)
	{
		SChildShopResult kEntry;
		if (!rkPacket.ReadU32(&kEntry.dwID) || !ReadPacketText(rkPacket, SHOP_LIST_FIRST_FIELD, &kEntry.strFirstText) ||
		    !ReadPacketText(rkPacket, SHOP_LIST_SECOND_FIELD, &kEntry.strSecondText) || !rkPacket.ReadU8(&kEntry.byValue) ||
		    !rkPacket.ReadU32(&kEntry.dwValue))
			return false;
		if (pkShop)
			pkShop->AppendShopShowEntry(kEntry);
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshPShopShowDialog", "()");
	return true;
}

// ---------------------------------------------------------------------------------------------
// Headers 218, 219 and 235: the favourite shops

bool CPythonNetworkStream::RecvFavoriteListPacket(CByteReader& rkPacket)
{
	uint8_t byCount = 0;
	// A refused head ends in true as well: the packet counts as handled and the window keeps what
	// it shows.
	if (!ReadFavoriteHead(rkPacket, FAVORITE_ENTRY_BYTES, "RecvFavoriteListPacket", &byCount))
		return true;
	PyObject* poWindow = m_akPhaseWindow[PHASE_WINDOW_GAME].Get();
	// Without a window no list is created, so the one check below covers both a missing window and
	// a failed allocation.
	PyObject* poList   = poWindow ? PyList_New(0) : nullptr;
	if (!poList)
		return true;
	for (uint8_t i = 0; i < byCount; ++i)
	{
		uint32_t dwID = 0;
		uint8_t  byFlag = 0;
		// The results need no check, since ReadFavoriteHead has already found count * 5 bytes in
		// the body.
		rkPacket.ReadU32(&dwID);
		rkPacket.ReadU8(&byFlag);
		if (PyObject* poEntry = Py_BuildValue("(ki)", static_cast<unsigned long>(dwID), int(byFlag)))
		{
			PyList_Append(poList, poEntry);
			// PyList_Append takes its own reference, so the one from Py_BuildValue is released
			// here.
			Py_DECREF(poEntry);
		}
	}
	// The N format hands the list's reference over to the argument tuple, which is why no
	// Py_DECREF follows.
	PyCallMethod(poWindow, "OnRecvFavoriteList", K4Py_BuildValue("(N)", poList));
	return true;
}

bool CPythonNetworkStream::RecvFavoriteSummaryPacket(CByteReader& rkPacket)
{
	uint8_t byCount = 0;
	if (!ReadFavoriteHead(rkPacket, FAVORITE_SUMMARY_BYTES, "RecvFavoriteSummaryPacket", &byCount))
		return true;
	PyObject* poWindow = m_akPhaseWindow[PHASE_WINDOW_GAME].Get();
	PyObject* poList   = poWindow ? PyList_New(0) : nullptr;
	if (!poList)
		return true;
	for (uint8_t i = 0; i < byCount; ++i)
	{
		PyObject* poEntry = PyTuple_New(FAVORITE_SUMMARY_VALUES);
		// The nine values are read even when the tuple could not be created, so the reader stands
		// at the next entry either way.
		for (int k = 0; k < FAVORITE_SUMMARY_VALUES; ++k)
		{
			uint32_t dwValue = 0;
			rkPacket.ReadU32(&dwValue);
			// PyTuple_SET_ITEM takes over the new number's reference; releasing it here as well
			// would free it too early.
			if (poEntry)
				PyTuple_SET_ITEM(poEntry, k, PyLong_FromUnsignedLong(dwValue));
		}
		if (poEntry)
		{
			PyList_Append(poList, poEntry);
			Py_DECREF(poEntry);
		}
	}
	PyCallMethod(poWindow, "OnRecvFavoriteSummary", K4Py_BuildValue("(N)", poList));
	return true;
}

bool CPythonNetworkStream::RecvFavoriteNotifyPacket(CByteReader& rkPacket)
{
	uint32_t    adwValues[FAVORITE_NOTIFY_VALUES] = {};
	std::string strText;
	// There is no count here: one header byte, five 32-bit values and a 25-byte text. The first
	// failed read stops the later ones through bOk, and unlike the two list packets a short body
	// returns false.
	bool        bOk = rkPacket.Skip(1);
	for (uint32_t& rdw : adwValues)
		bOk = bOk && rkPacket.ReadU32(&rdw);
	if (!bOk || !ReadPacketText(rkPacket, FAVORITE_NOTIFY_TEXT, &strText))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OnRecvFavoriteNotify", "(IIIIIs)", unsigned(adwValues[0]), unsigned(adwValues[1]),
	                  unsigned(adwValues[2]), unsigned(adwValues[3]), unsigned(adwValues[4]), strText.c_str());
	return true;
}
