// The `chat` script module, 50 methods in table order and 16 constants. Arguments are read by
// position; a missing or mistyped one makes the method return None without acting (the
// argument error is cleared). A name without a conversation does what its method says for it.
#include "social/PythonChatModule.h"

#include "base/IME.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "graphics/GraphicTextInstance.h"
#include "script/PythonUtils.h"
#include "social/ChatMarkup.h"
#include "social/PythonChat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	// Gives null while no chat singleton exists, so a script call that comes too early or too late
	// does nothing instead of touching a missing object. Test the result before using it, as the
	// bindings below do.
	CPythonChat* Chat() { return CPythonChat::IsInstance() ? &CPythonChat::Instance() : nullptr; }

	// The result both of a method that has nothing to report and of a failed argument read, so a
	// script that gets None cannot tell a completed action from a skipped one.
	PyObject* None() { return K4Py_BuildException(); }
	// The "L" format reads a long long from the variable arguments, which is why the parameter has
	// that type: a plain int passed there would have the wrong size.
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }
	// With "s#" the length travels beside the pointer, so bytes after an embedded zero are kept.
	// Variable arguments are not converted to the type the format expects, hence the explicit int
	// cast.
	PyObject* Str(const std::string& c_rstr) { return K4Py_BuildValue("s#", c_rstr.data(), int(c_rstr.size())); }

	// Reads consecutive integers from position iFirst on: with iFirst 1 and {&x, &y}, x comes from
	// position 1 and y from position 2. It stops at the first failure, when earlier outputs may
	// already be written, so callers must drop them all on false.
	bool Ints(PyObject* poArgs, int iFirst, std::initializer_list<int*> kOut)
	{
		int i = iFirst;
		for (int* pi : kOut)
			if (!__GetTupleIntArgument(poArgs, i++, pi))
				return false;
		return true;
	}

	// Null stands both for a missing chat and for a name without a conversation. The bindings look
	// the conversation up again on every call and keep no pointer between calls, because
	// ClearWhisper can delete it in the meantime.
	CWhisper* Whisper(const char* c_szName)
	{
		CWhisper* pk = nullptr;
		return Chat() && Chat()->GetWhisper(c_szName, &pk) ? pk : nullptr;
	}

	// An optional argument at iPos: absent gives true and leaves the default; present and of the
	// wrong kind gives false.
	size_t ArgCount(PyObject* poArgs) { return poArgs && PyTuple_Check(poArgs) ? size_t(PyTuple_Size(poArgs)) : 0; }

	bool OptionalInt(PyObject* poArgs, int iPos, int* piOut)
	{
		// The position is compared with the argument count first, so an absent argument never
		// reaches the reader and raises no Python error. With 3 arguments, position 3 counts as
		// absent and *piOut keeps the value the caller gave it.
		return size_t(iPos) >= ArgCount(poArgs) || __GetTupleIntArgument(poArgs, iPos, piOut);
	}

	bool OptionalString(PyObject* poArgs, int iPos, const char** pc_szOut)
	{
		// Same rule as OptionalInt. The caller must set *pc_szOut to a usable string beforehand,
		// since an absent argument leaves that pointer as it is.
		return size_t(iPos) >= ArgCount(poArgs) || __GetTupleStringArgument(poArgs, iPos, pc_szOut);
	}

	// A hash given as text: unsigned decimal or hexadecimal digits; 0 for an empty or bad text.
	uint32_t ReadHash(const char* c_szText, int iBase)
	{
		if (!c_szText || !*c_szText)
			return 0;
		char* pcEnd = nullptr;
		// strtoull reports overflow through errno and does not reset it on success. Without this
		// line an error left by an earlier call would turn a good number into 0.
		errno = 0;
		const unsigned long long c_ull = std::strtoull(c_szText, &pcEnd, iBase);
		return errno == 0 ? uint32_t(c_ull) : 0;
	}

	// Gives eight lowercase hexadecimal digits padded with zeros: 255 becomes "000000ff".
	// SetWhisperReaction reads this form back in base 16. SetWhisperFailed and SetWhisperPending
	// read base 10, where the same digits mean another number: "00000010" is 16 in one and 10 in
	// the other.
	std::string HashText(uint32_t dwHash)
	{
		// Eight digits and the terminating zero need 9 bytes, so a 32-bit value always fits.
		char sz[16];
		std::snprintf(sz, sizeof(sz), "%08x", dwHash);
		return sz;
	}

	// The methods.

	PyObject* chatSetChatColor(PyObject*, PyObject* poArgs)
	{
		int iType = 0, r = 0, g = 0, b = 0;
		// The numbers are handed on as read; no range check on the type or the colour parts
		// happens at this level.
		if (!Ints(poArgs, 0, {&iType, &r, &g, &b}))
			return None();
		if (Chat())
			Chat()->SetChatColor(iType, r, g, b);
		return None();
	}

	PyObject* chatClear(PyObject*, PyObject*)
	{
		// The script name and the C++ name differ here: Clear runs Destroy, while Close below runs
		// the method of its own name.
		if (Chat())
			Chat()->Destroy();
		return None();
	}

	PyObject* chatClose(PyObject*, PyObject*)
	{
		if (Chat())
			Chat()->Close();
		return None();
	}

	PyObject* chatCreateChatSet(PyObject*, PyObject* poArgs)
	{
		int iID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iID))
			return None();
		// Without a chat the requested id is returned unchanged, so this result does not tell the
		// script whether a set was created.
		return Int(Chat() ? Chat()->CreateChatSet(iID) : iID);
	}

	// A method of the set id alone.
	template <void (CPythonChat::*Method)(int)>
	PyObject* SetMethod(PyObject*, PyObject* poArgs)
	{
		// The member function is a template argument because a Python method entry is a plain
		// function pointer with no room for extra state. Each use in the table becomes a function
		// of its own, so a new method of this shape needs only a table row.
		int iID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iID))
			return None();
		if (Chat())
			(Chat()->*Method)(iID);
		return None();
	}

	// A method of the set id and one integer.
	template <void (CPythonChat::*Method)(int, int)>
	PyObject* SetIntMethod(PyObject*, PyObject* poArgs)
	{
		// Serves table entries whose second integer means different things, such as a board state,
		// a height or a chat type. The value goes to the member function unchecked.
		int iID = 0, iValue = 0;
		if (!Ints(poArgs, 0, {&iID, &iValue}))
			return None();
		if (Chat())
			(Chat()->*Method)(iID, iValue);
		return None();
	}

	// A getter of the set id.
	template <int (CPythonChat::*Method)(int) const>
	PyObject* GetIntMethod(PyObject*, PyObject* poArgs)
	{
		int iID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iID))
			return None();
		// Without a chat the answer is 0, while a bad argument gives None, so the script sees an
		// integer whenever its argument was readable.
		return Int(Chat() ? (Chat()->*Method)(iID) : 0);
	}

	PyObject* chatSetPosition(PyObject*, PyObject* poArgs)
	{
		int iID = 0, x = 0, y = 0;
		if (!Ints(poArgs, 0, {&iID, &x, &y}))
			return None();
		if (Chat())
			Chat()->SetPosition(iID, x, y);
		return None();
	}

	PyObject* chatSetViewFeed(PyObject*, PyObject* poArgs)
	{
		int iID = 0, x = 0, y = 0, iWidth = 0, iMaxLines = 0;
		float fSeconds = 0.0f;
		// Positions 0 to 4 are integers and position 5 is the float for the seconds. The || stops
		// at the first failure, so the float is read only after all five integers were.
		if (!Ints(poArgs, 0, {&iID, &x, &y, &iWidth, &iMaxLines}) || !__GetTupleFloatArgument(poArgs, 5, &fSeconds))
			return None();
		if (Chat())
			Chat()->SetViewFeed(iID, x, y, iWidth, iMaxLines, fSeconds);
		return None();
	}

	PyObject* chatSetEndPos(PyObject*, PyObject* poArgs)
	{
		int iID = 0;
		float fPos = 0.0f;
		if (!__GetTupleIntArgument(poArgs, 0, &iID) || !__GetTupleFloatArgument(poArgs, 1, &fPos))
			return None();
		if (Chat())
			Chat()->SetEndPos(iID, fPos);
		return None();
	}

	PyObject* chatAppendChat(PyObject*, PyObject* poArgs)
	{
		int iType = 0;
		const char* c_szText = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iType) || !__GetTupleStringArgument(poArgs, 1, &c_szText))
			return None();
		// Goes through the IAbstractChat singleton, the same entry other code uses to append,
		// rather than through Chat(). The existence test is therefore made on that interface.
		if (IAbstractChat::IsInstance())
			IAbstractChat::Instance().AppendChat(iType, c_szText);
		return None();
	}

	PyObject* chatAppendChatWithDelay(PyObject*, PyObject* poArgs)
	{
		int iType = 0, iDelay = 0;
		const char* c_szText = nullptr;
		// The delay comes last, after the text, and is required: leaving it out appends nothing,
		// not even without a delay.
		if (!__GetTupleIntArgument(poArgs, 0, &iType) || !__GetTupleStringArgument(poArgs, 1, &c_szText) ||
		    !__GetTupleIntArgument(poArgs, 2, &iDelay))
			return None();
		if (Chat())
			Chat()->AppendChatWithDelay(iType, c_szText, iDelay);
		return None();
	}

	// A method of a name alone.
	template <typename TFunction>
	PyObject* WithName(PyObject* poArgs, TFunction fn)
	{
		// fn runs only after the name was read, so the lambdas need no check of their own for a
		// failed read. Whatever fn returns goes straight to Python, so it must be a real object on
		// every path; a null would signal an exception.
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return None();
		return fn(c_szName);
	}

	PyObject* chatIgnoreCharacter(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			if (Chat())
				Chat()->IgnoreCharacter(c_szName);
			return None();
		});
	}

	PyObject* chatIsIgnoreCharacter(PyObject*, PyObject* poArgs)
	{
		// Without a chat nobody counts as ignored and the answer is 0.
		return WithName(poArgs, [](const char* c_szName) { return Int(Chat() && Chat()->IsIgnoreCharacter(c_szName) ? 1 : 0); });
	}

	PyObject* chatCreateWhisper(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			if (Chat())
				Chat()->CreateWhisper(c_szName);
			return None();
		});
	}

	PyObject* chatAppendWhisper(PyObject*, PyObject* poArgs)
	{
		int iType = 0, iMine = 0, iState = 0;
		const char* c_szName = nullptr;
		const char* c_szText = nullptr;
		const char* c_szTimeLabel = "";
		const char* c_szReadLabel = "";
		const char* c_szReaction = "";
		// Type, name and text are required; positions 3 to 7 are optional and keep the defaults
		// above. Arguments are positional, so passing the state at 6 means passing 3, 4 and 5 too.
		// An optional argument of the wrong kind cancels the whole append instead of falling back
		// to its default.
		if (!__GetTupleIntArgument(poArgs, 0, &iType) || !__GetTupleStringArgument(poArgs, 1, &c_szName) ||
		    !__GetTupleStringArgument(poArgs, 2, &c_szText) || !OptionalInt(poArgs, 3, &iMine) ||
		    !OptionalString(poArgs, 4, &c_szTimeLabel) || !OptionalString(poArgs, 5, &c_szReadLabel) ||
		    !OptionalInt(poArgs, 6, &iState) || !OptionalString(poArgs, 7, &c_szReaction))
			return None();
		if (Chat())
			Chat()->AppendWhisper(iType, c_szName, c_szText, iMine != 0, c_szTimeLabel, c_szReadLabel, iState, c_szReaction);
		return None();
	}

	PyObject* chatRenderWhisper(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		float x = 0.0f, y = 0.0f;
		// The point is read as floats here, unlike the hit tests built on WithNamePoint, which
		// take integers.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleFloatArgument(poArgs, 1, &x) ||
		    !__GetTupleFloatArgument(poArgs, 2, &y))
			return None();
		if (CWhisper* pk = Whisper(c_szName))
			pk->Render(x, y);
		return None();
	}

	PyObject* chatGetUnreadNumber(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			CWhisper* pk = Whisper(c_szName);
			// An unknown conversation gives None, not 0, so a script can tell it from a
			// conversation with nothing unread and must check before doing arithmetic.
			if (!pk)
				return None();
			// The count is capped for display in scripts: a count above UNREAD_SCRIPT_MAX comes
			// back as UNREAD_SCRIPT_MAX. The explicit <int> brings both operands to one type,
			// which std::min needs.
			return Int(std::min<int>(pk->GetUnreadCount(), CWhisper::UNREAD_SCRIPT_MAX));
		});
	}

	PyObject* chatResetUnreadNumber(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			if (CWhisper* pk = Whisper(c_szName))
				pk->ResetUnreadCount();
			return None();
		});
	}

	PyObject* chatSetWhisperRead(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			if (CWhisper* pk = Whisper(c_szName))
				pk->SetRead();
			return None();
		});
	}

	PyObject* chatSetWhisperFailed(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		const char* c_szHash = "";
		// The code a script gets when it passes the name alone.
		int iCode = 1;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !OptionalInt(poArgs, 1, &iCode) || !OptionalString(poArgs, 2, &c_szHash))
			return None();
		CWhisper* pk = Whisper(c_szName);
		// Gives 1 only if the conversation exists and SetFailed returned true; a missing
		// conversation and a refusal both give 0. The hash text is read as decimal.
		return Int(pk && pk->SetFailed(iCode, ReadHash(c_szHash, 10)) ? 1 : 0);
	}

	PyObject* chatSetWhisperPending(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		const char* c_szHash = "";
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !OptionalString(poArgs, 1, &c_szHash))
			return None();
		CWhisper* pk = Whisper(c_szName);
		// Same result rule and same decimal hash as SetWhisperFailed, but without a code argument.
		return Int(pk && pk->SetPending(ReadHash(c_szHash, 10)) ? 1 : 0);
	}

	PyObject* chatSetWhisperDelivered(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			if (CWhisper* pk = Whisper(c_szName))
				pk->SetDelivered();
			return None();
		});
	}

	// (name, x, y) with integer coordinates.
	template <typename TFunction>
	PyObject* WithNamePoint(PyObject* poArgs, TFunction fn)
	{
		const char* c_szName = nullptr;
		int x = 0, y = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !Ints(poArgs, 1, {&x, &y}))
			return None();
		// Unlike WithName, this looks the conversation up itself and passes fn a null pointer when
		// there is none. Each fn must handle null, because the bindings differ in what they return
		// then: None, 0 or a tuple of zeros.
		return fn(Whisper(c_szName), x, y);
	}

	PyObject* chatTakeWhisperFailedAt(PyObject*, PyObject* poArgs)
	{
		return WithNamePoint(poArgs, [](CWhisper* pk, int x, int y) {
			std::string strText;
			// None means there was nothing to take at this point; otherwise the script gets the
			// text as a string. Test for None rather than for truth, since an empty string is
			// false in Python as well.
			if (!pk || !pk->TakeFailedAt(x, y, &strText))
				return None();
			return Str(strText);
		});
	}

	PyObject* chatSetWhisperReaction(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		const char* c_szHash = nullptr;
		const char* c_szReaction = nullptr;
		int iMine = 0;
		// All four arguments are required here, the hash included, whereas SetWhisperFailed and
		// SetWhisperPending let it be left out.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleStringArgument(poArgs, 1, &c_szHash) ||
		    !__GetTupleIntArgument(poArgs, 2, &iMine) || !__GetTupleStringArgument(poArgs, 3, &c_szReaction))
			return None();
		CWhisper* pk = Whisper(c_szName);
		// Base 16 matches the text that GetWhisperBubbleAt and HashWhisperText return, so a script
		// can pass their result on as it is.
		return Int(pk && pk->SetReaction(ReadHash(c_szHash, 16), iMine != 0, c_szReaction) ? 1 : 0);
	}

	PyObject* chatGetWhisperBubbleAt(PyObject*, PyObject* poArgs)
	{
		return WithNamePoint(poArgs, [](CWhisper* pk, int x, int y) {
			bool bMine = false;
			int32_t aiRect[4] = {};
			uint32_t dwHash = 0;
			std::string strReaction;
			// The outputs start zeroed so that a missing conversation still gives a full tuple:
			// hit 0, mine 0, four zeros and the hash "00000000". Scripts can unpack eight values
			// whenever the arguments were readable.
			const int c_iHit = pk ? pk->GetBubbleAt(x, y, &bMine, aiRect, &dwHash, &strReaction) : 0;
			// Kept in a named string because the tuple is built from its data pointer, which must
			// stay valid until K4Py_BuildValue returns.
			const std::string c_strHash = HashText(dwHash);
			return K4Py_BuildValue("(iiiiiis#s#)", c_iHit, bMine ? 1 : 0, aiRect[0], aiRect[1], aiRect[2], aiRect[3],
			                       c_strHash.data(), int(c_strHash.size()), strReaction.data(), int(strReaction.size()));
		});
	}

	PyObject* chatCopyWhisperTextAt(PyObject*, PyObject* poArgs)
	{
		return WithNamePoint(poArgs, [](CWhisper* pk, int x, int y) {
			std::string strText;
			// Two steps must both succeed for a 1: finding text at the point and placing it on the
			// clipboard. The clipboard is not touched when no text was found.
			if (!pk || !pk->CopyTextAt(x, y, &strText))
				return Int(0);
			return Int(CopyTextToClipboard(strText.c_str()) ? 1 : 0);
		});
	}

	PyObject* chatHashWhisperText(PyObject*, PyObject* poArgs)
	{
		// Needs no chat and no conversation: the hash depends on the given text. The WithName
		// helper is used here only to read one string, which is the text and not a name.
		return WithName(poArgs, [](const char* c_szText) { return Str(HashText(chat_markup::HashWhisperText(c_szText))); });
	}

	PyObject* chatSetMentionName(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			// Calls a free function, not a CPythonChat method, so the name can be set before the
			// chat exists.
			SetMentionName(c_szName);
			return None();
		});
	}

	PyObject* chatGetChatLineAt(PyObject*, PyObject* poArgs)
	{
		int iID = 0, x = 0, y = 0;
		if (!Ints(poArgs, 0, {&iID, &x, &y}))
			return None();
		std::string strName;
		int iTop = 0, iWidth = 0, iType = 0;
		// Hit and miss return the same shape, five values with the hit flag first, so the script
		// can unpack before it tests the flag. Only unreadable arguments give None.
		if (!Chat() || !Chat()->GetChatLineAt(iID, x, y, &strName, &iTop, &iWidth, &iType))
			return K4Py_BuildValue("(isiii)", 0, "", 0, 0, 0);
		return K4Py_BuildValue("(is#iii)", 1, strName.data(), int(strName.size()), iTop, iWidth, iType);
	}

	PyObject* chatGetWhisperMarkAt(PyObject*, PyObject* poArgs)
	{
		return WithNamePoint(poArgs, [](CWhisper* pk, int x, int y) {
			std::string strLabel;
			// State 0 is also the answer for a missing conversation, and the label is then empty;
			// the result is a pair either way.
			const int c_iState = pk ? pk->GetMarkAt(x, y, &strLabel) : 0;
			return K4Py_BuildValue("(is#)", c_iState, strLabel.data(), int(strLabel.size()));
		});
	}

	PyObject* chatIsWhisperScrollable(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			CWhisper* pk = Whisper(c_szName);
			// The content must be more than half a unit taller than the box, which keeps rounding
			// in the float heights from counting as scrollable: 300.25 against 300 gives 0, 301
			// against 300 gives 1.
			return Int(pk && pk->GetContentHeight() - pk->GetBoxHeight() > 0.5f ? 1 : 0);
		});
	}

	PyObject* chatGetWhisperPageScale(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			CWhisper* pk = Whisper(c_szName);
			// 1.0 means the whole content fits, and it is also the answer for a missing
			// conversation.
			double dScale = 1.0;
			// The scale is the visible share of the content: a box of 150 over content of 600
			// gives 0.25. Content above 0 rules out a division by zero. There is no half-unit
			// margin here, so 300.25 over 300 gives slightly less than 1 although
			// IsWhisperScrollable says 0.
			if (pk && pk->GetContentHeight() > 0.0f && pk->GetContentHeight() > pk->GetBoxHeight())
				dScale = double(pk->GetBoxHeight() / pk->GetContentHeight());
			return K4Py_BuildValue("f", dScale);
		});
	}

	PyObject* chatGetWhisperTimeColumnWidth(PyObject*, PyObject*)
	{
		// The script gets the column width of CWhisper plus a fixed 11, so the two values differ
		// by that amount. The width is static and needs no conversation.
		return K4Py_BuildValue("f", double(CWhisper::GetTimeColumnWidth() + 11.0f));
	}

	PyObject* chatGetVerifiedBadgeHover(PyObject*, PyObject*)
	{
		int l = 0, t = 0, r = 0, b = 0;
		// On false the script gets None instead of a rectangle, so it must test the result before
		// unpacking left, top, right and bottom.
		if (!GetVerifiedBadgeHover(&l, &t, &r, &b))
			return None();
		return K4Py_BuildValue("(iiii)", l, t, r, b);
	}

	PyObject* chatSetWhisperBoxSize(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		float w = 0.0f, h = 0.0f;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleFloatArgument(poArgs, 1, &w) ||
		    !__GetTupleFloatArgument(poArgs, 2, &h))
			return None();
		// A size for an unknown name is dropped, not remembered, so a conversation created later
		// does not receive it; the script has to call again.
		if (CWhisper* pk = Whisper(c_szName))
			pk->SetBoxSize(w, h);
		return None();
	}

	PyObject* chatSetWhisperPosition(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		float fPos = 0.0f;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleFloatArgument(poArgs, 1, &fPos))
			return None();
		// The position is passed on as read, without clamping at this level.
		if (CWhisper* pk = Whisper(c_szName))
			pk->SetPosition(fPos);
		return None();
	}

	PyObject* chatClearWhisper(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szName) {
			// Goes through the chat and not through the CWhisper, because the chat holds the
			// conversations by name and has to drop its own entry.
			if (Chat())
				Chat()->DeleteWhisper(c_szName);
			return None();
		});
	}

	PyObject* chatInitWhisper(PyObject*, PyObject* poArgs)
	{
		PyObject* poHandler = nullptr;
		// The handler is taken as a plain object; whether it has the method that InitWhisper calls
		// is not checked here.
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler))
			return None();
		if (Chat())
			Chat()->InitWhisper(poHandler);
		return None();
	}

	PyObject* chatGetLinkFromHyperlink(PyObject*, PyObject* poArgs)
	{
		return WithName(poArgs, [](const char* c_szText) {
			// The markup code does the parsing and calls back with an item number when it needs a
			// name. The lambda supplies that name from the item table.
			return Str(chat_markup::GetLinkFromHyperlink(c_szText, [](uint32_t dwVnum, std::string* pstrName) {
				CItemData* pkItem = nullptr;
				// The order matters: Instance() may be used only once IsInstance() has said yes,
				// and pkItem is read only after the lookup succeeded. False tells the markup code
				// that no name was found, and *pstrName is then left untouched.
				if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(dwVnum, &pkItem) || !pkItem)
					return false;
				*pstrName = pkItem->GetName();
				return true;
			}));
		});
	}

	// Python keeps pointers into this table for as long as the functions live, so it must have
	// static storage. The row of nulls at the end marks where Python stops reading and must stay
	// last. A renamed entry breaks the scripts that call it by that name.
	PyMethodDef s_akMethods[] =
	{
		{"SetChatColor",              chatSetChatColor,                                    METH_VARARGS, nullptr},
		{"Clear",                     chatClear,                                           METH_VARARGS, nullptr},
		{"Close",                     chatClose,                                           METH_VARARGS, nullptr},
		{"CreateChatSet",             chatCreateChatSet,                                   METH_VARARGS, nullptr},
		{"Update",                    SetMethod<&CPythonChat::Update>,                     METH_VARARGS, nullptr},
		{"Render",                    SetMethod<&CPythonChat::Render>,                     METH_VARARGS, nullptr},
		{"SetBoardState",             SetIntMethod<&CPythonChat::SetBoardState>,           METH_VARARGS, nullptr},
		{"SetPosition",               chatSetPosition,                                     METH_VARARGS, nullptr},
		{"SetHeight",                 SetIntMethod<&CPythonChat::SetHeight>,               METH_VARARGS, nullptr},
		{"SetStep",                   SetIntMethod<&CPythonChat::SetStep>,                 METH_VARARGS, nullptr},
		{"SetViewFeed",               chatSetViewFeed,                                     METH_VARARGS, nullptr},
		{"SetLogWidth",               SetIntMethod<&CPythonChat::SetLogWidth>,             METH_VARARGS, nullptr},
		{"ToggleChatMode",            SetIntMethod<&CPythonChat::ToggleChatMode>,          METH_VARARGS, nullptr},
		{"EnableChatMode",            SetIntMethod<&CPythonChat::EnableChatMode>,          METH_VARARGS, nullptr},
		{"DisableChatMode",           SetIntMethod<&CPythonChat::DisableChatMode>,         METH_VARARGS, nullptr},
		{"SetEndPos",                 chatSetEndPos,                                       METH_VARARGS, nullptr},
		{"GetLineCount",              GetIntMethod<&CPythonChat::GetLineCount>,            METH_VARARGS, nullptr},
		{"GetVisibleLineCount",       GetIntMethod<&CPythonChat::GetVisibleLineCount>,     METH_VARARGS, nullptr},
		{"GetLineStep",               GetIntMethod<&CPythonChat::GetLineStep>,             METH_VARARGS, nullptr},
		{"AppendChat",                chatAppendChat,                                      METH_VARARGS, nullptr},
		{"AppendChatWithDelay",       chatAppendChatWithDelay,                             METH_VARARGS, nullptr},
		{"ArrangeShowingChat",        SetMethod<&CPythonChat::ArrangeShowingChat>,         METH_VARARGS, nullptr},
		{"IgnoreCharacter",           chatIgnoreCharacter,                                 METH_VARARGS, nullptr},
		{"IsIgnoreCharacter",         chatIsIgnoreCharacter,                               METH_VARARGS, nullptr},
		{"CreateWhisper",             chatCreateWhisper,                                   METH_VARARGS, nullptr},
		{"AppendWhisper",             chatAppendWhisper,                                   METH_VARARGS, nullptr},
		{"RenderWhisper",             chatRenderWhisper,                                   METH_VARARGS, nullptr},
		{"GetUnreadNumber",           chatGetUnreadNumber,                                 METH_VARARGS, nullptr},
		{"ResetUnreadNumber",         chatResetUnreadNumber,                               METH_VARARGS, nullptr},
		{"SetWhisperRead",            chatSetWhisperRead,                                  METH_VARARGS, nullptr},
		{"SetWhisperFailed",          chatSetWhisperFailed,                                METH_VARARGS, nullptr},
		{"SetWhisperPending",         chatSetWhisperPending,                               METH_VARARGS, nullptr},
		{"SetWhisperDelivered",       chatSetWhisperDelivered,                             METH_VARARGS, nullptr},
		{"TakeWhisperFailedAt",       chatTakeWhisperFailedAt,                             METH_VARARGS, nullptr},
		{"SetWhisperReaction",        chatSetWhisperReaction,                              METH_VARARGS, nullptr},
		{"GetWhisperBubbleAt",        chatGetWhisperBubbleAt,                              METH_VARARGS, nullptr},
		{"CopyWhisperTextAt",         chatCopyWhisperTextAt,                               METH_VARARGS, nullptr},
		{"HashWhisperText",           chatHashWhisperText,                                 METH_VARARGS, nullptr},
		{"SetMentionName",            chatSetMentionName,                                  METH_VARARGS, nullptr},
		{"GetChatLineAt",             chatGetChatLineAt,                                   METH_VARARGS, nullptr},
		{"GetWhisperMarkAt",          chatGetWhisperMarkAt,                                METH_VARARGS, nullptr},
		{"IsWhisperScrollable",       chatIsWhisperScrollable,                             METH_VARARGS, nullptr},
		{"GetWhisperPageScale",       chatGetWhisperPageScale,                             METH_VARARGS, nullptr},
		{"GetWhisperTimeColumnWidth", chatGetWhisperTimeColumnWidth,                       METH_VARARGS, nullptr},
		{"GetVerifiedBadgeHover",     chatGetVerifiedBadgeHover,                           METH_VARARGS, nullptr},
		{"SetWhisperBoxSize",         chatSetWhisperBoxSize,                               METH_VARARGS, nullptr},
		{"SetWhisperPosition",        chatSetWhisperPosition,                              METH_VARARGS, nullptr},
		{"ClearWhisper",              chatClearWhisper,                                    METH_VARARGS, nullptr},
		{"InitWhisper",               chatInitWhisper,                                     METH_VARARGS, nullptr},
		{"GetLinkFromHyperlink",      chatGetLinkFromHyperlink,                            METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// One name and value pair for the module; InitChatModule walks the array, so adding a row is
	// enough to publish a constant.
	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	// Most values come from the C++ enums, so scripts follow when an enum changes. The last two
	// are set ids written as literals; both lie in the range 0 to 2, where each line keeps a
	// colour per set.
	const SConstant c_akConstants[] =
	{
		{"CHAT_TYPE_TALKING",    IAbstractChat::CHAT_TYPE_TALKING},
		{"CHAT_TYPE_INFO",       IAbstractChat::CHAT_TYPE_INFO},
		{"CHAT_TYPE_NOTICE",     IAbstractChat::CHAT_TYPE_NOTICE},
		{"CHAT_TYPE_PARTY",      IAbstractChat::CHAT_TYPE_PARTY},
		{"CHAT_TYPE_GUILD",      IAbstractChat::CHAT_TYPE_GUILD},
		{"CHAT_TYPE_COMMAND",    IAbstractChat::CHAT_TYPE_COMMAND},
		{"CHAT_TYPE_SHOUT",      IAbstractChat::CHAT_TYPE_SHOUT},
		{"CHAT_TYPE_WHISPER",    IAbstractChat::CHAT_TYPE_WHISPER},
		{"WHISPER_TYPE_CHAT",    CWhisper::WHISPER_TYPE_CHAT},
		{"WHISPER_TYPE_SYSTEM",  CWhisper::WHISPER_TYPE_SYSTEM},
		{"WHISPER_TYPE_GM",      CWhisper::WHISPER_TYPE_GM},
		{"BOARD_STATE_VIEW",     CPythonChat::BOARD_STATE_VIEW},
		{"BOARD_STATE_EDIT",     CPythonChat::BOARD_STATE_EDIT},
		{"BOARD_STATE_LOG",      CPythonChat::BOARD_STATE_LOG},
		{"CHAT_SET_CHAT_WINDOW", 0},
		{"CHAT_SET_LOG_WINDOW",  1},
	};
}

void InitChatModule()
{
	// The interpreter must be running before this call, and scripts can import `chat` only after
	// it.
	PyObject* poModule = K4Py_InitModule("chat", s_akMethods);
	// Without a module there is nothing to attach the constants to, so the function leaves before
	// the loop.
	if (!poModule)
		return;
	for (const SConstant& c_rk : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.iValue);
}
