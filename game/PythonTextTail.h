#pragma once
// The text tails: names and chat lines above characters and ground items. There are none.
#include "base/Singleton.h"

#include <string>

class CPythonTextTail : public CSingleton<CPythonTextTail>
{
public:
	CPythonTextTail();
	~CPythonTextTail() override;

	void Initialize();
	void Clear();
	void GetInfo(std::string* pstInfo) const;      // the text tail statistics line
};
