/*
 * Keeps the crafting entries as raw 248-byte blocks and decodes one only when it is asked for.
 * AddRecipe copies the bytes in, GetRecipe checks the index and has ReadRecipe split the block
 * into fields, and LoadingDone tells the script handler that the list is complete.
 */
#include "game/PythonCubeRenewal.h"

#include "base/ByteReader.h"
#include "base/Debug.h"

#include <cstring>

CPythonCubeRenewal::CPythonCubeRenewal() = default;

CPythonCubeRenewal::~CPythonCubeRenewal()
{
	Clear();
}

void CPythonCubeRenewal::Clear()
{
	m_vecRecipe.clear();
}

bool CPythonCubeRenewal::AddRecipe(const uint8_t* c_pbyEntry, size_t uSize)
{
	if (!c_pbyEntry || uSize != RECIPE_SIZE)
		return false;
	if (m_vecRecipe.size() >= RECIPE_LIMIT)
	{
		TraceError("CPythonCubeRenewal::AddRecipe: more than %d recipes; the entry is dropped", int(RECIPE_LIMIT));
		return false;
	}
	TRecipe kEntry;
	std::memcpy(kEntry.data(), c_pbyEntry, RECIPE_SIZE);
	m_vecRecipe.push_back(kEntry);
	return true;
}

CPythonCubeRenewal::SRecipeFields CPythonCubeRenewal::ReadRecipe(const TRecipe& c_rkEntry)
{
	SRecipeFields kFields;
	CByteReader kReader(c_rkEntry.data(), c_rkEntry.size());
	// The first 8 bytes of an entry are passed over; no field takes them.
	kReader.Skip(8);
	kReader.ReadU32(&kFields.dwFirst);
	kReader.ReadU32(&kFields.dwSecond);
	kReader.ReadU8(&kFields.byThird);
	for (int32_t& rl : kFields.alListA)
		kReader.ReadI32(&rl);
	for (int32_t& rl : kFields.alListB)
		kReader.ReadI32(&rl);
	kReader.ReadI32(&kFields.lAfterLists);
	kReader.ReadI32(&kFields.lAfterLists2);
	// The reader stands at 145 too: 8 + 4 + 4 + 1 + 15*4 + 15*4 + 4 + 4. The text is scanned in
	// place, so the reader must skip its 100 bytes separately; the last 1 + 2 bytes then end the
	// entry at 248.
	const uint8_t* c_pbyText = c_rkEntry.data() + 145;
	const void*    c_pvZero  = std::memchr(c_pbyText, 0, RECIPE_TEXT_SIZE);
	const size_t   c_uLength = c_pvZero ? size_t(static_cast<const uint8_t*>(c_pvZero) - c_pbyText) : size_t(RECIPE_TEXT_SIZE);
	kFields.strText.assign(reinterpret_cast<const char*>(c_pbyText), c_uLength);
	kReader.Skip(RECIPE_TEXT_SIZE);
	kReader.ReadU8(&kFields.byAfterText);
	kReader.ReadU16(&kFields.wLast);
	return kFields;
}

bool CPythonCubeRenewal::GetRecipe(size_t uIndex, SRecipeFields* pkOut) const
{
	if (uIndex >= m_vecRecipe.size())
		return false;
	*pkOut = ReadRecipe(m_vecRecipe[uIndex]);
	return true;
}

void CPythonCubeRenewal::LoadingDone()
{
	if (PyObject* poHandler = m_kHandler.Get())
		PyCallMethod(poHandler, "BINARY_CUBE_RENEWAL_LOADING", K4Py_BuildValue("()"));
}
