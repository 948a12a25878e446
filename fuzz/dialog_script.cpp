// Dialog scripts and their argument text: any bytes parse or fail without fault, under a
// single-byte and a multibyte code page (the first byte chooses). A parsed script holds no more
// commands than bytes, no command word of 1024 bytes or more, no name over 32 bytes nor value
// over 500 and no empty name; a failure leaves nothing.
#include "base/TextCodePage.h"
#include "game/EventScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	if (uSize == 0)
		return 0;
	const uint32_t c_dwCodePage = (c_pbyData[0] & 1) ? 949 : 1254;
	SetTextCodePage(c_dwCodePage);
	const char*  c_pcText = reinterpret_cast<const char*>(c_pbyData + 1);
	const size_t c_uText  = uSize - 1;

	CEventScript kScript;
	if (kScript.Parse(c_pcText, c_uText))
	{
		if (kScript.GetCommandCount() > c_uText)
			std::abort();
		for (size_t i = 0; i < kScript.GetCommandCount(); ++i)
		{
			const CEventScript::SEventCommand& c_rk = kScript.GetCommand(i);
			if (c_rk.strCommand.size() >= size_t(CEventScript::COMMAND_TEXT_LIMIT))
				std::abort();
			for (const CEventScript::TArgument& c_rkArgument : c_rk.vecArguments)
				if (c_rkArgument.first.empty() || c_rkArgument.first.size() > size_t(CEventScript::ARGUMENT_NAME_LIMIT) ||
				    c_rkArgument.second.size() > size_t(CEventScript::ARGUMENT_VALUE_LIMIT))
					std::abort();
			CEventScript::GetIntArgument(c_rk, "value");
			CEventScript::GetFloatArgument(c_rk, "r");
		}
	}
	else if (!kScript.IsEmpty())
		std::abort();

	std::vector<CEventScript::TArgument> vecArguments;
	if (CEventScript::ParseArguments(c_pcText, c_uText, vecArguments) && vecArguments.size() > c_uText)
		std::abort();
	ResetTextCodePage();
	return 0;
}
