#pragma once
// The cube, the crafting window: the recipe list the server sends (248-byte entries kept as they
// came, in the order received) and the script object that handles the window. The cube packet
// fills the list between its clear and its loading-done steps; the scripts read it after the
// handler's "BINARY_CUBE_RENEWAL_LOADING". Main thread only.
#include "base/Singleton.h"
#include "script/PythonUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPythonCubeRenewal : public CSingleton<CPythonCubeRenewal>
{
public:
	enum
	{
		RECIPE_SIZE       = 248,
		RECIPE_LIST_COUNT = 15,
		RECIPE_TEXT_SIZE  = 100,
		DATES_VALUE_COUNT = 38,
		RECIPE_LIMIT      = 4096,	// entries beyond it are dropped: the server sends far fewer
	};
	using TRecipe = std::array<uint8_t, RECIPE_SIZE>;

	// One entry read field by field (little-endian); the text stops at its first zero or at
	// its 100th byte.
	struct SRecipeFields
	{
		uint32_t    dwFirst   = 0;
		uint32_t    dwSecond  = 0;
		uint8_t     byThird   = 0;
		int32_t     alListA[RECIPE_LIST_COUNT] = {};
		int32_t     alListB[RECIPE_LIST_COUNT] = {};
		int32_t     lAfterLists  = 0;
		int32_t     lAfterLists2 = 0;
		std::string strText;
		uint8_t     byAfterText = 0;
		uint16_t    wLast       = 0;
	};

	CPythonCubeRenewal();
	~CPythonCubeRenewal() override;

	void   Clear();
	bool   AddRecipe(const uint8_t* c_pbyEntry, size_t uSize);	// false (nothing kept) unless 248 bytes
	size_t GetRecipeCount() const { return m_vecRecipe.size(); }
	bool   GetRecipe(size_t uIndex, SRecipeFields* pkOut) const;	// false past the count
	static SRecipeFields ReadRecipe(const TRecipe& c_rkEntry);

	void      SetCubeRenewalHandler(PyObject* poHandler) { m_kHandler.Set(poHandler == Py_None ? nullptr : poHandler); }
	PyObject* GetCubeRenewalHandler() const             { return m_kHandler.Get(); }
	void      LoadingDone();	// the handler's "BINARY_CUBE_RENEWAL_LOADING", when there is one

private:
	std::vector<TRecipe> m_vecRecipe;
	CScriptObjectRef     m_kHandler;
};

// The cube_renewal script module.
void InitCubeRenewalModule();
